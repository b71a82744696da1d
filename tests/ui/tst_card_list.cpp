// The selectable card list (CardRowModel, CardRowDelegate, CardListView):
// in-place updates, a view as tall as its rows inside a scrolling page (laid
// out over event loop turns when long), ticks and page keys by mouse and
// keyboard that go through the owner, and row pictures (CardPictures) that
// load only for rows in view, into a bounded cache.
#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <map>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/CardListView.h"
#include "app/core/widgets/CardPictures.h"
#include "app/core/widgets/CardRowDelegate.h"
#include "app/core/widgets/CardRowModel.h"

using namespace bn;

namespace {

// Builds a card whose texts follow from its key, so a test can predict them: key "a" gives the
// title "a · Flutter build" and the second line "app/a". Tests that need a picture set that field
// afterwards.
CardRow row(const QString& key, bool checked = false, bool checkable = true, const QString& error = QString())
{
    return CardRow{key,
                   QStringLiteral("folder_outlined"),
                   key + QStringLiteral(" · Flutter build"),
                   QStringList{QStringLiteral("900 B · 3 files"), QStringLiteral("app/") + key},
                   error,
                   checked,
                   checkable};
}

// Keys run from p0 to p(count - 1) and depend on nothing else, so two calls with one count give
// equal lists, and rows(4) is rows(3) plus p3. The setRows tests rely on this to tell "same keys"
// from "other keys".
std::vector<CardRow> rows(int count)
{
    std::vector<CardRow> out;
    for (int i = 0; i < count; ++i)
        out.push_back(row(QStringLiteral("p%1").arg(i)));
    return out;
}

// Handling one event can post others, such as a layout request that leads to a resize and then a
// paint, so a single pass would not be enough. The passes are bounded and wait for no timer;
// checks that may take longer use the QTRY macros instead.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A loader whose answers the test gives: it notes every key asked for.
struct FakeLoader {
    // Keeps the order of the requests and any duplicates, so a key loaded twice shows up as a
    // count of 2.
    QStringList asked;
    // Holds the loads still open: an entry appears when its key is asked for and goes when it is
    // answered, so the size is the number of loads running now.
    std::map<QString, Promise<QImage>> pending;

    // The returned function captures this, so the FakeLoader must stay in place and outlive the
    // CardPictures that calls it. The tests declare the fake first for that reason.
    CardPictures::Loader loader()
    {
        return [this](const QString& key) {
            asked << key;
            return pending[key].future();
        };
    }
    // The key must be pending, since at() throws otherwise. The promise is copied and its entry
    // erased before completing, so a load started by the completion meets a map without the old
    // entry. The key may refer into that very entry (answerAll passes begin()->first), so it must
    // not be read after the erase.
    void answer(const QString& key, const Result<QImage>& image)
    {
        const auto promise = pending.at(key);
        pending.erase(key);
        promise.complete(image);
    }
    // Answers every load until no new one starts (loads run a few at a time).
    void answerAll(const QImage& image)
    {
        // The limit on rounds ends the loop if each answer keeps leading to another load.
        for (int round = 0; round < 100 && !pending.empty(); ++round) {
            while (!pending.empty())
                answer(pending.begin()->first, image);
            // Lets the answers be delivered and waiting loads start, which fills pending again for
            // the next round.
            QApplication::processEvents();
        }
    }
};

// The image is neither square nor as small as the 48 and 64 pixel pictures used below, so a square
// result of exactly that size shows that CardPictures fitted it.
QImage filled(QColor color)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Records the viewport's paints.
struct PaintLog : QObject {
    // The union of all regions painted since the filter was installed; it is never cleared.
    QRegion painted;
    // The cast holds because the event type is checked first. Returning false passes the event on,
    // so the viewport still paints as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A page: a scroll area whose column holds a header and the list.
struct Page {
    QScrollArea area;
    CardRowModel model;
    // Has no parent here; adding it to the layout puts it under the column, which the scroll area
    // owns, so Page must not delete it.
    CardListView* view = new CardListView;
    // The row index and the wanted tick of each request, in the order they came.
    std::vector<std::pair<int, bool>> asked;

