// The shared page components: width breakpoints, page widths, filters, the
// selection bar, the information sheet, the platform-dependent button sizes
// and the keyboard (focus ring, Enter).
#include "app/app/BottomNavigationBar.h"
#include "app/app/DesktopNavigation.h"
#include "app/core/platform/Platform.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/theme/FocusRing.h"
#include "app/core/theme/IconTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/AppSpace.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/EmptyPanel.h"
#include "app/core/widgets/EnterActivation.h"
#include "app/core/widgets/FilterBar.h"
#include "app/core/widgets/FilterControl.h"
#include "app/core/widgets/InformationSheet.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/ProductHeader.h"
#include "app/core/widgets/ProductSelectionBar.h"
#include "app/core/widgets/Scrim.h"
#include "app/core/widgets/Snackbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace bn;

namespace {

// Builds the shared page widgets in real windows and checks the geometry, signals and grabbed
// pixels that come out. A method ending in _data fills a table, and Qt Test runs the method of the
// same name once per row, which reads its values with QFETCH. The platform override, text scale,
// style sheet and icon theme belong to the whole application, so a test sets what it needs before
// it creates widgets, and cleanup() takes it back afterwards. Sizes are only meaningful once a
// window is exposed and its layout events have run, which showAt() and settle() take care of.
enum class SortOrder { Largest, Newest, Oldest };

// Shows `widget` as a window of the given size and lets layouts settle.
void showAt(QWidget& widget, int width, int height = 400)
{
    widget.resize(width, height);
    widget.show();
    // QVERIFY returns from the function it stands in, here showAt(). If the window is not exposed
    // in time, the test is marked as failed but the caller still goes on to its next line.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QApplication::processEvents();
}

// Handling one layout request can post another, for instance when a resized parent lays out its
// children again, so a single pass over the event queue may not be enough. The five passes are a
// fixed number and do not wait for a condition; use QTRY_VERIFY where something must first become
// true.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. It treats cleanup() and the slots ending in _data specially and does not count them as
// tests, so a new test needs its slot here, and its table must carry exactly the same name plus
// _data.
class ComponentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void productHeaderStacksBelow560_data();
    void productHeaderStacksBelow560();

    void pageWidthFollowsTheWindow_data();
    void pageWidthFollowsTheWindow();
    void pageWidthFollowsWindowResizes();
    void explicitMaxWidthWins();
    void refreshRunsOnceAndShowsProgressUntilDone();

    void filterBarArrangement_data();
    void filterBarArrangement();

    void filterControlWithoutActionOpensNoMenu();
    void filterControlMenuChecksCurrentAndReportsChoice();
    void filterControlUnknownCurrentShowsNothing();
    void typedFilterControlPassesKeys();
    void filterControlMayBeDeletedByItsAction();

    void selectionBarArrangement_data();
    void selectionBarArrangement();
    void selectionBarButtonsRunActionsOrAreDisabled();

    void buttonSizesFollowThePlatform_data();
    void buttonSizesFollowThePlatform();
    void navigationLabelsSelectedBrightAndBold();
    void appliedThemeIsDarkWithThemedButtons();
    void checkBoxIndicatorStandsOutOnACard_data();
    void checkBoxIndicatorStandsOutOnACard();

    void selectedChipStandsOutFromTheOthers();
    void itemTextStaysPutOnHover_data();
    void itemTextStaysPutOnHover();
    void iconTilesFillTheirCells();
    void informationSheetScrollsAndGotItCloses();
    void emptyPanelIconTakesThemeColourAtSize28();

    void enterPressesTheFocusedControl_data();
    void enterPressesTheFocusedControl();
    void tabShowsTheFocusRingAndAMousePressHidesIt();
    void informationSheetDimsThePageAndCloses_data();
    void informationSheetDimsThePageAndCloses();
    void informationSheetKeepsFocusInside();
    void informationSheetFitsTheSmallestWindow();
    void snackbarStaysAboveMarkedBarsAndLetsClicksThrough();
};

// Qt Test calls this after every test function and after every row of a table, also when a check
// failed. A failed QVERIFY leaves the test at once, so resets written at the end of a test would
// be skipped; that is why they are gathered here.
void ComponentsTest::cleanup()
{
    setTargetPlatformForTesting(std::nullopt);
    setTextScaleFactor(1.0);
    qApp->setStyleSheet(QString());
    setIconTheme(qApp, std::nullopt);
    // Menus and sheets can still be open when a check returned early, and an open popup would take
    // the input meant for the next test. The windows that tests keep as locals are already
    // destroyed by now.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(top) || qobject_cast<InformationSheet*>(top))
            top->close();
}

// 559 and 560 lie on either side of the limit: 560 is the first width at which the button stands
// beside the texts. The other two rows check widths well away from it.
void ComponentsTest::productHeaderStacksBelow560_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("559") << 559 << true;
    QTest::newRow("560") << 560 << false;
    QTest::newRow("900") << 900 << false;
    QTest::newRow("320") << 320 << true;
}

void ComponentsTest::productHeaderStacksBelow560()
{
    QFETCH(int, width);
    QFETCH(bool, stacked);
    auto* trailing = new QPushButton(QStringLiteral("Scan"));
    ProductHeader header(QStringLiteral("Build caches"), QStringLiteral("Generated folders in your projects"),
                         trailing);
    showAt(header, width, 300);
    QCOMPARE(header.isStacked(), stacked);
    // The label's parent is the block that holds the header's texts, and its rectangle is compared
    // with the button's. QRect::bottom() and right() name the last pixel inside, hence the + 1
    // before each gap: a block whose last row is 39 puts the stacked button at 39 + 1 + 16 = 56.
    const QRect texts = header.subtitleLabel()->parentWidget()->geometry();
    const QRect button = trailing->geometry();
    if (stacked) {
        QCOMPARE(button.top(), texts.bottom() + 1 + 16);
        QCOMPARE(button.left(), 0);
    } else {
        QCOMPARE(button.left(), texts.right() + 1 + 20);
        // Side by side, the button ends flush with the header. At a width of 560 its last pixel
        // column is 559.
        QCOMPARE(button.right(), width - 1);
    }
}

