/*
 * Opens targets and reveals items by asking the file manager over the session bus, and starts a
 * program when that fails. An application target skips the bus and is started directly. The answer
 * comes at once when there is no bus, otherwise later from the event loop when the reply arrives.
 */
#include "host/src/system/DesktopSystemOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QtGlobal>
#include <memory>

#include "base/Logging.h"
#include "host/src/storage/HostPaths.h"

namespace bnhost {
namespace {

bool startProgram(const std::string& tool, const QString& program, const QStringList& arguments)
{
    // True means only that the program started; how it ends is not seen.
    if (QProcess::startDetached(program, arguments))
        return true;
    qCWarning(bn::lcHost, "BrightNook could not open %s: %s could not be started", tool.c_str(), qPrintable(program));
    return false;
}

// Calls a FileManager1 method with one URI; `fallback` runs when the call
// cannot be made or fails. `done` gets the final answer.
void callFileManager(const QString& method, const QString& uri, std::function<bool()> fallback, SystemOpener::Done done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Here `done` runs before the caller's open() has returned.
        done(fallback());
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", method);
    // Both methods take a list of URIs and a startup id, left empty here.
    message << QStringList{uri} << QString();
    // The watcher has no parent, so it must delete itself in the handler below.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback), done = std::move(done)](QDBusPendingCallWatcher* w) {
                         // A missing file manager and a timed-out call both arrive as errors, so
                         // both reach the fallback.
                         const bool failed = w->isError();
                         w->deleteLater();
                         done(failed ? fallback() : true);
                     });
}

}  // namespace

void DesktopSystemOpener::open(const SystemTarget& target, Done done)
{
    const QString location = QString::fromStdString(target.location);
    if (target.kind == SystemTarget::Kind::application) {
        done(startProgram(target.tool, location, {}));
        return;
    }
    // Copied because the reply may come after `target` is gone.
    const std::string tool = target.tool;
    // Without a file manager on the bus, gio opens the Trash and a folder alike.
    std::function<bool()> fallback = [tool, location] { return startProgram(tool, "gio", {"open", location}); };
    callFileManager("ShowFolders", location, std::move(fallback), std::move(done));
}

bool DesktopSystemOpener::reveal(const std::string& path)
{
    const auto slash = path.rfind('/');
    // "/a/b.txt" gives "/a"; "/b.txt" gives "/", where substr would give an empty string.
    const std::string parent = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    const QString parentUri = QString::fromStdString(fileUri(parent));
    callFileManager(
        "ShowItems", QString::fromStdString(fileUri(path)),
        [parentUri] { return startProgram("reveal", "xdg-open", {parentUri}); }, [](bool) {});
    // The outcome is not known yet and is dropped by the empty callback above; true says only that
    // the request was made.
    return true;
}

}  // namespace bnhost
