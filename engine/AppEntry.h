#pragma once
// What the engine hands to the app library's one exported entry, and the loader.
#include <QString>
#include <memory>

#include "engine/AssetBundle.h"
#include "engine/BinaryMessenger.h"
#include "engine/PluginRegistry.h"

class QWidget;

namespace engine {

struct AppContext {
    std::shared_ptr<BinaryMessenger> messenger;
    QWidget* rootView = nullptr;  // the host's content area; the app fills it
    std::shared_ptr<AssetBundle> assets;
    std::shared_ptr<PluginRegistry> plugins;
    // The platform the app runs as ("android", "ios", ...); empty: the real
    // one. Only the simulated phone host sets it.
    QString platform;
};

// The app library exports `extern "C" int brightnook_app_main(engine::AppContext*)`.
inline constexpr const char* kAppEntrySymbol = "brightnook_app_main";
inline constexpr const char* kAppLibrary = "libApp.so";
using AppEntryFunction = int (*)(AppContext*);

struct LoadResult {
    bool ok = false;
    QString error;  // why the library or its entry could not be found
};

// dlopen()s `libraryPath` when given, else libApp.so from the engine
// library's own folder, and runs its entry with `context` on the calling thread. A
// missing library or entry, a load error (dlerror text) or a nonzero status
// from the entry gives ok == false with the reason. The library stays loaded.
LoadResult loadAndRunApp(AppContext* context, const QString& libraryPath = {});

}  // namespace engine
