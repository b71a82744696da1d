// "More cleanup": its cards and their order, the pages they push, "Build
// caches" with and without the shell's destination, a tool the host could
// not open, and the card grid's columns.
#include <QLabel>
#include <QToolButton>
#include <QtTest>

#include "app/app/AppPages.h"
#include "app/core/platform/Platform.h"

#include "app/core/widgets/ElidedLabel.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageBar.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageStack.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/Snackbar.h"
#include "app/features/build_caches/presentation/BuildCachesScreen.h"
#include "app/features/build_caches/presentation/SavedFoldersSheet.h"
#include "app/features/desktop_home/presentation/DesktopCleanHub.h"
#include "app/features/file_library/presentation/DesktopLibraryScreen.h"
#include "app/features/photo_scan/presentation/clean/CleanScreen.h"
#include "app/features/system_cleanup/application/SystemCleanupServices.h"
#include "app/features/system_cleanup/data/PlatformSystemCleanupGateway.h"
#include "app/features/system_cleanup/presentation/ActionCardGrid.h"
#include "app/features/system_cleanup/presentation/SystemCleanupRoute.h"
#include "app/features/system_cleanup/presentation/SystemCleanupScreen.h"
#include "app/services/Clocks.h"
#include "phone_screen_fixture.h"

using namespace bn;
using Action = SystemCleanupScreen::Action;

namespace {

// Records the tools asked for and leaves each answer to the test.
class FakeSystemGateway : public SystemCleanupGateway {
public:
    // Call n adds one entry to each list, so tools[n] names the tool whose answer promises[n]
    // holds. The future stays open until a test completes that promise, which lets several calls
    // wait at once and be answered in a chosen order.
    Future<bool> open(const std::string& tool) override
    {
        tools.push_back(tool);
        promises.emplace_back();
        return promises.back().future();
    }
    std::vector<std::string> tools;
    std::vector<Promise<bool>> promises;
};

// "More cleanup" pushed over a root page, window sized.
struct Window {
    // With no arguments the window has an empty Build caches callback and a gateway of its own. A
    // test that has to complete promises passes the gateway in and keeps its own pointer to it.
    // The timer override notes the milliseconds asked for and drops the callback, so no snackbar
    // goes away by timeout here: it stays until another replaces it or a test deletes it.
    explicit Window(std::function<void()> onBuildCaches = {},
                    std::shared_ptr<SystemCleanupGateway> gateway = std::make_shared<FakeSystemGateway>())
        : container({systemCleanupGatewayProvider.overrideWithValue(gateway),
                     oneShotTimerProvider.overrideWithValue(
                         [this](int ms, std::function<void()>) { snackbarTimes.push_back(ms); })})
    {
        stack = new PageStack(new QWidget);
        stack->resize(900, 700);
        stack->show();
        // Opens the screen from the root page, so the stack is two deep before a test starts: the
        // plain root widget, then "More cleanup".
        openSystemCleanup(stack->root(), container, systemCleanupRoutes(container, std::move(onBuildCaches)));
        // The cast gives null when some other page ended up on top; cardsInOrder checks for that.
        screen = qobject_cast<SystemCleanupScreen*>(stack->top());
    }
    // The destructor body runs before the members are destroyed, so the pages are gone before the
    // container they were built with.
    ~Window() { delete stack; }
    // An empty string means that no snackbar is showing, which is how the tests check for silence.
    QString snackbar() const
    {
        Snackbar* bar = Snackbar::current(stack);
        return bar ? bar->text() : QString();
    }

    ProviderContainer container;
    std::vector<int> snackbarTimes;
    PageStack* stack;
    SystemCleanupScreen* screen;
};

}  // namespace