// On the desktop the limit is a window width of 900: from there on the page may be 1120 wide,
// below it 640. The 600 wide page in a 1200 wide window still gets 1120, which shows that the
// window's width decides and not the page's own. A phone gets 640 even at 1200.
void ComponentsTest::pageWidthFollowsTheWindow_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("pageWidth");  // 0: the page fills the window
    QTest::addColumn<int>("expected");
    QTest::newRow("desktop 1200") << false << 1200 << 0 << 1120;
    QTest::newRow("desktop 900") << false << 900 << 0 << 1120;
    QTest::newRow("desktop 899") << false << 899 << 0 << 640;
    QTest::newRow("narrow page in wide window") << false << 1200 << 600 << 1120;
    QTest::newRow("phone 1200") << true << 1200 << 0 << 640;
}

void ComponentsTest::pageWidthFollowsTheWindow()
{
    QFETCH(bool, phone);
    QFETCH(int, windowWidth);
    QFETCH(int, pageWidth);
    QFETCH(int, expected);
    if (phone)
        setTargetPlatformForTesting(TargetPlatform::Android);

    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* page = new PageContent;
    auto* child = new QLabel(QStringLiteral("Content"));
    page->addWidget(child);
    // The fixed page takes 600 of the 1200 pixels and the stretch in front of it absorbs the rest,
    // so the page is narrower than its window while the window stays wide.
    if (pageWidth > 0) {
        page->setFixedWidth(pageWidth);
        row->addStretch(1);
    }
    row->addWidget(page);
    showAt(window, windowWidth);
    QCOMPARE(page->effectiveMaxWidth(), expected);

    // The column is at most that wide, centred, and its children fill it within the margins.
    const int available = page->viewport()->width();
    // The viewport is measured rather than the window, because that is the space the column can
    // really use. With 1200 available and a limit of 1120 the column is 1120 wide and starts at
    // 40; with 900 available it fills all 900 and starts at 0.
    const int columnWidth = std::min(expected, available);
    QCOMPARE(page->column()->width(), columnWidth);
    // One pixel of slack covers an odd remainder: 899 - 640 leaves 259, which cannot be split
    // evenly between the two sides.
    QVERIFY(qAbs(page->column()->mapTo(page->viewport(), QPoint()).x() - (available - columnWidth) / 2) <= 1);
    // The margins are 24 on each side, so a column of 1120 leaves its child 1072.
    QCOMPARE(child->width(), columnWidth - 48);
    QCOMPARE(child->x(), 24);
    QCOMPARE(child->y(), 24);
}

// The page must pick its limit again whenever the window crosses 900, in both directions and
// without being rebuilt. The column's maximum width is compared, not its actual width, because at
// a window width of 1000 the column cannot reach 1120.
void ComponentsTest::pageWidthFollowsWindowResizes()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* page = new PageContent;
    column->addWidget(page);
    showAt(window, 1200);
    QCOMPARE(page->effectiveMaxWidth(), 1120);
    window.resize(899, 400);
    settle();
    QCOMPARE(page->column()->maximumWidth(), 640);
    window.resize(1000, 400);
    settle();
    QCOMPARE(page->column()->maximumWidth(), 1120);
}

// A page with its own maximum keeps that width but does not centre itself by it. In a 1400 wide
// window the ordinary page's column starts at (1400 - 1120) / 2 = 140, and the 500 wide column has
// to start there too; centred on its own it would start at 450.
void ComponentsTest::explicitMaxWidthWins()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageContent;
    page->setMaxWidth(500);
    column->addWidget(page);
    // A page of the window's own width beside it, for where columns start.
    auto* wide = new PageContent;
    column->addWidget(wide);
    showAt(window, 1400);
    QCOMPARE(page->column()->width(), 500);
    // The narrower column starts where the window's widest pages start.
    const int start = wide->column()->mapTo(wide->viewport(), QPoint()).x();
    // If the window were too narrow to leave room beside the column, both columns would start at 0
    // and the comparison below would prove nothing.
    QVERIFY(start > 0);
    QCOMPARE(page->column()->mapTo(page->viewport(), QPoint()).x(), start);
}

// The page hands its refresh action a callback to call when the work is done. The test keeps that
// callback instead of calling it, which holds the refresh open for as long as the checks need.
void ComponentsTest::refreshRunsOnceAndShowsProgressUntilDone()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = new PageContent;
    layout->addWidget(page);
    int runs = 0;
    std::function<void()> finish;
    page->setRefreshAction([&](std::function<void()> done) {
        ++runs;
        finish = std::move(done);
    });
    showAt(window, 800);
    // Shortcuts are only delivered in the active window, and being shown does not make a window
    // active on every platform, so the test asks for activation and waits for it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* indicator = page->findChild<QWidget*>(QStringLiteral("bnRefreshIndicator"));
    QVERIFY(indicator);
    QVERIFY(!indicator->isVisible());

    // The keys go to the window and not to the page, so the page has to react to them without
    // having been given the focus.
    QTest::keyClick(&window, Qt::Key_F5);
    QCOMPARE(runs, 1);
    QVERIFY(page->isRefreshing());
    QVERIFY(indicator->isVisible());
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);  // still running: ignored
    QCOMPARE(runs, 1);

    finish();
    QVERIFY(!page->isRefreshing());
    QVERIFY(!indicator->isVisible());
    finish();  // a second call changes nothing
    // This starts a second run, and the action replaces `finish` with the callback of that run.
    // The page is deleted while it is still open, so the last finish() below calls back into a
    // refresh whose page no longer exists.
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(runs, 2);

    // Finishing after the page is gone is harmless.
    delete page;
    finish();
}

// There are two separate reasons to stack: a width under 300, or text scaled so far that a 14 px
// size is shown above 21. 14 x 1.5 = 21 just stays side by side, 14 x 1.6 = 22.4 stacks, and at a
// scale of 2.0 even a width of 1400 does not prevent it.
void ComponentsTest::filterBarArrangement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<qreal>("textScale");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("wide, normal text") << 600 << 1.0 << false;
    QTest::newRow("300 wide") << 300 << 1.0 << false;
    QTest::newRow("299 wide") << 299 << 1.0 << true;
    QTest::newRow("14 shown at 21") << 600 << 1.5 << false;
    QTest::newRow("14 shown above 21") << 600 << 1.6 << true;
    QTest::newRow("large text on a very wide page") << 1400 << 2.0 << true;
}

