// Photo screens with names of 80 characters, at phone widths: every row's
// tick and button stays inside the window (or is reached by scrolling), the
// photo review never widens its window, names are cut in the middle so their
// ends stay apart, and copies of one name show their folders. Also the
// confirmation before one tap protects every ticked item.
#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app/core/platform/PlatformProvider.h"
#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardRowDelegate.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/ElidedLabel.h"
#include "app/core/widgets/FittedText.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageContent.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/cleanup/presentation/CategoryScreen.h"
#include "app/features/cleanup/presentation/ProtectConfirmation.h"
#include "app/features/cleanup/presentation/SwipeReviewScreen.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/ScanActivityPreview.h"
#include "app/features/photo_scan/presentation/library/ProtectedScreen.h"
#include "app/services/HostChannels.h"
#include "app/services/LocalDataController.h"
#include "app/services/LocalDataProviders.h"
#include "engine/BinaryMessenger.h"
#include "tools/phonesim/src/PhotoFixture.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

using namespace bn;

namespace {

// `start`, padded with letters to 80 characters before `end`.
QString longName(const QString& start, const QString& end)
{
    // Each padding letter depends only on its position, so names with the same start run alike up
    // to their endings. A start of 35 characters gets 'j' first, as 35 % 26 = 9, and with ".png"
    // is padded to 76 before the ending makes 80. A start and end that already reach 80 together
    // are joined without padding.
    QString name = start;
    while (name.size() + end.size() < 80)
        name += QChar(char16_t(u'a' + name.size() % 26));
    return name + end;
}

// This name and the next share their first 72 characters and differ only in the last 8, as a file
// and its numbered copy do. Any shortening that drops the end would make the two look the same.
const QString kShotA = longName(QStringLiteral("Screenshot_20261101-120000_com.chat"), QStringLiteral(".png"));
const QString kShotA1 = longName(QStringLiteral("Screenshot_20261101-120000_com.chat"), QStringLiteral(" (1).png"));
const QString kShotB = longName(QStringLiteral("Screenshot_20261102-093000_com.mail"), QStringLiteral(".png"));

// Members are destroyed in reverse order: first the container, then the host, then the messenger
// they share, and the folder with the photos last. Keep the order when adding members, as the
// later ones use the earlier ones.
struct Phone {
    QTemporaryDir dir;
    std::shared_ptr<engine::BinaryMessenger> messenger = engine::createMessenger();
    std::unique_ptr<phonesim::SimulatedPhoneHost> host;
    std::unique_ptr<ProviderContainer> container;

