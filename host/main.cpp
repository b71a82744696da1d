// The host program: opens the main window, serves the app's channels and
// loads the app library into the window.
#include <QApplication>
#include <QDebug>
#include <QDirIterator>
#include <QIcon>
#include <QTimer>

#include "base/Logging.h"
#include "engine/AppEntry.h"
#include "host/CommandLine.h"
#include "host/src/instance/SingleInstance.h"
#include "host/src/instance/TerminationSignals.h"
#include "host/src/window/MainWindow.h"
#include "host/src/window/WindowPlacement.h"

namespace {

// The application icon in every size the program carries.
QIcon applicationIcon()
{
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons/hicolor"), QDir::Files, QDirIterator::Subdirectories);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication::setApplicationName(QStringLiteral("BrightNook"));
    QApplication::setApplicationVersion(QStringLiteral(BN_APP_VERSION));
    // The window and the installed desktop entry share this name, so docks
    // and task switchers match them.
    QApplication::setDesktopFileName(QStringLiteral(BN_APP_ID));
    bnhost::answerInformationOptions(argc, argv);

    // A logout or `kill` lets the removal in progress finish first.
    bnhost::endAfterRemovals();
    QApplication app(argc, argv);
    bnhost::checkCommandLine(app);
    QApplication::setWindowIcon(applicationIcon());
    QApplication::setQuitOnLastWindowClosed(true);

    // One window per user: a second start brings the first one to the front.
    bnhost::SingleInstance instance;
    if (!instance.claim())
        return 0;

    auto messenger = engine::createMessenger();
    bnhost::MainWindow window(messenger, nullptr, bnhost::defaultWindowPlacementFile());
    QObject::connect(&instance, &bnhost::SingleInstance::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });

    engine::AppContext context;
    context.messenger = messenger;
    context.rootView = window.rootView();
    context.assets = engine::createDefaultAssetBundle();
    context.plugins = window.plugins();
    window.show();
    // The window maps first; the app library is loaded and fills it in the
    // next turn of the event loop.
    QTimer::singleShot(0, &window, [&window, &context] {
        const engine::LoadResult loaded = engine::loadAndRunApp(&context);
        if (!loaded.ok) {
            qCWarning(bn::lcHost).noquote() << "BrightNook could not load its app library:" << loaded.error;
            window.showStartFailure(loaded.error);
        }
    });
    return app.exec();
}