void ComponentsTest::filterBarArrangement()
{
    QFETCH(int, width);
    QFETCH(qreal, textScale);
    QFETCH(bool, stacked);
    // The scale is set before the controls exist, so that they and the bar are measured with it
    // from the start.
    setTextScaleFactor(textScale);
    const FilterControl::Options options{{1, QStringLiteral("All files")},
                                         {2, QStringLiteral("Only the largest files")}};
    auto* first = new FilterControl(QStringLiteral("Kind"), 1, options, [](const QVariant&) {});
    auto* second = new FilterControl(QStringLiteral("Sort"), 2, options, [](const QVariant&) {});
    FilterBar bar({first, second});
    showAt(bar, width, 300);
    // The window was opened 300 high. Shrinking the bar to the height it asks for keeps spare
    // height from being spread between the controls, which would upset the exact vertical gaps
    // checked below.
    bar.resize(width, bar.sizeHint().height());
    settle();
    QCOMPARE(bar.isStacked(), stacked);
    QCOMPARE(first->y(), 12);
    if (stacked) {
        QCOMPARE(first->width(), width);
        QCOMPARE(second->width(), width);
        QCOMPARE(second->y(), first->geometry().bottom() + 1 + 12);
    } else {
        // Side by side, the controls share the width left after the gap of 12: at 600 each gets
        // (600 - 12) / 2 = 294, and the second starts at 306. An odd remainder may make one of
        // them a pixel wider.
        QVERIFY(qAbs(first->width() - second->width()) <= 1);
        QCOMPARE(second->x(), first->geometry().right() + 1 + 12);
        QCOMPARE(second->geometry().right(), width - 1);
    }
}

// Without a callback the control is disabled, yet it still looks up its current key and shows the
// text for it, also to assistive tools. Both a real mouse click and click() are tried, since they
// reach a button by different ways; Qt ignores both on a disabled one.
void ComponentsTest::filterControlWithoutActionOpensNoMenu()
{
    FilterControl control(QStringLiteral("Sort"), 2, {{1, QStringLiteral("Largest")}, {2, QStringLiteral("Newest")}});
    showAt(control, 240, 60);
    QVERIFY(!control.isEnabled());
    QCOMPARE(control.currentText(), QStringLiteral("Newest"));
    QCOMPARE(control.accessibleDescription(), QStringLiteral("Newest"));
    QTest::mouseClick(&control, Qt::LeftButton);
    control.click();
    settle();
    QVERIFY(!control.openMenu());
    // openMenu() only reports a menu the control knows about. Asking the application as well rules
    // out any other popup.
    QVERIFY(!QApplication::activePopupWidget());
}

void ComponentsTest::filterControlMenuChecksCurrentAndReportsChoice()
{
    AppTheme::build().apply(*qApp);
    QList<QVariant> chosen;
    FilterControl control(QStringLiteral("Sort"), QStringLiteral("new"),
                          {{QStringLiteral("big"), QStringLiteral("Largest")},
                           {QStringLiteral("new"), QStringLiteral("Newest")},
                           {QStringLiteral("old"), QStringLiteral("Oldest")}},
                          [&](const QVariant& key) { chosen.append(key); });
    showAt(control, 240, 60);
    QVERIFY(control.isEnabled());
    QCOMPARE(control.toolTip(), QStringLiteral("Sort"));
    // The next line already inspects the open menu, so the control has to open it without waiting
    // for it to close. A menu run with exec() would keep this click from returning.
    QTest::mouseClick(&control, Qt::LeftButton);
    QMenu* menu = control.openMenu();
    QVERIFY(menu);
    QCOMPARE(menu->toolTip(), QStringLiteral("Sort"));
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0]->text(), QStringLiteral("Largest"));
    QCOMPARE(actions[2]->text(), QStringLiteral("Oldest"));
    QCOMPARE(menu->actionGeometry(actions[0]).height(), 48);
    QVERIFY(!actions[0]->isChecked());
    QVERIFY(actions[1]->isChecked());
    QVERIFY(!actions[2]->isChecked());
    // trigger() activates the entry without a mouse, so it does not close the menu the way a click
    // on the entry would. The test therefore closes the menu itself at the end.
    actions[2]->trigger();
    QCOMPARE(chosen, QList<QVariant>{QStringLiteral("old")});
    // The control shows what its owner says is current, not the click.
    QCOMPARE(control.currentText(), QStringLiteral("Newest"));
    menu->close();
}

// Key 99 matches no option. The control then shows an empty text and checks no entry, but it stays
// usable: its menu opens, and a choice is still reported.
void ComponentsTest::filterControlUnknownCurrentShowsNothing()
{
    int calls = 0;
    FilterControl control(QStringLiteral("Kind"), 99, {{1, QStringLiteral("Files")}, {2, QStringLiteral("Apps")}},
                          [&](const QVariant&) { ++calls; });
    showAt(control, 240, 60);
    QCOMPARE(control.currentText(), QString());
    control.repaint();  // paints without the missing entry
    QTest::mouseClick(&control, Qt::LeftButton);
    QMenu* menu = control.openMenu();
    QVERIFY(menu);
    for (QAction* action : menu->actions())
        QVERIFY(!action->isChecked());
    menu->actions().at(0)->trigger();
    QCOMPARE(calls, 1);
    menu->close();

    // Empty options are no different.
    control.setOptions({});
    QCOMPARE(control.currentText(), QString());
    control.repaint();
}

// The typed factory lets a caller use its own enum as the key, so the callback receives a
// SortOrder and not a QVariant. `picked` starts at a value other than the one chosen below, so it
// only becomes Oldest if the callback really ran with the right key.
void ComponentsTest::typedFilterControlPassesKeys()
{
    SortOrder picked = SortOrder::Largest;
    // The factory is given no parent here, so the test owns the control and the unique_ptr deletes
    // it, also when a check fails.
    std::unique_ptr<FilterControl> control(
        makeFilterControl<SortOrder>(QStringLiteral("Order"), SortOrder::Newest,
                                     {{SortOrder::Largest, QStringLiteral("Largest")},
                                      {SortOrder::Newest, QStringLiteral("Newest")},
                                      {SortOrder::Oldest, QStringLiteral("Oldest")}},
                                     [&](const SortOrder& order) { picked = order; }));
    QCOMPARE(control->currentText(), QStringLiteral("Newest"));
    showAt(*control, 240, 60);
    control->click();
    QVERIFY(control->openMenu());
    QVERIFY(control->openMenu()->actions().at(1)->isChecked());
    control->openMenu()->actions().at(2)->trigger();
    QCOMPARE(picked, SortOrder::Oldest);
    control->openMenu()->close();
}

