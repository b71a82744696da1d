/*
 * Opens folders and reveals items through the file manager on the session bus, falling back to a
 * helper program. Unlike an application, which is answered for as soon as it starts, the folder
 * helper is watched until it ends, fails to start or outlasts a time limit. The `done` callback is
 * handed along this chain, and whichever step settles the outcome calls it. Bus replies, process
 * signals and the timer all need a running event loop.
 */
#include "host/src/system/FreedesktopOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QTimer>
#include <QtGlobal>
#include <memory>
#include <utility>

#include "base/Logging.h"
#include "host/src/storage/HostPaths.h"

namespace bnhost {
namespace {

bool startProgram(const std::string& tool, const QString& program, const QStringList& arguments)
{
    // Detached: the program outlives the host and its exit status is never seen.
    if (QProcess::startDetached(program, arguments))
        return true;
    qCWarning(bn::lcHost, "BrightNook could not open %s: %s could not be started", tool.c_str(), qPrintable(program));
    return false;
}

// Runs a program that hands a location to its application and ends ("gio
// open"): opened when it ends well. One still running after a while is taken
// as opening (its application may be slow to start) and left to finish.
void runOpener(const std::string& tool, const QString& program, const QStringList& arguments, SystemOpener::Done done)
{
    // 15 seconds, in milliseconds.
    constexpr int kPatienceMs = 15'000;
    auto* process = new QProcess;
    // Shared by the copies of `answer` in the three callbacks below: the first to fire flips it,
    // and a later one finds it true and does nothing. A helper that ends after 20 seconds was thus
    // already answered as opened.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done = std::move(done)](bool opened) {
        if (!std::exchange(*answered, true))
            done(opened);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer, tool, program](int code, QProcess::ExitStatus status) {
                         // Both tests are needed, as the exit code means nothing after a crash.
                         const bool opened = status == QProcess::NormalExit && code == 0;
                         if (!opened)
                             qCWarning(bn::lcHost, "BrightNook could not open %s: %s ended with status %d",
                                       tool.c_str(), qPrintable(program), code);
                         answer(opened);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer, tool, program](QProcess::ProcessError e) {
                         // Other errors, such as a crash, are still followed by finished(), which
                         // answers and cleans up. A failed start never emits finished(), so both
                         // must happen here.
                         if (e != QProcess::FailedToStart)
                             return;
                         qCWarning(bn::lcHost, "BrightNook could not open %s: %s could not be started", tool.c_str(),
                                   qPrintable(program));
                         answer(false);
                         process->deleteLater();
                     });
    // With the process as context, deleting it cancels the timer. When the timer does fire, the
    // process is neither killed nor deleted; finished() still frees it later.
    QTimer::singleShot(kPatienceMs, process, [answer] { answer(true); });
    // The helper's output goes to the host's own streams, so nothing piles up unread in a pipe.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Started last, so that a failure signalled during the start finds its handler connected.
    process->start(program, arguments);
}

// Calls a FileManager1 method with one URI; `fallback` runs when the call
// cannot be made or fails and gives the final answer to `done`.
using Fallback = std::function<void(SystemOpener::Done done)>;
void callFileManager(const QString& method, const QString& uri, Fallback fallback, SystemOpener::Done done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a bus the fallback takes over `done` and becomes responsible for calling it.
        fallback(std::move(done));
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", method);
    message << QStringList{uri} << QString();
    // Not blocking: the handler below runs on the reply, an error or a timeout, and frees the
    // parentless watcher.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback), done = std::move(done)](QDBusPendingCallWatcher* w) {
                         const bool failed = w->isError();
                         w->deleteLater();
                         if (failed)
                             fallback(done);
                         else
                             done(true);
                     });
}

}  // namespace

void FreedesktopOpener::open(const SystemTarget& target, Done done)
{
    const QString location = QString::fromStdString(target.location);
    if (target.kind == SystemTarget::Kind::application) {
        done(startProgram(target.tool, location, {}));
        return;
    }
    // The fallback keeps copies of the tool, location and program, since it may run after this
    // call has returned.
    const std::string tool = target.tool;
    // Without a file manager on the bus, gio opens the Trash and a folder alike.
    Fallback fallback = [tool, location, program = folderOpener_](Done done) {
        runOpener(tool, program, {"open", location}, std::move(done));
    };
    callFileManager("ShowFolders", location, std::move(fallback), std::move(done));
}

bool FreedesktopOpener::reveal(const std::string& path)
{
    const auto slash = path.rfind('/');
    // "/a/b.txt" gives "/a"; "/b.txt" and a path without a slash give "/".
    const std::string parent = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    const QString parentUri = QString::fromStdString(fileUri(parent));
    // The fallback can only show the parent folder, without selecting the item. It ignores its
    // Done because nobody waits for the outcome.
    callFileManager(
        "ShowItems", QString::fromStdString(fileUri(path)),
        [parentUri](Done) { startProgram("reveal", "xdg-open", {parentUri}); }, [](bool) {});
    return true;
}

}  // namespace bnhost
