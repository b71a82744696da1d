// The navigation shell: breakpoints, destinations and the scan request.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include "app/app/AppShell.h"
#include "app/app/BottomNavigationBar.h"
#include "app/app/BrightNookApp.h"
#include "app/app/DesktopNavigation.h"
#include "app/core/platform/Platform.h"
#include "app/core/widgets/PageStack.h"
#include "app/services/HostChannels.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/MemoryLocalStore.h"
#include "engine/BinaryMessenger.h"

using namespace bn;

// These tests drive a real AppShell through clicks, keys and its own calls, then compare its state
// with the widgets it shows. The shell holds a selected index, a scan request count and optionally
// a review page over the current destination. Pages come from the factories in ShellPages, so some
// tests put in their own factories to count calls or to catch the callbacks a page receives. The
// layout depends on both the window width and the target platform. The platform is a global
// setting, so a test that changes it has to do so before it creates the shell.
class ShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this after every test function, also after a failed one, so a phone platform set
    // by one test does not reach the next.
    void cleanup() { setTargetPlatformForTesting(std::nullopt); }

    // 899 and 900 are the two sides of the breakpoint; 1400 shows that the sidebar stays at
    // greater widths.
    void sidebarFromNineHundredPixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("899 wide") << 899 << false;
        QTest::newRow("900 wide") << 900 << true;
        QTest::newRow("1400 wide") << 1400 << true;
    }
    void sidebarFromNineHundredPixels()
    {
        QFETCH(int, width);
        QFETCH(bool, sidebar);
        AppShell shell;
        shell.resize(width, 700);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // Both navigation widgets exist at any width and only their visibility changes, so they
        // are found by name in every data row.
        auto* side = shell.findChild<DesktopNavigation*>(QStringLiteral("desktop-sidebar"));
        auto* bottom = shell.findChild<BottomNavigationBar*>(QStringLiteral("bottom-navigation"));
        QVERIFY(side && bottom);
        QCOMPARE(shell.isWide(), sidebar);
        QCOMPARE(side->isVisible(), sidebar);
        QCOMPARE(bottom->isVisible(), !sidebar);
        QCOMPARE(bottom->count(), 4);
        if (sidebar)
            QCOMPARE(side->width(), 224);
        // The rows are found by their keys, in destination order.
        QCOMPARE(shell.findChild<QAbstractButton*>(QStringLiteral("desktop-nav-2"))->text(),
                 QStringLiteral("Build caches"));
    }

    // 1400 pixels would bring the sidebar on a desktop, as the data above shows. On a phone the
    // platform decides, whatever the width.
    void phoneHasThreeDestinationsAndNoSidebar()
    {
        // Set before the shell is constructed, because the number of destinations depends on it.
        setTargetPlatformForTesting(TargetPlatform::Android);
        AppShell shell;
        shell.resize(1400, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        auto* bottom = shell.findChild<BottomNavigationBar*>(QStringLiteral("bottom-navigation"));
        QVERIFY(!shell.isWide());
        QVERIFY(bottom->isVisible());
        QStringList labels;
        for (int i = 0; i < bottom->count(); ++i)
            labels << bottom->item(i)->text();
        QCOMPARE(labels, (QStringList{QStringLiteral("Home"), QStringLiteral("Clean"), QStringLiteral("Settings")}));
        QCOMPARE(shell.findChild<QStackedWidget*>(QStringLiteral("app-pages"))->count(), 3);
        shell.requestBuildCacheScan();  // no build caches on a phone
        QCOMPARE(shell.state().selectedIndex, 0);
        QCOMPARE(shell.state().scanRequest, 0);
    }

    // The request is a counter and not a flag, so a second press still changes the value while the
    // page is already selected. The page reads it from its scanRequest property.
    void scanRequestSelectsBuildCachesAndCountsEachPress()
    {
        AppShell shell;
        QWidget* buildCaches = shell.page(2);
        QCOMPARE(buildCaches->property("scanRequest").toInt(), 0);
        QCOMPARE(buildCaches->property("reloadOnResume").toBool(), false);
        shell.requestBuildCacheScan();
        shell.requestBuildCacheScan();
        QCOMPARE(shell.state().selectedIndex, 2);
        QCOMPARE(shell.state().scanRequest, 2);
        QCOMPARE(buildCaches->property("scanRequest").toInt(), 2);
        QCOMPARE(buildCaches->property("reloadOnResume").toBool(), true);
        // Leaving the page turns reloadOnResume off but keeps the count, so the number of requests
        // is not lost by switching.
        shell.select(3);
        QCOMPARE(buildCaches->property("reloadOnResume").toBool(), false);
        QCOMPARE(shell.state().scanRequest, 2);
    }

    // Only the selected page is made with the shell; one chosen earlier is
    // made then (a scan request reaches it), the rest after the first paint,
    // each once.
    void pagesAreMadeWhenChosenOrAfterTheFirstPaint()
    {
        QList<int> made;
        // Makes a factory that notes its index each time it is called. The index is copied because
        // the parameter ends with this call, while the list is shared by reference and outlives
        // the shell.
        const auto counted = [&made](int index) -> PageFactory {
            return [&made, index](const NavigationActions&, QWidget* parent) -> QWidget* {
                made << index;
                return new QWidget(parent);
            };
        };
        ShellPages pages = ShellPages::placeholders();
        pages.overview = counted(0);
        pages.cleanup = counted(1);
        pages.buildCaches = counted(2);
        pages.settings = counted(3);
        AppShell shell(pages);
        QCOMPARE(made, QList<int>{0});
        shell.select(3);
        shell.requestBuildCacheScan();
        // Selecting index 3 made the settings page, and the scan request made page 2 before
        // handing it the count. Page 1 has not been asked for yet.
        QCOMPARE(made, (QList<int>{0, 3, 2}));
        auto* stack = shell.findChild<QStackedWidget*>(QStringLiteral("app-pages"));
        QCOMPARE(stack->currentWidget(), shell.page(2));
        QCOMPARE(shell.page(2)->property("scanRequest").toInt(), 1);
        // The stack has four entries although three pages are made, so indexes match the
        // destinations from the start.
        QCOMPARE(stack->count(), 4);

        shell.resize(1000, 700);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // The remaining page is made in a later turn of the event loop. The limit of 100 turns
        // ends the test with a failure instead of a hang if it never comes.
        for (int turn = 0; turn < 100 && made.size() < 4; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(made, (QList<int>{0, 3, 2, 1}));
        QCOMPARE(stack->count(), 4);
        // The late page takes its own position, and putting it in must not change which page is
        // shown.
        QCOMPARE(stack->indexOf(shell.page(1)), 1);
        QCOMPARE(stack->currentWidget(), shell.page(2));
    }

    void pagesStayAliveWhenSwitching()
    {
        AppShell shell;
        shell.resize(1000, 700);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        auto* pages = shell.findChild<QStackedWidget*>(QStringLiteral("app-pages"));
        QWidget* overview = shell.page(0);
        // A mark on this very widget: a page built anew on return would have lost it.
        overview->setProperty("marker", 42);
        QTest::mouseClick(shell.findChild<QAbstractButton*>(QStringLiteral("desktop-nav-3")), Qt::LeftButton);
        QCOMPARE(shell.state().selectedIndex, 3);
        QCOMPARE(pages->currentIndex(), 3);
        QTest::mouseClick(shell.findChild<QAbstractButton*>(QStringLiteral("desktop-nav-0")), Qt::LeftButton);
        QCOMPARE(pages->currentWidget(), overview);
        QCOMPARE(overview->property("marker").toInt(), 42);
    }

    void libraryReviewShowsOverTheDestinationUntilBack()
    {
        ShellPages pages = ShellPages::placeholders();
        // Keeps a copy of the actions given to the overview page, so the test can open a review
        // just as that page would.
        NavigationActions fromOverview;
        pages.overview = [&](const NavigationActions& go, QWidget* parent) -> QWidget* {
            fromOverview = go;
            return new QWidget(parent);
        };
        QStringList opened;
        std::function<void()> back;
        // Stores the close callback to play the page's back button later. For an unknown name it
        // returns null, which the shell must take as no review to open.
        pages.libraryReview = [&](const QString& review, std::function<void()> close, QWidget* parent) -> QWidget* {
            opened << review;
            back = std::move(close);
            return review == QStringLiteral("unknown") ? nullptr : new QWidget(parent);
        };
        AppShell shell(pages);
        auto* stack = shell.findChild<QStackedWidget*>(QStringLiteral("app-pages"));
        QVERIFY(fromOverview.openLibraryReview);
        fromOverview.openLibraryReview(library_review::duplicates);
        QCOMPARE(opened, QStringList{QStringLiteral("duplicates")});
        QVERIFY(shell.reviewPage());
        QCOMPARE(stack->currentWidget(), shell.reviewPage());
        back();
        QVERIFY(!shell.reviewPage());
        QCOMPARE(stack->currentWidget(), shell.page(0));

        fromOverview.openLibraryReview(library_review::apps);
        shell.select(3);  // another destination closes the review
        QVERIFY(!shell.reviewPage());
        QCOMPARE(stack->currentWidget(), shell.page(3));
        // The factory gives no page here, so destination 3 stays on show.
        fromOverview.openLibraryReview(QStringLiteral("unknown"));
        QVERIFY(!shell.reviewPage());
        QCOMPARE(stack->currentWidget(), shell.page(3));
    }

    // The root fixes title, theme and locale whatever the system or the
    // stored setting say.
    void rootFixesTitleDarkThemeAndUsEnglish()
    {
        // Set first so that the locale checks can fail: with German still in force, 1234.5 would
        // read "1.234,5" instead of "1,234.5".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        LocalData stored = LocalData::defaults();
        // A light theme is stored, yet the dark window colour is expected below.
        stored.theme = ThemeMode::Light;
        auto store = std::make_shared<MemoryLocalStore>(stored);
        QWidget window;
        auto* root = new BrightNookApp({binaryMessengerProvider.overrideWithValue(engine::createMessenger()),
                                        localStoreProvider.overrideWithValue(std::shared_ptr<LocalStore>(store)),
                                        initialLocalDataProvider.overrideWithValue(stored)},
                                       &window);
        QCOMPARE(window.windowTitle(), QStringLiteral("BrightNook"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(0x10, 0x12, 0x16));
        QVERIFY(root->findChild<AppShell*>());
    }

    // Escape goes back whether the page was reached by keyboard or by mouse,
    // and whether or not a widget kept the focus.
    void escapeGoesBackAfterMouseNavigation()
    {
        ShellPages pages = ShellPages::placeholders();
        // Filled when the shell makes the cleanup page, and turned to null by Qt when that stack
        // is destroyed. It may be used only after the page exists, here after its destination was
        // chosen.
        QPointer<PageStack> stack;
        pages.cleanup = [&stack](const NavigationActions&, QWidget* parent) -> QWidget* {
            auto* root = new QPushButton(QStringLiteral("Other cleanup tools"));
            root->setObjectName(QStringLiteral("push-tools"));
            stack = new PageStack(root, parent);
            // The stack is the context object, so the connection ends with it and the captured
            // pointer is not used afterwards.
            QObject::connect(root, &QPushButton::clicked, stack,
                             [s = stack.data()] { s->push(new QLabel(QStringLiteral("tools"))); });
            return stack;
        };
        pages.libraryReview = [](const QString&, std::function<void()>, QWidget* parent) -> QWidget* {
            auto* review = new QWidget(parent);
            new QPushButton(QStringLiteral("Refresh"), review);
            return review;
        };
        AppShell shell(pages);
        // 420 is below the 900 pixel breakpoint, so the bottom bar is the one to click.
        shell.resize(420, 560);
        shell.show();
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        // Sends the key where a real press would go: to the focused widget, or to the window when
        // none has the focus.
        auto pressEscape = [&] {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : shell.window();
            QTest::keyClick(target, Qt::Key_Escape);
        };

        auto* bottom = shell.findChild<BottomNavigationBar*>(QStringLiteral("bottom-navigation"));
        QTest::mouseClick(bottom->item(1), Qt::LeftButton);
        QCOMPARE(shell.state().selectedIndex, 1);
        QTest::mouseClick(shell.findChild<QPushButton*>(QStringLiteral("push-tools")), Qt::LeftButton);
        QCOMPARE(stack->depth(), 2);
        pressEscape();
        QCOMPARE(stack->depth(), 1);

        // No widget has the focus: the window gets the key.
        stack->push(new QLabel(QStringLiteral("tools")));
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        // Without this check the next step could repeat the case with a focused widget and prove
        // nothing new.
        QVERIFY(!QApplication::focusWidget());
        QTest::keyClick(shell.window(), Qt::Key_Escape);
        QCOMPARE(stack->depth(), 1);

        // A review over the destination closes first.
        QTest::mouseClick(bottom->item(0), Qt::LeftButton);
        shell.openLibraryReview(QStringLiteral("duplicates"));
        QVERIFY(shell.reviewPage());
        // The click lands on a button inside the review, so Escape is tried after mouse use there
        // too.
        QTest::mouseClick(shell.reviewPage()->findChild<QPushButton*>(), Qt::LeftButton);
        pressEscape();
        QVERIFY(!shell.reviewPage());
        QCOMPARE(shell.state().selectedIndex, 0);
        pressEscape();  // nothing left to close
        QCOMPARE(shell.state().selectedIndex, 0);

        // Choosing the destination shown again returns to its first page;
        // choosing another keeps the pages pushed on it.
        QTest::mouseClick(bottom->item(1), Qt::LeftButton);
        stack->push(new QLabel(QStringLiteral("tools")));
        stack->push(new QLabel(QStringLiteral("more")));
        QTest::mouseClick(bottom->item(0), Qt::LeftButton);
        QTest::mouseClick(bottom->item(1), Qt::LeftButton);
        // The first page and the two pushed ones are still there after a visit to another
        // destination.
        QCOMPARE(stack->depth(), 3);
        QTest::mouseClick(bottom->item(1), Qt::LeftButton);
        QCOMPARE(stack->depth(), 1);
    }
};

// QTEST_MAIN supplies main() with an application object, which the widgets here need before the
// first one is created.
QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