void ComponentsTest::filterControlMayBeDeletedByItsAction()
{
    // The callback needs to name the control before the control has been constructed, so the
    // pointer is declared first and captured by reference. As a QPointer it turns null on
    // deletion, which is checked further down.
    QPointer<FilterControl> control;
    int calls = 0;
    control = new FilterControl(QStringLiteral("Kind"), 1, {{1, QStringLiteral("Files")}, {2, QStringLiteral("Apps")}},
                                [&](const QVariant&) {
                                    ++calls;
                                    // The control is destroyed while its own callback is running.
                                    // Whatever it does after calling the action must therefore not
                                    // touch its members, and the callback itself does nothing more
                                    // after this line.
                                    delete control.data();  // the page rebuilds itself
                                });
    showAt(*control, 240, 60);
    control->click();
    QPointer<QMenu> menu = control->openMenu();
    QVERIFY(menu);
    menu->actions().at(1)->trigger();
    QCOMPARE(calls, 1);
    QVERIFY(control.isNull());
    // The menu is allowed to outlive the control for a moment, because one of its actions is still
    // being triggered when the control dies. QTRY_VERIFY keeps running events, deferred deletions
    // included, until the menu is gone.
    QTRY_VERIFY(menu.isNull());
}

// 560 is again the first width with everything on one line. The 1400 row is there for the upper
// limit, since only that bar is wider than the 1120 its content may take.
void ComponentsTest::selectionBarArrangement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("559") << 559 << true;
    QTest::newRow("560") << 560 << false;
    QTest::newRow("1400") << 1400 << false;
}

void ComponentsTest::selectionBarArrangement()
{
    QFETCH(int, width);
    QFETCH(bool, stacked);
    ProductSelectionBar bar(
        QStringLiteral("3 selected · 1.2 GB"), QStringLiteral("Review selection"), [] {}, [] {});
    showAt(bar, width, 200);
    QCOMPARE(bar.isStacked(), stacked);
    const QRect summary = bar.summaryLabel()->geometry();
    const QRect buttons = bar.reviewButton()->parentWidget()->geometry();
    if (stacked) {
        QCOMPARE(buttons.top(), summary.bottom() + 1 + 12);
    } else {
        QCOMPARE(buttons.left(), summary.right() + 1 + 16);
        // The content is at most 1120 wide, centred, with margins of 18.
        const QWidget* content = bar.summaryLabel()->parentWidget();
        // At 560 the content is as wide as the bar, at 1400 it stops at 1120. The summary's left
        // edge is measured inside the content, so it is 18 in both cases.
        QCOMPARE(content->width(), std::min(width, 1120));
        QCOMPARE(summary.left(), 18);
    }
    QCOMPARE(bar.deselectButton()->text(), QStringLiteral("Deselect all"));
    QCOMPARE(bar.reviewButton()->text(), QStringLiteral("Review selection"));
}

// A null action disables its button, and setting one later enables it again. The test first gives
// only Deselect an action, then swaps the two, and clicks both buttons each time. Each counter
// must end at exactly 1, so a click on a disabled button may not run an action that was set
// earlier.
void ComponentsTest::selectionBarButtonsRunActionsOrAreDisabled()
{
    int deselected = 0;
    int reviewed = 0;
    ProductSelectionBar bar(
        QStringLiteral("2 selected"), QStringLiteral("Review selection"), [&] { ++deselected; }, nullptr);
    showAt(bar, 800, 200);
    QVERIFY(bar.deselectButton()->isEnabled());
    QVERIFY(!bar.reviewButton()->isEnabled());
    QTest::mouseClick(bar.deselectButton(), Qt::LeftButton);
    QTest::mouseClick(bar.reviewButton(), Qt::LeftButton);
    QCOMPARE(deselected, 1);
    QCOMPARE(reviewed, 0);

    bar.setReviewAction([&] { ++reviewed; });
    bar.setDeselectAction(nullptr);
    QVERIFY(!bar.deselectButton()->isEnabled());
    QTest::mouseClick(bar.reviewButton(), Qt::LeftButton);
    QTest::mouseClick(bar.deselectButton(), Qt::LeftButton);
    QCOMPARE(reviewed, 1);
    QCOMPARE(deselected, 1);

    // Very narrow: the buttons wrap under each other.
    bar.resize(200, 300);
    settle();
    QVERIFY(bar.buttonsWrapped());
    QVERIFY(bar.reviewButton()->y() > bar.deselectButton()->geometry().bottom());
}

void ComponentsTest::buttonSizesFollowThePlatform_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<int>("buttonHeight");
    QTest::addColumn<QSize>("iconButton");
    QTest::newRow("desktop") << false << 40 << QSize(36, 36);
    QTest::newRow("phone") << true << 48 << QSize(44, 44);
}

void ComponentsTest::buttonSizesFollowThePlatform()
{
    QFETCH(bool, phone);
    QFETCH(int, buttonHeight);
    QFETCH(QSize, iconButton);
    // The platform is chosen before the theme is built and before any button is made, so both see
    // the same one. Set later, it could leave desktop sizes in a theme meant for a phone.
    if (phone)
        setTargetPlatformForTesting(TargetPlatform::Android);
    AppTheme::build().apply(*qApp);

    QWidget window;
    auto* row = new QHBoxLayout(&window);
    QPushButton* buttons[] = {makeFilledButton(QStringLiteral("Scan")),
                              makeOutlinedButton(QStringLiteral("Choose folder")),
                              makeTextButton(QStringLiteral("Deselect all"))};
    // With an alignment the layout gives each button the height it asks for. Without one, the
    // buttons could be stretched to the row, and the checks would measure the window and not the
    // button.
    for (QPushButton* button : buttons)
        row->addWidget(button, 0, Qt::AlignTop);
    QToolButton* icon = makeIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh"));
    row->addWidget(icon, 0, Qt::AlignTop);
    showAt(window, 700, 200);
    for (QPushButton* button : buttons) {
        QVERIFY2(button->height() >= buttonHeight, qPrintable(button->text()));
        // Not taller than needed either: the minimum is the height.
        QCOMPARE(button->sizeHint().height(), buttonHeight);
    }
    // Icon buttons have an exact size, not just a minimum. Only the area to press grows on a
    // phone, from 36 to 44; the icon in it stays at 19 on both platforms.
    QCOMPARE(icon->size(), iconButton);
    QCOMPARE(icon->iconSize(), QSize(19, 19));
    QCOMPARE(icon->accessibleName(), QStringLiteral("Refresh"));
}