    // The files have to be written before start(), which runs the scan. Different seeds give
    // different pictures, so photos made this way are not meant as copies of one another. A
    // QVERIFY that fails in a helper marks the test as failed but returns only from the helper.
    void photo(const QString& relative, quint32 seed)
    {
        QVERIFY(phonesim::writePhoto(dir.path() + u'/' + relative, phonesim::patternPhoto(seed, {90, 80})));
    }
    void copy(const QString& from, const QString& to)
    {
        // The copy gets a fixed time, so it does not depend on when the test runs.
        QVERIFY(phonesim::copyPhoto(dir.path() + u'/' + from, dir.path() + u'/' + to,
                                    QDateTime::fromSecsSinceEpoch(1'600'000'000)));
    }
    void screenshots()
    {
        photo(kShotA, 1);
        photo(kShotA1, 2);
        photo(kShotB, 3);
    }
    bool start()
    {
        // The host shares its messenger with the container, which is how the app's calls reach the
        // simulated phone. The platform override makes the screens behave as on a phone although
        // the test runs on a desktop.
        host = std::make_unique<phonesim::SimulatedPhoneHost>(messenger,
                                                              phonesim::PhoneHostOptions{.mediaDir = dir.path()});
        container = std::make_unique<ProviderContainer>(
            std::vector<Override>{binaryMessengerProvider.overrideWithValue(messenger),
                                  targetPlatformProvider.overrideWithValue(TargetPlatform::Android)});
        const Future<void> scan = container->notifier(scanControllerProvider)->start();
        // Waits at most 1000 times 10 ms, about ten seconds, and keeps the event loop running
        // meanwhile, which the scan needs to get on. A scan that hangs or ends without a result
        // gives false, so the caller's QVERIFY fails instead of the test standing still.
        for (int i = 0; i < 1000 && !scan.isReady(); ++i)
            QTest::qWait(10);
        return scan.isReady() && container->read(scanControllerProvider)->result;
    }
    // Waits, up to the same limit, for work that a screen has started by itself, such as the check
    // for duplicates. It gives false if the controller is still busy at the end.
    bool settle()
    {
        for (int i = 0; i < 1000 && container->read(scanControllerProvider)->isBusy(); ++i)
            QTest::qWait(10);
        return !container->read(scanControllerProvider)->isBusy();
    }
    // May be called only after start() has returned true, as it reads the result without checking
    // that there is one.
    QStringList uris() const
    {
        QStringList out;
        for (const MediaItem& item : container->read(scanControllerProvider)->result->items())
            out << item.uri;
        return out;
    }
};

// A phone-sized window as the simulator makes it: the app's widgets in the
// central widget of a main window, the container on the page stack.
struct PhoneWindow {
    PhoneWindow(ProviderContainer& container, QWidget* page, QSize size)
    {
        auto* root = new QWidget;
        window.setCentralWidget(root);
        stack = new PageStack(page);
        auto* layout = new QVBoxLayout(root);
        // Without margins the page gets the full width of the window, so a width of 360 in a test
        // really is 360 for the page.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        container.attachTo(stack);
        window.resize(size);
        window.show();
    }
    // Whether `widget` lies inside the window, left to right and top to bottom.
    bool holds(const QWidget* widget) const
    {
        // Both rectangles are in the window's coordinates. A button 40 wide placed at x = 380 ends
        // at 420, which is outside a window of 412, so the answer is false. mapTo() needs the
        // widget to be a descendant of this window.
        const QRect shown(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        return window.rect().contains(shown);
    }
    QMainWindow window;
    // Belongs to the window through its layout, so there is no destructor that deletes it.
    PageStack* stack;
};

}  // namespace

class PhoneLongNamesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a text, the width in pixels, the largest number of lines allowed and whether
    // an ellipsis is expected. The line count is a limit: "a.png" may use two lines but needs one.
    void fittedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("short, one line") << QStringLiteral("a.png") << 200 << 2 << false;
        // Spaces give places to break the line, so a text that fits in two lines when wrapped must
        // come back whole, without an ellipsis.
        QTest::newRow("spaces wrap into two lines")
            << QStringLiteral("holiday photo from the lake.png") << 150 << 2 << false;
        QTest::newRow("80 characters in two lines") << kShotA << 200 << 2 << true;
        QTest::newRow("80 characters in one line") << kShotA1 << 200 << 1 << true;
        QTest::newRow("80 characters, room enough") << kShotB << 2000 << 1 << false;
    }
    void fittedText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, lines);
        QFETCH(bool, shortened);
        const QFont font = QApplication::font();
        const QFontMetrics metrics(font);
        const QString fitted = fitText(text, font, width, lines);
        // The fitted text carries its own line breaks, so each piece is measured by itself, with
        // the same font that was passed to fitText().
        const QStringList shown = fitted.split(u'\n');
        QVERIFY(shown.size() <= lines);
        for (const QString& line : shown)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        QCOMPARE(fitted.contains(QChar(0x2026)), shortened);
        // The start and the end stay, so "… .png" and "… (1).png" differ.
        QVERIFY(QString(fitted).remove(u'\n').startsWith(text.left(4)));
        // Line breaks are taken out first, as one may fall inside the part compared. Eight
        // characters are just the length of " (1).png"; of "a.png" all five are compared.
        QVERIFY(QString(fitted).remove(u'\n').endsWith(text.right(std::min<qsizetype>(8, text.size()))));
    }
    void fittedCopiesStayApart()
    {
        const QFont font = QApplication::font();
        // Both names agree in their first 72 characters, so they come out different only if the
        // shortening keeps the end of each.
        QVERIFY(fitText(kShotA, font, 180, 2) != fitText(kShotA1, font, 180, 2));
    }