    explicit Page(int count)
    {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        auto* header = new QWidget;
        // Pushes the list down so that only part of the 500 pixel page is left for rows before
        // scrolling, and gives the page something to scroll past.
        header->setFixedHeight(300);
        layout->addWidget(header);
        layout->addWidget(view);
        // Takes the height left over when the list is shorter than the page.
        layout->addStretch();
        area.setWidget(column);
        area.setWidgetResizable(true);
        view->setCardModel(&model);
        model.setRows(rows(count));
        // The page notes the request but does not act on it, so the model's ticks stay as the test
        // set them. Repeated input on one row would therefore ask for the same tick again.
        QObject::connect(&model, &CardRowModel::toggleRequested, &model,
                         [this](int index, bool on) { asked.emplace_back(index, on); });
        area.resize(600, 500);
        area.show();
        // Gives the widgets their sizes before a test reads row positions.
        settle();
    }
};

}  // namespace

// Qt Test runs each private slot as a test of its own, except initTestCase, which runs once before
// them, and the _data slot, which feeds the test of the same name.
class CardListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::build().apply(*qApp); }

    // A changedRow of -1 means no dataChanged is expected. An empty role list is Qt's way to say
    // that any role may have changed, so it stands for changes that go beyond the tick.
    void setRowsUpdatesInPlaceOnlyForTheSameKeys_data()
    {
        QTest::addColumn<std::vector<CardRow>>("next");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("changedRow");
        QTest::addColumn<int>("lastChangedRow");
        QTest::addColumn<QList<int>>("roles");
        auto ticked = rows(3);
        ticked[1].checked = true;
        auto failed = rows(3);
        failed[2].error = QStringLiteral("Could not move this folder.");
        auto busy = rows(3);
        busy[0].checkable = false;
        auto allBusy = rows(3);
        for (auto& row : allBusy)
            row.checkable = false;
        // Row 1 gets a tick and row 2 an outcome, so one signal must span rows 1 to 2, and it can
        // no longer be limited to the tick's role.
        auto tickAndOutcome = ticked;
        tickAndOutcome[2].error = failed[2].error;
        // The same three keys in another order still count as another list and need a reset.
        auto reordered = rows(3);
        std::swap(reordered[0], reordered[1]);
        QTest::newRow("tick") << ticked << false << 1 << 1 << QList<int>{Qt::CheckStateRole};
        QTest::newRow("not checkable now") << busy << false << 0 << 0 << QList<int>{Qt::CheckStateRole};
        QTest::newRow("none checkable now") << allBusy << false << 0 << 2 << QList<int>{Qt::CheckStateRole};
        QTest::newRow("outcome") << failed << false << 2 << 2 << QList<int>{};
        QTest::newRow("tick and outcome") << tickAndOutcome << false << 1 << 2 << QList<int>{};
        QTest::newRow("same rows") << rows(3) << false << -1 << -1 << QList<int>{};
        QTest::newRow("other order") << reordered << true << -1 << -1 << QList<int>{};
        QTest::newRow("one more") << rows(4) << true << -1 << -1 << QList<int>{};
    }
    void setRowsUpdatesInPlaceOnlyForTheSameKeys()
    {
        QFETCH(std::vector<CardRow>, next);
        QFETCH(bool, reset);
        QFETCH(int, changedRow);
        QFETCH(int, lastChangedRow);
        QFETCH(QList<int>, roles);
        CardRowModel model;
        model.setRows(rows(3));
        // The spies start after the first setRows, so its own reset is not counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setRows(next);
        QCOMPARE(resets.size(), reset ? 1 : 0);
        QCOMPARE(changes.size(), changedRow < 0 ? 0 : 1);
        // Without a signal there is no changes[0] to read.
        if (changedRow >= 0) {
            QCOMPARE(changes[0][0].toModelIndex().row(), changedRow);
            QCOMPARE(changes[0][1].toModelIndex().row(), lastChangedRow);
            QCOMPARE(changes[0][2].value<QList<int>>(), roles);
        }
        QVERIFY(model.rows() == next);
        // The lookup by key must match the new list on both paths: p2 is found at 2 after an
        // update in place, and p3 at 3 after the reset to four rows.
        QCOMPARE(model.indexOf(next.back().key), int(next.size()) - 1);
    }

    // Ticks alone: one signal over the changed span, texts kept, nothing
    // when nothing changed.
    void setTicksChangesOnlyTheTicks()
    {
        CardRowModel model;
        model.setRows(rows(4));
        // One pair of checked and checkable for each row, in row order.
        std::vector<std::pair<bool, bool>> ticks;
        for (const CardRow& r : model.rows())
            ticks.emplace_back(r.checked, r.checkable);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setTicks(ticks);
        QCOMPARE(changes.size(), 0);

        auto expected = model.rows();
        // Row 1 goes from (false, true) to (true, true) and row 2 from (false, true) to (false,
        // false). Each changes a different half of its pair, and both must end up in the single
        // signal over rows 1 to 2.
        ticks[1] = {!ticks[1].first, ticks[1].second};
        ticks[2] = {ticks[2].first, !ticks[2].second};
        std::tie(expected[1].checked, expected[1].checkable) = ticks[1];
        std::tie(expected[2].checked, expected[2].checkable) = ticks[2];
        model.setTicks(ticks);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].toModelIndex().row(), 1);
        QCOMPARE(changes[0][1].toModelIndex().row(), 2);
        QCOMPARE(changes[0][2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});
        QVERIFY(model.rows() == expected);
    }

    void rowsAnswerAccessibilityAndTickQuestions()
    {
        CardRowModel model;
        model.setRows(
            {row(QStringLiteral("a"), true), row(QStringLiteral("b"), false, false, QStringLiteral("Kept."))});
        const QModelIndex a = model.index(0);
        const QModelIndex b = model.index(1);
        QCOMPARE(a.data(Qt::AccessibleTextRole).toString(), QStringLiteral("a · Flutter build"));
        // The description joins the detail lines and the error with ". ", so a screen reader also
        // hears the outcome.
        QCOMPARE(b.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("900 B · 3 files. app/b. Kept."));
        QCOMPARE(a.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QVERIFY(a.flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!(b.flags() & Qt::ItemIsUserCheckable));

        // The model asks and waits for the owner's answer.
        QSignalSpy asked(&model, &CardRowModel::toggleRequested);
        // True means that the request was taken, not that the tick changed: the row still reads
        // Checked below. A row that is not checkable returns false and sends no signal.
        QVERIFY(model.setData(a, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].toInt(), 0);
        QCOMPARE(asked[0][1].toBool(), false);
        QCOMPARE(a.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QVERIFY(!model.setData(b, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(asked.size(), 1);
    }

    void viewIsAsTallAsItsRowsAndGrowsWithAnOutcome()
    {
        Page page(30);
        CardListView* view = page.view;
        const QRect last = view->rowRect(29);
        // QRect::bottom() is the last pixel inside the rectangle, so one more gives the height.
        QCOMPARE(view->height(), last.bottom() + 1);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);  // the page scrolls, not the list
        QVERIFY(page.area.verticalScrollBar()->maximum() > 0);
        const int before = view->height();

        auto next = rows(30);
        next[3].error = QStringLiteral("This folder changed since the scan. Scan again before removing it.");
        page.model.setRows(next);
        // Lays out at once, so the new height can be read without turning the event loop.
        view->layoutNow();
        QVERIFY(view->height() > before);
        QVERIFY(view->rowRect(3).height() > view->rowRect(2).height());

        // A narrower page wraps the texts into more lines.
        const int wide = view->rowRect(3).height();
        page.area.resize(260, 500);
        settle();
        QVERIFY(view->rowRect(3).height() > wide);

        // An empty list must give up all its height and leave no blank strip in the page.
        page.model.setRows({});
        view->layoutNow();
        QCOMPARE(view->height(), 0);
    }

    void clickAnywhereOnACheckableCardAsksForTheOtherTick()
    {
        Page page(3);
        auto next = rows(3);
        next[1].checked = true;
        next[2].checkable = false;
        page.model.setRows(next);
        CardListView* view = page.view;
        auto click = [&](int index, QPoint at) {
            const QRect rect = view->rowRect(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.topLeft() + at);
        };
        click(0, QPoint(40, 20));  // the title, not the tick
        // The helper adds the row's top left again, so the tick's centre is passed relative to the
        // row.
        click(1, view->cardDelegate()->checkRect(view->rowRect(1)).center() - view->rowRect(1).topLeft());
        click(2, QPoint(40, 20));  // cannot change now
        // A row's rectangle includes the space below its card, so a point just above its bottom
        // lies in the row but on no card.
        const QRect gap = view->rowRect(0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, gap.bottom() - 2));  // between two cards
        // Row 0 was unticked and asks for true, row 1 was ticked and asks for false; the fixed row
        // and the gap add nothing.
        QCOMPARE(page.asked, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}}));
    }

    void keysMoveBetweenRowsAndTickTheCurrentOne()
    {
        Page page(40);
        CardListView* view = page.view;
        view->setCurrentIndex(page.model.index(0));
        QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(page.asked, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, true}}));

        // The current row far down the list comes into the page's view.
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), 39);
        // The page scrolls to the current row over event loop turns, so its position is read only
        // afterwards.
        settle();
        const QRect last = view->rowRect(39);
        const QPoint top = view->viewport()->mapTo(page.area.viewport(), last.topLeft());
        QVERIFY(top.y() >= 0);
        QVERIFY(top.y() + last.height() <= page.area.viewport()->height());
    }

    void pageKeysMoveByOneScreenOfThePage()
    {
        Page page(40);
        CardListView* view = page.view;
        view->setCurrentIndex(page.model.index(0));
        const int screen = page.area.viewport()->height();
        QTest::keyClick(view, Qt::Key_PageDown);
        const int down = view->currentIndex().row();
        QVERIFY(down > 0 && down < 39);  // not the list's own height
        const int moved = view->rowRect(down).center().y() - view->rowRect(0).center().y();
        // The move lands on a whole row, so it may miss one screen by up to half a row, plus a
        // pixel for rounding. With rows of 100 and a screen of 480, say, it would land 500 further
        // down, 20 off and within the allowed 51.
        QVERIFY(qAbs(moved - screen) <= view->rowRect(down).height() / 2 + 1);
        settle();
        const QPoint top = view->viewport()->mapTo(page.area.viewport(), view->rowRect(down).topLeft());
        QVERIFY(top.y() >= 0 && top.y() + view->rowRect(down).height() <= screen);

        QTest::keyClick(view, Qt::Key_PageUp);
        QCOMPARE(view->currentIndex().row(), 0);
        // At the last row there is nothing further to move to, so Page Down must stay there.
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(view->currentIndex().row(), 39);
    }

    void picturesLoadOnlyForRowsInViewAndOnce()
    {
        // Starts empty so that the loader is in place before any row names a picture.
        Page page(0);
        FakeLoader fake;
        CardPictures pictures(64, fake.loader());
        page.view->setPictures(&pictures);
        auto many = rows(300);
        for (std::size_t i = 0; i < many.size(); ++i)
            many[i].picture = QStringLiteral("pic%1").arg(i);
        page.model.setRows(many);
        QTRY_VERIFY(page.view->laidOut());
        // Rows ask for their pictures when they are painted, and a window gets paint events only
        // once it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        // Computes the expected keys from geometry alone: each row is mapped into the page's
        // viewport, and a row that is only partly visible counts too.
        auto inView = [&] {
            QStringList keys;
            const QRect shown = page.area.viewport()->rect();
            for (int i = 0; i < 300; ++i) {
                const QRect row = page.view->rowRect(i);
                if (QRect(page.view->viewport()->mapTo(page.area.viewport(), row.topLeft()), row.size())
                        .intersects(shown))
                    keys << QStringLiteral("pic%1").arg(i);
            }
            return keys;
        };
        // The order in which loads start is not part of the check. Sorting keeps duplicates, so
        // equal lists mean both that no other row was asked for and that none was asked for twice.
        auto sorted = [](QStringList keys) {
            keys.sort();
            return keys;
        };
        QTRY_VERIFY(!fake.asked.isEmpty());
        fake.answerAll(filled(Qt::red));
        QCOMPARE(sorted(fake.asked), sorted(inView()));
        // Painted again, loaded rows ask nothing more.
        page.view->viewport()->repaint();
        settle();
        QCOMPARE(sorted(fake.asked), sorted(inView()));

        // Scrolled to the end: the rows in view load, the rows passed over never do.
        fake.asked.clear();
        page.area.verticalScrollBar()->setValue(page.area.verticalScrollBar()->maximum());
        settle();
        fake.answerAll(filled(Qt::red));
        QVERIFY(fake.asked.contains(QStringLiteral("pic299")));
        QVERIFY(!fake.asked.contains(QStringLiteral("pic150")));
        QCOMPARE(sorted(fake.asked), sorted(inView()));
        // The pictures are declared after the page and so are destroyed before it; the view must
        // let go of them first.
        page.view->setPictures(nullptr);
    }

    void aLoadedPictureRepaintsItsRowAndAFailedOneKeepsThePlaceholder()
    {
        Page page(0);
        FakeLoader fake;
        CardPictures pictures(64, fake.loader());
        page.view->setPictures(&pictures);
        auto three = rows(3);
        three[0].picture = QStringLiteral("red");
        three[1].picture = QStringLiteral("broken");
        three[2].picture = QStringLiteral("missing");
        page.model.setRows(three);
        page.area.verticalScrollBar()->setValue(300);  // past the header
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        QTRY_COMPARE(fake.pending.size(), std::size_t(3));
        CardListView* view = page.view;
        // As tall with or without a picture, and taller than a picture.
        QCOMPARE(view->rowRect(0).height(), view->rowRect(1).height());
        // The slot has the same 64 pixels that were given to CardPictures.
        QVERIFY(view->cardDelegate()->pictureRect(view->rowRect(0)).height() == 64);
        // The slot's edge, beside the placeholder's icon.
        auto edge = [&](int row) {
            const QRect slot = view->cardDelegate()->pictureRect(view->rowRect(row));
            // Grabbing paints the viewport too, so each call is also another chance for a row to
            // ask for its picture.
            return view->viewport()->grab().toImage().pixelColor(QPoint(slot.left() + 4, slot.center().y()));
        };
        // Read while all three loads are still open, so this is the look of a row without a
        // picture.
        const QColor placeholder = edge(0);
        QVERIFY(placeholder != QColor(Qt::red));

        // Installed after the first grab and checked before the next one, so the log holds
        // repaints that followed the answers and none made by edge().
        PaintLog log;
        view->viewport()->installEventFilter(&log);
        // One load succeeds, one fails and one gives a null image; the last two must look the same
        // to the user.
        fake.answer(QStringLiteral("red"), filled(Qt::red));
        fake.answer(QStringLiteral("broken"), Error::io(QStringLiteral("no thumbnail")));
        fake.answer(QStringLiteral("missing"), QImage());  // no bytes, or bytes that do not decode
        settle();
        QVERIFY(log.painted.contains(view->rowRect(0).center()));
        QCOMPARE(edge(0), QColor(Qt::red));
        QCOMPARE(edge(1), placeholder);
        QCOMPARE(edge(2), placeholder);
        // A failure is remembered: painting again does not ask again.
        QCOMPARE(fake.asked.size(), 3);
        QVERIFY(pictures.isKept(QStringLiteral("broken")));
        view->setPictures(nullptr);
    }

    void aClickOnAPictureActivatesItsRowInsteadOfTicking()
    {
        Page page(0);
        FakeLoader fake;
        CardPictures pictures(64, fake.loader());
        page.view->setPictures(&pictures);
        auto two = rows(2);
        two[0].picture = QStringLiteral("a");
        page.model.setRows(two);
        CardListView* view = page.view;
        QSignalSpy activated(view, &CardListView::pictureActivated);
        const QPoint picture0 = view->cardDelegate()->pictureRect(view->rowRect(0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, picture0);
        // The load of "a" has not been answered, so the slot reacts to a click even before its
        // picture is there.
        QCOMPARE(activated.size(), 1);
        // A double click (press, release, double click, release) activates once.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, picture0);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, picture0);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, picture0);
        // The first click gave one activation and the whole double click adds one, not two.
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated[0][0].toInt(), 0);
        QVERIFY(page.asked.empty());
        // A row without a picture ticks from its slot like from anywhere else.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->cardDelegate()->pictureRect(view->rowRect(1)).center());
        // Only the row without a picture asks for a tick, and the activations stay at 2.
        QCOMPARE(page.asked, (std::vector<std::pair<int, bool>>{{1, true}}));
        QCOMPARE(activated.size(), 2);
        view->setPictures(nullptr);
    }

    void picturesKeepABoundedCacheOfTheMostRecentlyShown()
    {
        FakeLoader fake;
        CardPictures pictures(48, fake.loader());
        // Room for two pictures, so the third one has to push one out.
        pictures.setCapacity(2);
        for (const char* key : {"a", "b"})
            pictures.picture(QString::fromLatin1(key));
        QTRY_COMPARE(fake.pending.size(), std::size_t(2));
        fake.answerAll(filled(Qt::blue));
        // Reading a picture counts as showing it. After a and b are loaded, this read makes b the
        // oldest, so loading c drops b and keeps a.
        QVERIFY(!pictures.picture(QStringLiteral("a")).isNull());  // a is now the more recent
        pictures.picture(QStringLiteral("c"));
        QTRY_COMPARE(fake.pending.size(), std::size_t(1));
        fake.answerAll(filled(Qt::blue));
        QVERIFY(pictures.isKept(QStringLiteral("a")));
        QVERIFY(!pictures.isKept(QStringLiteral("b")));
        const QPixmap c = pictures.picture(QStringLiteral("c"));
        // The size is compared in device-independent pixels, so it holds at other screen scales
        // too.
        QCOMPARE(c.deviceIndependentSize().toSize(), QSize(48, 48));
        // The evicted one loads again when shown again.
        QVERIFY(pictures.picture(QStringLiteral("b")).isNull());
        // Once for the first load and once after it was dropped.
        QTRY_COMPARE(fake.asked.count(QStringLiteral("b")), 2);
    }

    void longListsAreLaidOutOverTurnsToTheirFullHeight()
    {
        Page page(0);
        CardListView* view = page.view;
        page.model.setRows(rows(1500));
        // The event loop lays out the rows in batches; the view grows with them.
        QTRY_VERIFY(view->laidOut());
        QCOMPARE(view->height(), view->rowRect(1499).bottom() + 1);

        // Asked for a row, the view lays out the rest at once.
        auto next = rows(1500);
        next[1400].error = QStringLiteral("This folder changed since the scan. Scan again before removing it.");
        // The next list has the same keys as the one shown and would only update it in place.
        // Going through a single row forces a reset, so the layout starts over.
        page.model.setRows(rows(1));
        page.model.setRows(next);
        // No event loop turn has passed since setRows, so the batches cannot have finished yet.
        QVERIFY(!view->laidOut());
        // A position far down depends on the heights of the rows above it, so asking for it
        // completes the layout before returning.
        const QRect late = view->rowRect(1400);
        QVERIFY(view->laidOut());
        QVERIFY(late.height() > view->rowRect(1399).height());
        QCOMPARE(view->height(), view->rowRect(1499).bottom() + 1);
    }
};

// Creates the application object before the tests run, which initTestCase needs for the theme. The
// moc file is included below because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(CardListTest)
#include "tst_card_list.moc"