void ComponentsTest::navigationLabelsSelectedBrightAndBold()
{
    const AppTheme theme = AppTheme::build();
    const TextStyleSpec selected = theme.navigationLabelStyle(true);
    const TextStyleSpec other = theme.navigationLabelStyle(false);
    QCOMPARE(selected.pixelSize, 11.0);
    QCOMPARE(selected.weight, 600);
    QCOMPARE(other.weight, 400);
    QCOMPARE(theme.navigationLabelColor(true), QColor(0xFFF1F3F7));
    QCOMPARE(theme.navigationLabelColor(false), QColor(0xFFA0A9B9));
    // The weights above are plain numbers in the style. This compares the fonts made from them, so
    // the difference must survive the conversion to a QFont.
    QVERIFY(selected.font().weight() > other.font().weight());
}

void ComponentsTest::appliedThemeIsDarkWithThemedButtons()
{
    AppTheme::build().apply(*qApp);
    QCOMPARE(qApp->palette().color(QPalette::Window), QColor(0xFF101216));
    QCOMPARE(qApp->palette().color(QPalette::WindowText), QColor(0xFFF1F3F7));
    QCOMPARE(qApp->palette().color(QPalette::Highlight), QColor(0xFFB6ADFF));

    QWidget window;
    auto* row = new QHBoxLayout(&window);
    QPushButton* filled = makeFilledButton(QStringLiteral("Scan"));
    QPushButton* outlined = makeOutlinedButton(QStringLiteral("Choose"));
    row->addWidget(filled);
    row->addWidget(outlined);
    showAt(window, 400, 100);
    // Sample away from the rounded corners and the label.
    const QImage shot = window.grab().toImage();
    // Converts a point inside a widget to the window's coordinates and reads that pixel of the
    // grab. Widget coordinates are used directly as image coordinates, which holds at a device
    // pixel ratio of 1.
    const auto at = [&shot](QWidget* w, int x, int y) {
        return QColor(shot.pixel(w->mapTo(w->window(), QPoint(x, y))));
    };
    QCOMPARE(at(filled, 8, filled->height() / 2), QColor(0xFFB6ADFF));
    // Row 0 at the middle of the button is its top border, well clear of the rounded corners. The
    // point tested next lies inside the border, where the page colour must be visible because the
    // button has no fill.
    QCOMPARE(at(outlined, outlined->width() / 2, 0), QColor(0xFF303640));
    QCOMPARE(at(outlined, 8, outlined->height() / 2), QColor(0xFF101216));  // page shows through
}

void ComponentsTest::checkBoxIndicatorStandsOutOnACard_data()
{
    // Colours on the card surface 0xFF171A20; a disabled box is onSurface
    // (0xFFF1F3F7) at 38% over it. `mark` invalid: no check mark expected.
    const QColor card(0xFF171A20);
    // Worked out for red: 23 + 0.38 x (241 - 23) = 105.8, which rounds to 106, or 0x6A. The other
    // channels follow the same sum, and the test allows a few steps of difference for rounding.
    const QColor disabled(0xFF6A6D72);
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("edge");
    QTest::addColumn<QColor>("inside");
    QTest::addColumn<QColor>("mark");
    QTest::newRow("unchecked") << false << true << QColor(0xFFA0A9B9) << card << QColor();
    QTest::newRow("checked") << true << true << QColor(0xFFB6ADFF) << QColor(0xFFB6ADFF) << QColor(0xFF211A46);
    QTest::newRow("unchecked disabled") << false << false << disabled << card << QColor();
    // A box that is both checked and disabled is filled with the dimmed colour, and its check mark
    // has the colour of the card.
    QTest::newRow("checked disabled") << true << false << disabled << disabled << card;
}

void ComponentsTest::checkBoxIndicatorStandsOutOnACard()
{
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(QColor, edge);
    QFETCH(QColor, inside);
    QFETCH(QColor, mark);
    AppTheme::build().apply(*qApp);

    QFrame card;
    setStyleKind(&card, StyleKind::Card);
    auto* row = new QHBoxLayout(&card);
    row->setContentsMargins(18, 14, 18, 14);
    auto* box = new QCheckBox(&card);
    box->setChecked(checked);
    box->setEnabled(enabled);
    row->addWidget(box, 0, Qt::AlignVCenter);
    showAt(card, 200, 80);

    // The style is asked where it draws the indicator, because that place depends on the style
    // sheet and on the box's size. Its corner is then mapped to the card, so at(0, 0) below is the
    // indicator's first pixel.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QCOMPARE(indicator.size(), QSize(18, 18));
    const QImage shot = card.grab().toImage();
    const QPoint origin = box->mapTo(&card, indicator.topLeft());
    const auto at = [&](int x, int y) { return QColor(shot.pixel(origin + QPoint(x, y))); };
    // Three steps per channel leave room for rounding when colours are blended, and are still far
    // less than the distance between the colours being told apart.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
               && std::abs(a.blue() - b.blue()) <= 3;
    };
    // The name is returned as a QByteArray, which lives until the end of the whole check. The
    // pointer from constData() therefore stays valid while QVERIFY2 uses it as its message.
    const auto describe = [](const QColor& c) { return c.name().toLatin1(); };

    // The 2 px border on the left and top edges, then a point inside clear of the check mark.
    QVERIFY2(near(at(1, 9), edge), describe(at(1, 9)).constData());
    QVERIFY2(near(at(9, 1), edge), describe(at(9, 1)).constData());
    QVERIFY2(near(at(9, 3), inside), describe(at(9, 3)).constData());
    // The indicator is 18 wide with a border of 2, so the inside covers 2 to 15 in both
    // directions. For an unchecked box each of those 14 x 14 pixels is compared, and the message
    // gives the position of the first one that differs.
    if (!mark.isValid()) {
        // Nothing is painted inside the border: the card shows through.
        for (int y = 2; y < 16; ++y)
            for (int x = 2; x < 16; ++x)
                QVERIFY2(near(at(x, y), inside), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        return;
    }
    // Only pixels close to the mark's full colour are counted, each adding 1. The smoothed edges
    // of the strokes fall outside the tolerance, so the limit is set low: 12 of the 324 pixels.
    int markPixels = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            markPixels += near(at(x, y), mark);
    QVERIFY2(markPixels >= 12, qPrintable(QString::number(markPixels)));
}