    // Each row's tick lies inside the list, and the list inside the window,
    // at a phone's widths and wider; the page never asks for more width.
    void categoryRowsFitTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("360") << 360;
        QTest::newRow("412") << 412;
        QTest::newRow("640") << 640;
    }
    void categoryRowsFitTheWindow()
    {
        QFETCH(int, width);
        Phone phone;
        phone.screenshots();
        QVERIFY(phone.start());
        auto* screen = new CategoryScreen(*phone.container, CleanupCategory::Screenshots);
        PhoneWindow w(*phone.container, screen, {width, 800});
        CardListView* list = screen->list();
        QCOMPARE(screen->rows()->rowCount(), 3);
        // The row rectangles are read only after the list has been laid out; before that they
        // would not describe what is on the screen.
        QTRY_VERIFY(list->laidOut());
        QCOMPARE(w.window.width(), width);
        // The window's width alone is not enough: a page whose minimum width is larger would push
        // the window wider on a later layout, so the minimum is checked as well.
        QVERIFY(w.window.minimumSizeHint().width() <= width);
        QVERIFY(w.holds(list->viewport()));
        for (int row = 0; row < 3; ++row) {
            const QRect rect = list->rowRect(row);
            // QRect::right() is the last pixel column inside the rectangle, so a row that fills a
            // viewport 360 wide ends at 359. That is why the comparison is "less than" and not "at
            // most".
            QVERIFY(rect.right() < list->viewport()->width());
            const QRect tick = list->cardDelegate()->checkRect(rect);
            QVERIFY(list->viewport()->rect().contains(tick));
            // Two lines of name at most: no taller than a row of a short name wrapped in two.
            QVERIFY(rect.height() < 200);
        }
        // The tick, reached by a click, ticks.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->cardDelegate()->checkRect(list->rowRect(0)).center());
        // The tick is painted by the delegate and is no widget, so the click goes to the list's
        // viewport at the place the delegate reports. One selected item shows that the painted
        // place and the clickable place agree.
        QCOMPARE(screen->selection().size(), 1);
    }

    // Rows are announced by what they do; headings draw no tick; copies of
    // one name show their folders.
    void rowNamesHeadingsAndFolders()
    {
        Phone phone;
        phone.photo(QStringLiteral("DCIM/Camera/") + kShotA, 1);
        // The same file under the same name in a second folder makes an exact copy, so only the
        // folder can tell the two rows apart.
        phone.copy(QStringLiteral("DCIM/Camera/") + kShotA, QStringLiteral("Download/") + kShotA);
        QVERIFY(phone.start());
        QVERIFY(phone.container->read(scanControllerProvider)->result->items().size() == 2);
        auto* screen = new CategoryScreen(*phone.container, CleanupCategory::Duplicates);
        PhoneWindow w(*phone.container, screen, {412, 800});
        QTRY_COMPARE(screen->rows()->rowCount(), 3);  // the check ran: a heading and two copies
        // The rows are complete, but the controller may still be at work. The references to rows
        // taken below point into the model, so it should have come to rest first.
        QVERIFY(phone.settle());
        const CardRow& heading = screen->rows()->row(0);
        // The two flags are separate: a heading draws no box, yet it can be clicked to tick the
        // items of its group.
        QVERIFY(!heading.showCheck);
        QVERIFY(heading.checkable);
        QCOMPARE(heading.accessibleName, QStringLiteral("Select extras in this group"));
        QStringList folders;
        for (int row = 1; row < 3; ++row) {
            const CardRow& item = screen->rows()->row(row);
            const QModelIndex index = screen->rows()->index(row);
            // The rows are painted, not built of widgets, so assistive tools get their texts from
            // these model roles. The full name is expected here, even though the painted title may
            // be cut.
            QCOMPARE(index.data(Qt::AccessibleTextRole).toString(),
                     QStringLiteral("Select %1 for deletion").arg(kShotA));
            QVERIFY(index.data(Qt::AccessibleDescriptionRole)
                        .toString()
                        .startsWith(QStringLiteral("Preview %1").arg(kShotA)));
            QCOMPARE(item.title, kShotA);
            // The folder is the second line below the title. value(1) gives an empty string if
            // that line is missing, so the comparison below fails with a readable difference
            // instead of an index error.
            folders << item.lines.value(1);
        }
        // The test does not fix which of the two copies is listed first, so the folders are sorted
        // before they are compared.
        folders.sort();
        QCOMPARE(folders, (QStringList{"DCIM/Camera", "Download"}));
        // The heading's click selects the group's extras.
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, screen->list()->rowRect(0).center());
        // Of the two copies one is kept, so the click on the heading selects 2 - 1 = 1 item.
        QCOMPARE(screen->selection().size(), 1);
    }

    // The Unprotect buttons stay inside a small window with long names, each
    // reached by scrolling the page.
    void protectedRowsKeepTheirButtons()
    {
        Phone phone;
        phone.screenshots();
        // With the three screenshots this makes nine rows. The seeds run from 10 to 15 and so stay
        // clear of 1 to 3 used for the screenshots.
        for (int i = 0; i < 6; ++i)
            phone.photo(longName(QStringLiteral("IMG_%1_").arg(i), QStringLiteral(".png")), quint32(10 + i));
        QVERIFY(phone.start());
        const QStringList all = phone.uris();
        phone.container->notifier(localDataProvider)->protect(all);
        auto* screen = new ProtectedScreen(*phone.container);
        PhoneWindow w(*phone.container, screen, {412, 560});
        QTRY_COMPARE(screen->rows().size(), std::size_t(all.size()));
        auto* page = screen->findChild<PageContent*>();
        for (int row = 0; row < all.size(); ++row) {
            QToolButton* button = screen->unprotectButton(row);
            QVERIFY(button);
            // Each button is brought into view first, because holds() also checks top and bottom.
            // Events are then processed so that the new scroll position has taken effect before
            // the button is measured.
            page->ensureWidgetVisible(button);
            QCoreApplication::processEvents();
            QVERIFY2(w.holds(button), qPrintable(QStringLiteral("row %1").arg(row)));
            const QLabel* title = screen->rows()[std::size_t(row)]->titleLabel();
            QVERIFY(title->text().contains(QChar(0x2026)));
            QVERIFY(w.holds(title));
        }
        QCOMPARE(w.window.width(), 412);
        QVERIFY(w.window.minimumSizeHint().width() <= 412);
        QToolButton* last = screen->unprotectButton(int(all.size()) - 1);
        // The visible title is cut, but its tooltip holds the full name, and the button's own
        // tooltip has to name the same item in full.
        QCOMPARE(last->toolTip(), QStringLiteral("Unprotect ") + screen->rows().back()->titleLabel()->toolTip());
        last->click();
        QTRY_COMPARE(screen->rows().size(), std::size_t(all.size() - 1));
    }

    // The review of one photo at a time keeps the phone's width with any name.
    void swipeReviewKeepsTheWindowWidth()
    {
        Phone phone;
        // One long and one short name: the loop below measures the window with each of them,
        // whichever is shown first.
        phone.photo(longName(QStringLiteral("IMG_20261101_"), QStringLiteral(".jpg")), 1);
        phone.photo(QStringLiteral("b.png"), 2);
        QVERIFY(phone.start());
        auto* review = new SwipeReviewScreen(*phone.container);
        PhoneWindow w(*phone.container, review, {412, 892});
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(w.window.width(), 412);
            QVERIFY(w.window.minimumSizeHint().width() <= 412);
            QVERIFY(w.holds(review->deleteButton()));
            QVERIFY(w.holds(review->keepButton()));
            QVERIFY(w.holds(review->nameLabel()));
            review->keepButton()->click();
            // Gives the page time to move on to the next photo, or after the second one to the end
            // of the review, before anything is measured again.
            QTest::qWait(300);
        }
        QVERIFY(w.holds(review->reviewButton()));
    }

    // "Comparing <name>" under the scan's progress: two lines at most, never wider than its panel.
    void comparingLineFits()
    {
        ScanActivityPreview preview;
        preview.resize(364, 300);
        MediaItem item;
        item.uri = QStringLiteral("sim:x");
        item.name = kShotA1;
        item.mime = QStringLiteral("image/png");
        // The state is made by hand, so the line can be checked without a phone or a scan. It is
        // set before the panel is shown, at a width of 364, and the minimum width must not ask for
        // more.
        ScanState state;
        state.status = ScanStatus::Scanning;
        state.recent = {item};
        state.current = item;
        preview.setState(state);
        preview.show();
        QVERIFY(preview.minimumSizeHint().width() <= 364);
        const QString text = preview.currentLabel()->text();
        QVERIFY(text.split(u'\n').size() <= 2);
        // The line is shortened as a whole, so the word in front and the numbered ending must both
        // survive; the middle of the name gives way. The full name stays reachable in the tooltip.
        QVERIFY(text.startsWith(QStringLiteral("Comparing ")));
        QVERIFY(text.contains(QChar(0x2026)));
        QVERIFY(text.endsWith(QStringLiteral(" (1).png")));
        QCOMPARE(preview.currentLabel()->toolTip(), QStringLiteral("Comparing ") + kShotA1);
    }

    // One tap on the shield asks before it protects every ticked item.
    void protectingTheSelectionAsksFirst()
    {
        Phone phone;
        phone.screenshots();
        QVERIFY(phone.start());
        auto* screen = new CategoryScreen(*phone.container, CleanupCategory::Screenshots);
        PhoneWindow w(*phone.container, screen, {412, 800});
        screen->selectButton()->click();
        QCOMPARE(screen->selection().size(), 3);
        // Cancelling comes first, and the second round then expects "Protect 3 items?" again. This
        // shows that cancelling protects nothing and also leaves the selection as it was.
        for (const bool accept : {false, true}) {
            screen->protectButton()->click();
            ProtectDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = w.window.findChild<ProtectDialog*>()) && dialog->isVisible());
            QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Protect 3 items?"));
            (accept ? dialog->protectButton() : dialog->cancelButton())->click();
            // The old dialog has to be gone before the next round, or findChild() could return it
            // in place of the new one.
            QTRY_VERIFY(!w.window.findChild<ProtectDialog*>());
            QCOMPARE(phone.container->read(localDataProvider)->protectedIds.size(), accept ? 3 : 0);
        }
        // Accepting, unlike cancelling, clears the selection, so the items just protected are no
        // longer ticked.
        QVERIFY(screen->selection().isEmpty());
        QCOMPARE(protectTitle(1), QStringLiteral("Protect 1 item?"));
    }
};

QTEST_MAIN(PhoneLongNamesTest)
#include "tst_phone_long_names.moc"
