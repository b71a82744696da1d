#pragma once
// For the whole-path benchmarks: the real host bridge in the benchmark's own
// process, on a messenger the app's providers use, with its user folders kept
// in a scratch folder so a run never touches the real ones.
#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

#include "engine/BinaryMessenger.h"
#include "host/src/bridge/HostBridge.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/grants/ScriptedFolderPicker.h"

namespace bnbench {

// Points the XDG folders into `state`; call before the application object exists.
inline void isolateUserFolders(const QString& state)
{
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (state + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
}

// The bridge over `home`, its settings file in `state`, and the folder panel
// answered by the script (`picker->answer(path)`).
struct InProcessHost {
    InProcessHost(const std::string& home, const QString& state)
        : messenger(engine::createMessenger()),
          picker(std::make_shared<bnhost::ScriptedFolderPicker>()),
          bridge(messenger, options(home, state, picker))
    {}

    std::shared_ptr<engine::BinaryMessenger> messenger;
    std::shared_ptr<bnhost::ScriptedFolderPicker> picker;
    bnhost::HostBridge bridge;

private:
    static bnhost::HostOptions options(const std::string& home, const QString& state,
                                       const std::shared_ptr<bnhost::ScriptedFolderPicker>& picker)
    {
        bnhost::HostOptions options;
        options.home = home;
        options.settingsPath = (state + QStringLiteral("/settings.json")).toStdString();
        options.picker = picker;
        return options;
    }
};

}  // namespace bnbench