namespace {
// The contrast ratio known from WCAG: both colours are turned into relative luminance, and the
// lighter is divided by the darker. The order of the arguments does not matter. Equal colours give
// 1, and black against white gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve for one channel in the range 0 to 1, with a straight line for very
        // dark values and a power above that. The weights below only apply to channels made linear
        // this way.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
}  // namespace

void ComponentsTest::selectedChipStandsOutFromTheOthers()
{
    AppTheme::build().apply(*qApp);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    QPushButton* chips[] = {makeChip(QStringLiteral("30+ days")), makeChip(QStringLiteral("90+ days"))};
    for (QPushButton* chip : chips) {
        // This must come before setChecked(), which Qt ignores on a button that is not checkable.
        // Both chips are made checkable, so that they differ in nothing but the checked state.
        chip->setCheckable(true);
        row->addWidget(chip);
    }
    chips[0]->setChecked(true);
    showAt(window, 400, 100);
    const QImage shot = window.grab().toImage();
    // Inside the chip, away from its corners and its label.
    const auto fill = [&shot](QWidget* chip) {
        return QColor(shot.pixel(chip->mapTo(chip->window(), QPoint(4, chip->height() / 2))));
    };
    const double between = contrast(fill(chips[0]), fill(chips[1]));
    // The two fills themselves must differ by a ratio of 3, so that the chosen chip can be told
    // apart without reading its label or its border. The measured ratio is printed on failure.
    QVERIFY2(between >= 3.0, qPrintable(QString::number(between)));
}

void ComponentsTest::itemTextStaysPutOnHover_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("list") << QStringLiteral("list");
    QTest::newRow("tree") << QStringLiteral("tree");
}

// Hovering a row of a plain item view (a folder panel's list) draws its text
// where it was, at the same width.
void ComponentsTest::itemTextStaysPutOnHover()
{
    QFETCH(QString, view);
    AppTheme::build().apply(*qApp);
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("Documents")));
    std::unique_ptr<QAbstractItemView> items;
    if (view == QLatin1String("tree"))
        items = std::make_unique<QTreeView>();
    else
        items = std::make_unique<QListView>();
    items->setModel(&model);
    items->resize(300, 200);
    items->show();
    QVERIFY(QTest::qWaitForWindowExposed(items.get()));
    // Paints the row as the view does, and finds where its text starts.
    auto textStart = [&](bool hover) {
        // The item delegate is called directly with an option made by hand. Hovering is then just
        // a flag in the option, and neither a real mouse nor the view's own repainting plays a
        // part.
        QStyleOptionViewItem option;
        option.initFrom(items->viewport());
        // Only the size of the row is taken from the view. The rectangle is moved to the origin,
        // because the image holds nothing but this one row.
        option.rect = QRect(QPoint(0, 0), items->visualRect(model.index(0, 0)).size());
        option.widget = items.get();
        // Assigning the state drops whatever initFrom() read from the viewport. Otherwise a mouse
        // pointer that happens to rest over the window could mark the row as hovered in the run
        // that must not be.
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (hover)
            option.state |= QStyle::State_MouseOver;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(QColor(0xFF101216));
        QPainter painter(&image);
        items->itemDelegate()->paint(&painter, option, model.index(0, 0));
        painter.end();
        // Columns are searched from the left, so the first bright pixel found gives the left edge
        // of the text. The background 0xFF101216 has a lightness of 19, far below the limit of
        // 200. The result is -1 when no text was painted.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (QColor(image.pixel(x, y)).lightness() > 200)
                    return x;
        return -1;
    };
    const int still = textStart(false);
    // Without this check, two paintings with no text at all would both give -1 and count as equal.
    QVERIFY(still >= 0);
    QCOMPARE(textStart(true), still);
}

// A grid of picture tiles (the reference photo picker) draws each picture at
// the full icon size its cell was made for.
void ComponentsTest::iconTilesFillTheirCells()
{
    AppTheme::build().apply(*qApp);
    QStandardItemModel model;
    QPixmap picture(64, 64);
    picture.fill(Qt::white);
    model.appendRow(new QStandardItem(QIcon(picture), QString()));
    QListView grid;
    grid.setViewMode(QListView::IconMode);
    grid.setIconSize({64, 64});
    grid.setGridSize({72, 72});
    grid.setModel(&model);
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The picture's painted width, hovered or not.
    auto paintedWidth = [&](bool hover) {
        QStyleOptionViewItem option;
        option.initFrom(grid.viewport());
        option.rect = QRect(QPoint(0, 0), grid.visualRect(model.index(0, 0)).size());
        option.widget = &grid;
        // initFrom() fills in only what holds for any widget. The icon size, the picture's place
        // above the text and the alignment have to be set here, as the view would do for tiles.
        option.decorationSize = grid.iconSize();
        option.decorationPosition = QStyleOptionViewItem::Top;
        option.displayAlignment = Qt::AlignHCenter | Qt::AlignBottom;
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (hover)
            option.state |= QStyle::State_MouseOver;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        grid.itemDelegate()->paint(&painter, option, model.index(0, 0));
        painter.end();
        // The two ends start crossed over, so a picture that is not painted gives a negative width
        // and never 64: for an image 72 wide, -1 - 72 + 1 = -72. A picture covering columns 4 to
        // 67 gives 67 - 4 + 1 = 64.
        int left = image.width(), right = -1;
        // Only the middle row is searched, which is enough for a plain white square on black. The
        // high limit leaves out any hover tint that is darker than the picture.
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, image.height() / 2)).lightness() > 240) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        return right - left + 1;
    };
    QCOMPARE(paintedWidth(false), 64);
    QCOMPARE(paintedWidth(true), 64);
}