// Qt Test runs each private slot as a test case, apart from its reserved names such as cleanup().
// The cases share no window or container; the platform override is the one thing they could leave
// behind.
class SystemCleanupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each case, also when a failed QVERIFY or QCOMPARE returned early,
    // so a phone or Linux override cannot leak into the next case.
    void cleanup() { setTargetPlatformForTesting(std::nullopt); }

    void cardsInOrder()
    {
        Window w;
        QVERIFY(w.screen);
        QCOMPARE(w.screen->bar()->titleLabel()->fullText(), QStringLiteral("More cleanup"));
        QCOMPARE(w.screen->header()->titleLabel()->text(), QStringLiteral("A little more room"));
        QCOMPARE(w.screen->header()->subtitleLabel()->text(), QStringLiteral("Your cleanup, beyond the usual places."));
        QCOMPARE(w.screen->content()->effectiveMaxWidth(), 1120);
        QStringList cards;
        // Title and subtitle are joined into one string per card, so a single comparison covers
        // the wording, the order and the number of cards.
        for (ListRow* row : w.screen->grid()->rows())
            cards << row->titleLabel()->text() + QStringLiteral(": ") + row->subtitleLabel()->text();
        QCOMPARE(cards, (QStringList{
                            QStringLiteral("Downloads: Review and move files to Trash"),
                            QStringLiteral("Apps: Sizes and last-opened history"),
                            QStringLiteral("Build caches: Xcode, Gradle and Flutter"),
                            QStringLiteral("Trash: Review or restore items in your file manager"),
                            QStringLiteral("System storage: Open the storage tool"),
                        }));
        QVERIFY(w.screen->row(Action::Trash)->focusPolicy() & Qt::TabFocus);

        // The back button closes it.
        w.screen->bar()->backButton()->click();
        // Only the root page is left, down from a depth of two.
        QCOMPARE(w.stack->depth(), 1);
    }

    // Downloads and Apps open the library reviews, by mouse or keyboard; each
    // review's back button returns here.
    void libraryReviews()
    {
        Window w;
        w.stack->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // keyboard half below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(w.stack));
        QTest::mouseClick(w.screen->row(Action::Downloads), Qt::LeftButton);
        auto* downloads = qobject_cast<DesktopLibraryScreen*>(w.stack->top());
        QVERIFY(downloads);
        QCOMPARE(downloads->header()->titleLabel()->text(), QStringLiteral("Downloads"));
        QVERIFY(downloads->reviewState().downloadsOnly());
        downloads->findChild<QToolButton*>(QStringLiteral("back-button"))->click();
        QCOMPARE(w.stack->top(), w.screen);

        // Focus starts on the first card so that one Tab must land on the second. This checks the
        // tab order as well as the Space key.
        w.screen->row(Action::Downloads)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.screen->row(Action::Apps));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        auto* apps = qobject_cast<DesktopLibraryScreen*>(w.stack->top());
        QVERIFY(apps);
        QCOMPARE(apps->appBarTitle()->text(), QStringLiteral("Review applications"));
        // The key goes to the stack itself, not to the page on top, and must still close that
        // page.
        QTest::keyClick(w.stack, Qt::Key_Escape);
        QCOMPARE(w.stack->top(), w.screen);
    }

    // Without a shell callback the card pushes a page instead of leaving this one. The depth of 3
    // is the root, "More cleanup" and the Build caches page.
    void buildCachesPushesItsOwnPage()
    {
        Window w;
        QTest::keyClick(w.screen->row(Action::BuildCaches), Qt::Key_Return);
        auto* page = qobject_cast<BuildCachesScreen*>(w.stack->top());
        QVERIFY(page);
        QCOMPARE(w.stack->depth(), 3);
        QVERIFY(page->reloadOnResume());
        QCOMPARE(page->scanRequest(), 0);
        QVERIFY(!page->savedFoldersSheet());
        page->findChild<QToolButton*>(QStringLiteral("back-button"))->click();
        QCOMPARE(w.stack->top(), w.screen);
    }

    void buildCachesReturnsToTheShellDestination()
    {
        int shown = 0;
        int depthWhenShown = 0;
        // The callback is written before the window it looks into is complete, so it goes through
        // this pointer. The pointer is set before the click, which is the first thing meant to run
        // the callback.
        Window* window = nullptr;
        Window w([&] {
            ++shown;
            depthWhenShown = window->stack->depth();
        });
        window = &w;
        // QPointer turns null once the screen is deleted, while w.screen would be left dangling.
        // Do not use w.screen after the click.
        QPointer<SystemCleanupScreen> screen = w.screen;
        QTest::mouseClick(w.screen->row(Action::BuildCaches), Qt::LeftButton);
        QCOMPARE(shown, 1);
        QCOMPARE(depthWhenShown, 1);  // closed before the destination shows
        // Leaving the stack and being deleted can be separate moments, so this runs the event loop
        // until the screen is really gone.
        QTRY_VERIFY(!screen);
        QVERIFY(!w.stack->findChild<BuildCachesScreen*>());
    }

    // A tool the host opened leaves the screen as it is; one it could not
    // open, or a failed call, says so for 4 seconds; a storage tool it could
    // not open says which to install, for 10 seconds.
    void toolsTheHostCouldNotOpen()
    {
        auto gateway = std::make_shared<FakeSystemGateway>();
        Window w({}, gateway);
        // All three tools are asked for before any answer is given, so promises 0 and 2 belong to
        // the Trash and promise 1 to storage.
        QTest::mouseClick(w.screen->row(Action::Trash), Qt::LeftButton);
        QTest::mouseClick(w.screen->row(Action::SystemStorage), Qt::LeftButton);
        QTest::mouseClick(w.screen->row(Action::Trash), Qt::LeftButton);
        QCOMPARE(gateway->tools, (std::vector<std::string>{"trash", "storage", "trash"}));
        gateway->promises[0].complete(true);
        QCOMPARE(w.snackbar(), QString());

        gateway->promises[1].complete(false);
        QCOMPARE(w.snackbar(),
                 QStringLiteral("No storage tool could be opened. Install Disk Usage Analyzer (baobab), Filelight or "
                                "GNOME Disks, then try again."));
        // The storage message is still up, as its timer never fires here, so this also checks that
        // a newer message takes its place.
        gateway->promises[2].complete(false);
        QCOMPARE(
            w.snackbar(),
            QStringLiteral("The Trash could not be opened: no file manager answered and the gio tool is missing or "
                           "failed. Install a file manager such as Files, Dolphin or Thunar, then try again."));
        // A host error says nothing of what is installed.
        QTest::mouseClick(w.screen->row(Action::Trash), Qt::LeftButton);
        gateway->promises[3].complete(Error::host(QStringLiteral("unavailable"), QStringLiteral("No.")));
        QCOMPARE(
            w.snackbar(),
            QStringLiteral("Could not open this location. Open your file manager or system settings to continue."));
        // One entry for each snackbar so far: the storage answer of false, the Trash answer of
        // false, then the host error. Both false answers give 10 seconds and the error gives 4;
        // the successful opening added no entry.
        QCOMPARE(w.snackbarTimes, (std::vector<int>{10000, 10000, 4000}));

        // An answer that comes after the screen closed shows nothing.
        QTest::mouseClick(w.screen->row(Action::Trash), Qt::LeftButton);
        // The old message has to go first. It would otherwise still be showing at the end, and the
        // check for an empty text could not tell it from a new one.
        delete Snackbar::current(w.stack);
        w.screen->bar()->backButton()->click();
        gateway->promises[4].complete(Error::host(QStringLiteral("unavailable"), QStringLiteral("Gone.")));
        QCOMPARE(w.snackbar(), QString());
    }

    void hostWithoutTheSystemChannel()
    {
        // Uses the real gateway on a messenger that this test attaches no host to, so a tool
        // request has nobody to answer it and must end in the general failure message.
        Window w({}, std::make_shared<PlatformSystemCleanupGateway>(engine::createMessenger()));
        for (Action tool : {Action::Trash, Action::SystemStorage}) {
            // Clears the message of the previous round, which has the same text and would let the
            // second tool pass at once. In the first round there is nothing to clear, and deleting
            // null does nothing.
            delete Snackbar::current(w.stack);
            QTest::mouseClick(w.screen->row(tool), Qt::LeftButton);
            // The failure may arrive through the event loop, so the check is repeated until the
            // message shows or the wait runs out.
            QTRY_COMPARE(w.snackbar(), SystemCleanupScreen::failedOpenMessage());
        }
    }

    // The phone form's clean page leads here through the shell's routes.
    void phoneCleanPageOpensIt()
    {
        // Set before the pages are built, because the case needs the phone form: its root is a
        // CleanScreen, where the Linux case below gets a DesktopCleanHub.
        setTargetPlatformForTesting(TargetPlatform::Android);
        bntest::PhoneScreens app;
        // The page has no parent, so the pointer owns it. Being declared after the fixture, it is
        // destroyed first, while the container still exists.
        std::unique_ptr<QWidget> page(appShellPages(*app.container).cleanup(NavigationActions{}, nullptr));
        auto* stack = qobject_cast<PageStack*>(page.get());
        QVERIFY(stack);
        page->resize(412, 892);
        page->show();
        auto* clean = qobject_cast<CleanScreen*>(stack->root());
        QVERIFY(clean);
        QTest::mouseClick(clean->moreCleanupRow(), Qt::LeftButton);
        QVERIFY(qobject_cast<SystemCleanupScreen*>(stack->top()));
    }

    // The desktop Cleanup hub leads here too, and "Build caches" closes this
    // page and shows the shell's Build caches destination.
    void desktopCleanHubOpensIt()
    {
        setTargetPlatformForTesting(TargetPlatform::Linux);
        ProviderContainer container(
            {systemCleanupGatewayProvider.overrideWithValue(std::make_shared<FakeSystemGateway>())});
        int buildCaches = 0;
        NavigationActions go;
        go.openBuildCaches = [&] { ++buildCaches; };
        std::unique_ptr<QWidget> page(appShellPages(container).cleanup(go, nullptr));
        auto* stack = qobject_cast<PageStack*>(page.get());
        QVERIFY(stack);
        page->resize(1000, 800);
        page->show();
        auto* hub = qobject_cast<DesktopCleanHub*>(stack->root());
        QVERIFY(hub);
        QTest::mouseClick(hub->otherToolsRow(), Qt::LeftButton);
        auto* screen = qobject_cast<SystemCleanupScreen*>(stack->top());
        QVERIFY(screen);
        QTest::mouseClick(screen->row(Action::BuildCaches), Qt::LeftButton);
        QCOMPARE(buildCaches, 1);
        // The hub is on top again, so "More cleanup" was closed and no Build caches page was
        // pushed in its place.
        QCOMPARE(stack->top(), static_cast<QWidget*>(hub));
    }

    void gridColumns()
    {
        // The switch to two columns includes 640 itself; one pixel less gives a single column.
        QCOMPARE(ActionCardGrid::columnsForWidth(640), 2);
        QCOMPARE(ActionCardGrid::columnsForWidth(639), 1);
        ActionCardGrid grid;
        for (const char* title : {"One", "Two", "Three"})
            grid.addAction(QStringLiteral("apps_outlined"), QString::fromLatin1(title), QStringLiteral("A line"));
        grid.resize(700, 400);
        grid.show();
        QCOMPARE(grid.columnCount(), 2);
        // Two columns share the width left after one 16 pixel gap: (700 - 16) / 2 = 342. The
        // second card therefore starts at 342 + 16 = 358, and the third opens a new row 16 pixels
        // below the first card.
        QCOMPARE(grid.card(0)->geometry(), QRect(0, 0, 342, grid.card(0)->height()));
        QCOMPARE(grid.card(1)->geometry().topLeft(), QPoint(358, 0));
        QCOMPARE(grid.card(1)->width(), 342);
        QCOMPARE(grid.card(2)->geometry().topLeft(), QPoint(0, grid.card(0)->height() + 16));

        // 500 is under the 640 limit, so the shown grid must lay itself out again as one column
        // with cards of full width.
        grid.resize(500, 600);
        QCOMPARE(grid.columnCount(), 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(grid.card(i)->width(), 500);
        // QRect::bottom() is the last row inside the rectangle, one less than y plus height, hence
        // the + 1. A card 80 high at y 0 has bottom 79, and the next one starts at 79 + 1 + 16 =
        // 96.
        QCOMPARE(grid.card(1)->y(), grid.card(0)->geometry().bottom() + 1 + 16);
        QCOMPARE(grid.card(2)->y(), grid.card(1)->geometry().bottom() + 1 + 16);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
QTEST_MAIN(SystemCleanupTest)
#include "tst_system_cleanup.moc"