void ComponentsTest::informationSheetScrollsAndGotItCloses()
{
    QWidget window;
    showAt(window, 800, 500);
    auto* body = new QLabel;
    body->setWordWrap(true);
    body->setText(
        QStringList(60, QStringLiteral("Every removal is checked against the disk first.")).join(QLatin1Char('\n')));
    bool closed = false;
    InformationSheet* sheet =
        showInformationSheet(&window, QStringLiteral("How sizes are counted"), body, [&] { closed = true; });
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("How sizes are counted"));
    // The sheet may take at most nine tenths of the window's height, here 450 of 500. The 60 lines
    // of text need more than that, so the next check expects something left to scroll.
    QVERIFY(sheet->height() <= 500 * 9 / 10);
    QVERIFY(sheet->scrollArea()->verticalScrollBar()->maximum() > 0);
    QCOMPARE(sheet->gotItButton()->text(), QStringLiteral("Got it"));
    QVERIFY(sheet->gotItButton()->width() >= sheet->scrollArea()->viewport()->width() - 48 - 1);

    QPointer<InformationSheet> alive(sheet);
    QTest::mouseClick(sheet->gotItButton(), Qt::LeftButton);
    // The callback must have run by the time the click returns, as nothing is waited for here. The
    // sheet itself is deleted later, from the event loop, because the click still comes from a
    // button inside it.
    QVERIFY(closed);
    QTRY_VERIFY(alive.isNull());  // deleted once closed
}

void ComponentsTest::emptyPanelIconTakesThemeColourAtSize28()
{
    QWidget host;
    // The host's icon theme says 22, but the panel must resolve its icon to 28: the panel's own
    // size wins, while the colour comes from the theme above it. Nothing is shown in this test, so
    // both values must resolve before the first painting.
    setIconTheme(&host, IconTheme{22, QColor(0xFFD0D5DF), std::nullopt});
    auto* panel = new EmptyPanel(QStringLiteral("folder_outlined"), QStringLiteral("No folders yet"),
                                 QStringLiteral("Choose a folder to scan."), nullptr, &host);
    QCOMPARE(panel->iconView()->resolvedSize(), 28);
    QCOMPARE(panel->iconView()->resolvedColor(), QColor(0xFFD0D5DF));
    QCOMPARE(panel->titleLabel()->text(), QStringLiteral("No folders yet"));
    QCOMPARE(panel->objectName(), QStringLiteral("bnEmptyPanel"));
}

// One of each kind of control the user can press; the window owns it.
QAbstractButton* makeControl(const QString& kind, QWidget* window)
{
    const Destination destination{QStringLiteral("Build caches"), QStringLiteral("folder_outlined"),
                                  QStringLiteral("folder")};
    if (kind == QLatin1String("filled button"))
        return makeFilledButton(QStringLiteral("Scan"), window);
    if (kind == QLatin1String("icon button"))
        return makeIconButton(QStringLiteral("close"), QStringLiteral("Close"), window);
    if (kind == QLatin1String("chip"))
        return makeChip(QStringLiteral("Xcode"), QString(), window);
    if (kind == QLatin1String("check box"))
        return new QCheckBox(QStringLiteral("Select"), window);
    if (kind == QLatin1String("filter"))
        return new FilterControl(
            QStringLiteral("Sort"), 0, {{0, QStringLiteral("Largest")}}, [](const QVariant&) {}, window);
    if (kind == QLatin1String("navigation row"))
        return new NavigationRow(destination, window);
    // Any name without a branch above ends up here. A new kind of control therefore needs its own
    // branch as well as a row in the table, or the test would silently press a bottom navigation
    // item.
    return new BottomNavigationItem(destination, window);
}

void ComponentsTest::enterPressesTheFocusedControl_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind :
         {"filled button", "icon button", "chip", "check box", "filter", "navigation row", "bottom navigation item"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void ComponentsTest::enterPressesTheFocusedControl()
{
    QFETCH(QString, kind);
    // This runs once per row on the same application object. The exact counts below also show that
    // installing it repeatedly does not make one key press click twice.
    installEnterActivation(*qApp);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QAbstractButton* control = makeControl(kind, &window);
    column->addWidget(control);
    showAt(window, 300, 200);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    control->setFocus(Qt::TabFocusReason);
    QVERIFY(control->hasFocus());

    QSignalSpy clicked(control, &QAbstractButton::clicked);
    QTest::keyClick(control, Qt::Key_Return);
    // Return and the keypad's Enter are different key codes in Qt, so both are tried. Together
    // they must give exactly two clicks.
    QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicked.count(), 2);
    // Held down, the key presses once.
    QTest::keyPress(control, Qt::Key_Return);
    // The last argument marks the event as an automatic repeat, as the system sends while a key is
    // held. QTest::keyPress() offers no way to set that, so the event is built and sent by hand.
    // The first press brings the count to 3, and the repeat must leave it there.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(control, &repeat);
    QCOMPARE(clicked.count(), 3);
}

void ComponentsTest::tabShowsTheFocusRingAndAMousePressHidesIt()
{
    AppTheme::build().apply(*qApp);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    QPushButton* first = makeTextButton(QStringLiteral("Cancel"), &window);
    QPushButton* second = makeFilledButton(QStringLiteral("Move to Trash"), &window);
    column->addWidget(first);
    column->addWidget(second);
    showAt(window, 300, 200);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // A mouse click gives the button the focus as well, so this separates the two ideas: having
    // the focus is not enough, the ring depends on how the focus arrived.
    QTest::mouseClick(first, Qt::LeftButton);
    QVERIFY(first->hasFocus());
    QCOMPARE(FocusRing::ringedWidget(), nullptr);  // clicked, not tabbed

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(second->hasFocus());
    QCOMPARE(FocusRing::ringedWidget(), second);
    // A 2 px ring in primary along the edge, even on a primary button: a
    // line in the page colour runs inside it.
    const QImage shot = window.grab().toImage();
    // The button is a direct child of the window, so its geometry is already in the window's
    // coordinates. This is the middle of its left edge: columns 0 and 1 are the ring, and column 2
    // is the line in the page colour.
    const QPoint edge = second->geometry().topLeft() + QPoint(0, second->height() / 2);
    QCOMPARE(QColor(shot.pixel(edge + QPoint(1, 0))), AppTheme::colors().primary);
    QCOMPARE(QColor(shot.pixel(edge + QPoint(2, 0))), AppTheme::colors().pageBackground);

    // The window has only these two buttons in its focus order, so Tab on the second wraps round
    // to the first.
    QTest::keyClick(second, Qt::Key_Tab);
    QCOMPARE(FocusRing::ringedWidget(), first);
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(FocusRing::ringedWidget(), nullptr);
}

void ComponentsTest::informationSheetDimsThePageAndCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << QStringLiteral("escape");
    QTest::newRow("click on the scrim") << QStringLiteral("scrim");
    QTest::newRow("enter") << QStringLiteral("enter");
}

void ComponentsTest::informationSheetDimsThePageAndCloses()
{
    QFETCH(QString, how);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QPushButton* pageButton = makeOutlinedButton(QStringLiteral("Scan computer"), &window);
    column->addWidget(pageButton);
    column->addStretch(1);
    showAt(window, 800, 500);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy pagePressed(pageButton, &QPushButton::clicked);
    // The same point is used for two things: its colour is compared before and after dimming, and
    // it is where the scrim is clicked. It lies on the page's button, so a click that got through
    // would be counted.
    const QPoint spot = pageButton->geometry().center();
    const QColor before = window.grab().toImage().pixelColor(spot);

    int closed = 0;
    // The sheet is opened from a button deep in the page, yet the scrim must cover the whole
    // window, as checked below. The page and its button are therefore both behind it.
    InformationSheet* sheet = showInformationSheet(pageButton, QStringLiteral("Build caches"),
                                                   new QLabel(QStringLiteral("Short.")), [&] { ++closed; });
    settle();
    QPointer<Scrim> scrim = sheet->scrim();
    QVERIFY(scrim && scrim->isVisible());
    QCOMPARE(scrim->geometry(), window.rect());
    // The page shows through the theme's scrim colour (black) at 32%.
    const QColor dimmed = window.grab().toImage().pixelColor(spot);
    QCOMPARE(Scrim::color().rgb(), AppTheme::colors().scrim.rgb());
    // Black at 32% leaves 68% of the page's brightness, so a red value of 200 becomes 136. Two
    // steps of difference are allowed for rounding.
    QVERIFY2(std::abs(dimmed.red() - qRound(before.red() * (1 - Scrim::kOpacity))) <= 2,
             qPrintable(before.name() + QLatin1Char(' ') + dimmed.name()));

    QPointer<InformationSheet> alive(sheet);
    // Each way of closing starts from a different widget. Escape goes to whatever has the focus,
    // the click goes to the scrim, which starts at the window's corner and so shares its
    // coordinates, and Return goes to the scroll area, so the sheet must react even when the key
    // does not reach its button.
    if (how == QLatin1String("escape"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (how == QLatin1String("scrim"))
        QTest::mouseClick(scrim, Qt::LeftButton, {}, spot);
    else
        QTest::keyClick(sheet->scrollArea(), Qt::Key_Return);
    QCOMPARE(closed, 1);
    QCOMPARE(pagePressed.count(), 0);  // the click did not reach the page
    QTRY_VERIFY(alive.isNull());
    // The scrim may be deleted or merely hidden once the sheet has closed. The QPointer makes both
    // cases readable, since it turns null on deletion.
    QTRY_VERIFY(!scrim || !scrim->isVisible());
}

void ComponentsTest::informationSheetKeepsFocusInside()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QPushButton* pageButton = makeOutlinedButton(QStringLiteral("Scan computer"), &window);
    column->addWidget(pageButton);
    showAt(window, 800, 500);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    InformationSheet* sheet =
        showInformationSheet(&window, QStringLiteral("Build caches"), new QLabel(QStringLiteral("Short.")));
    settle();
    QVERIFY(sheet->gotItButton()->hasFocus());

    // Goes forward and back in turn, twice. From the first or last control in the sheet, one of
    // these steps would lead to the page behind, so staying inside means the sheet keeps the focus
    // order to itself.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
    }
    // Code in the page can ask for the focus without any key being pressed. The sheet must take it
    // back at once, because the check follows without waiting for events.
    pageButton->setFocus(Qt::OtherFocusReason);  // the page behind reaches for focus
    QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(pageButton->hasFocus());  // focus goes back where it was
}

void ComponentsTest::informationSheetFitsTheSmallestWindow()
{
    QWidget window;
    showAt(window, 420, 560);
    auto* body = new QLabel(
        QStringList(40, QStringLiteral("Every removal is checked against the disk first.")).join(QLatin1Char(' ')));
    // The 40 sentences form a single line without breaks. Without word wrap the label would ask
    // for that whole line as its width, and the sheet could not fit into 420 pixels.
    body->setWordWrap(true);
    InformationSheet* sheet = showInformationSheet(&window, QStringLiteral("How sizes are counted"), body);
    settle();
    QVERIFY2(window.rect().contains(sheet->geometry()),
             qPrintable(QStringLiteral("%1x%2").arg(sheet->width()).arg(sheet->height())));
    QVERIFY(sheet->scrollArea()->verticalScrollBar()->maximum() > 0);  // the rest scrolls
    sheet->close();
}

// A snackbar stands above a marked bar (the phone's navigation) and lets a
// click reach what lies under it; without such a bar it keeps to the edge.
void ComponentsTest::snackbarStaysAboveMarkedBarsAndLetsClicksThrough()
{
    QWidget window;
    window.resize(360, 740);
    auto* page = new QPushButton(QStringLiteral("Under the message"));
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* bar = new QPushButton(QStringLiteral("Home"));
    bar->setFixedHeight(72);
    // The bar is marked before the message is shown, so the first placement already has to leave
    // it free.
    Snackbar::keepClear(bar);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(page, 1);
    column->addWidget(bar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Snackbar* shown = showSnackbar(page, QStringLiteral("2 removals confirmed."));
    // The window is 740 high and the bar 72, so the bar starts at 668 and the message must end 16
    // above it, at 652.
    QCOMPARE(shown->geometry().bottom() + 1, bar->y() - 16);
    const QPoint point = shown->geometry().center();
    // childAt() passes over widgets that are transparent to the mouse, so it names the widget a
    // real click would hit. The click below is sent straight to the page's button and could not
    // show this by itself.
    QCOMPARE(window.childAt(point), page);  // what a click there reaches
    QSignalSpy clicked(page, &QPushButton::clicked);
    QTest::mouseClick(page, Qt::LeftButton, {}, page->mapFrom(&window, point));
    QCOMPARE(clicked.count(), 1);

    // A hidden bar no longer reserves any room, even though it is still marked. After the resize
    // the message must end at 600 - 16 = 584, and the check waits because the new placement may
    // take some events to arrive.
    bar->hide();
    window.resize(360, 600);  // placed again at the new size, down to the window's edge
    QTRY_COMPARE(shown->geometry().bottom() + 1, window.height() - 16);
}

// Provides main() with a QApplication, which the widgets and the qApp calls above need. The class
// with Q_OBJECT is declared in a source file, so its generated moc code has to be included after
// it for the test to link.
QTEST_MAIN(ComponentsTest)
#include "tst_components.moc"
