// Dialogs over the window: each fits the smallest window the host allows, its
// text never runs under its buttons, and Enter on no button in particular
// never removes anything.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/DialogActions.h"
#include "app/features/build_caches/presentation/SavedFoldersSheet.h"
#include "app/features/cleanup/presentation/RemovalConfirmation.h"
#include "app/features/cleanup/presentation/RemovalText.h"
#include "app/features/desktop_shared/presentation/DesktopRemovalDialog.h"

using namespace bn;

namespace {

// The host window's minimum size.
constexpr QSize kSmallestWindow(420, 560);

// Builds one dialog with far more content than the smallest window can show at once, so that a
// layout which does not shrink or scroll is caught. A kind that matches neither name gets the
// saved folders sheet. The result is a child of the window; a caller may delete it earlier, while
// the window still lives.
QWidget* makeDialog(const QString& kind, QWidget* window)
{
    // Twelve copies of the sentence joined by spaces, long enough to wrap over many lines.
    const QString note =
        QStringList(12, QStringLiteral("Some of these folders belong to projects you opened this week."))
            .join(QLatin1Char(' '));
    if (kind == QLatin1String("removal choice"))
        return DesktopRemovalDialog::choice(true, 12'345'678'901, 12, note, QStringLiteral("folders"), window);
    if (kind == QLatin1String("permanent confirmation"))
        return DesktopRemovalDialog::confirmation(12'345'678'901, 12, QStringLiteral("folders"), window);
    std::vector<FolderGrant> locations;
    // Long paths strain the width and twelve rows strain the height. Even numbers are marked
    // available and odd ones not, so both kinds of row are laid out.
    for (int i = 0; i < 12; ++i)
        locations.push_back({"g" + std::to_string(i), "/home/ada/code/a-project-with-a-long-name-" + std::to_string(i),
                             "projects", i % 2 == 0});
    // These four do nothing when called: the sheet is measured here, and its buttons are not
    // pressed.
    SavedFoldersActions actions;
    actions.chooseHomeFolder = [] {};
    actions.addProjectFolder = [] {};
    actions.addFolder = [] {};
    actions.addApplicationsFolder = [] {};
    return new SavedFoldersSheet(locations, actions, window);
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::build().apply(*qApp); }

    void fitsTheSmallestWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("removal choice") << QStringLiteral("removal choice");
        QTest::newRow("permanent confirmation") << QStringLiteral("permanent confirmation");
        QTest::newRow("saved folders") << QStringLiteral("saved folders");
    }

    void fitsTheSmallestWindow()
    {
        QFETCH(QString, kind);
        QWidget window;
        window.resize(kSmallestWindow);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* dialog = makeDialog(kind, &window);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Leaves time for layout and placement that are still queued after the dialog is exposed.
        QTest::qWait(20);

        // Both rectangles are in screen coordinates: the dialog is a window of its own, so its
        // frameGeometry() is not relative to the parent. With the window's content at (100, 100),
        // the area covers x 100 to 519 and y 100 to 659, and a frame that reaches x 520 fails.
        const QRect area(window.mapToGlobal(QPoint()), window.size());
        QVERIFY2(area.contains(dialog->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6")
                                                                        .arg(dialog->frameGeometry().x())
                                                                        .arg(dialog->frameGeometry().y())
                                                                        .arg(dialog->width())
                                                                        .arg(dialog->height())
                                                                        .arg(area.x())
                                                                        .arg(area.y())));
        // Every button is whole and inside the dialog.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(dialog) || qobject_cast<QScrollArea*>(button->parentWidget()->parentWidget()))
                continue;
            // mapTo() adds up the offsets of the widgets in between, so a button nested in a row
            // or panel is compared in the dialog's own coordinates.
            const QRect inDialog(button->mapTo(dialog, QPoint()), button->size());
            QVERIFY2(dialog->rect().contains(inDialog), qPrintable(button->text()));
            // Below its minimum hint a button would cut off its label, even though it lies inside
            // the dialog.
            QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->text()));
        }

        // The window grows: the dialog may grow with it, and still fits.
        window.resize(1200, 800);
        QTest::qWait(20);
        // The window's rectangle is worked out anew, because area still holds the old size.
        QVERIFY(QRect(window.mapToGlobal(QPoint()), window.size()).contains(dialog->frameGeometry()));
        // Deleting the child takes it off the window's list, so the window does not delete it
        // again when it goes out of scope.
        delete dialog;
    }

    void removalButtonsStackWhenNarrowAndLineUpWhenWide()
    {
        QWidget narrow;
        narrow.resize(kSmallestWindow);
        narrow.show();
        // The same arguments as for the wide window below, so the window's size is what makes the
        // difference between the two layouts.
        auto* small = DesktopRemovalDialog::choice(true, 1000, 2, QString(), QStringLiteral("folders"), &narrow);
        small->show();
        QVERIFY(QTest::qWaitForWindowExposed(small));
        QTRY_VERIFY(small->findChild<DialogActions*>()->isStacked());

        QWidget wide;
        wide.resize(1200, 800);
        wide.show();
        auto* large = DesktopRemovalDialog::choice(true, 1000, 2, QString(), QStringLiteral("folders"), &wide);
        large->show();
        QVERIFY(QTest::qWaitForWindowExposed(large));
        // A fixed wait, since a retried check for "not stacked" could pass at once, before the
        // layout had made its choice.
        QTest::qWait(20);
        QVERIFY(!large->findChild<DialogActions*>()->isStacked());
        const auto* cancel = large->button(QStringLiteral("removal-cancel"));
        const auto* trash = large->button(QStringLiteral("removal-trash"));
        // Equal y means one row; the next check puts Cancel to the left of the trash button.
        QCOMPARE(cancel->y(), trash->y());
        QVERIFY(cancel->x() < trash->x());
    }

    // A phone-sized window: the text wraps to many lines, and none of it may
    // sit under the buttons.
    void removalTextEndsAboveTheButtonsInAPhoneWindow()
    {
        QWidget window;
        window.resize(412, 892);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MediaItem photo;
        photo.uri = QStringLiteral("content://media/1");
        photo.size = 2'400'000;
        const MediaItems selected{photo};
        auto* dialog = new RemovalDialog(removalTitle(1), removalText(selected, {selected}, std::nullopt), &window);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(50);

        auto* body = dialog->findChild<QScrollArea*>();
        // Text area and buttons may have different parents, so both are mapped to the dialog
        // before they are compared.
        const QRect shown(body->mapTo(dialog, QPoint()), body->size());
        // Starts at the dialog's bottom and keeps the smaller y, so it finds the upper button
        // whether the two are stacked or side by side. Buttons at 300 and 350 in a dialog 400 high
        // give 300.
        int buttonsTop = dialog->height();
        for (const QPushButton* button : {dialog->cancelButton(), dialog->deleteButton()})
            buttonsTop = std::min(buttonsTop, button->mapTo(dialog, QPoint()).y());
        // QRect::bottom() is the last row inside the rectangle, so text ending at 299 above
        // buttons starting at 300 passes, and 300 does not.
        QVERIFY2(
            shown.bottom() < buttonsTop,
            qPrintable(QStringLiteral("text ends at %1, buttons start at %2").arg(shown.bottom()).arg(buttonsTop)));
        // The whole text shows, or the rest of it scrolls into view.
        const int textHeight = dialog->textLabel()->heightForWidth(body->viewport()->width());
        // The height is taken for the text wrapped at the viewport's width. If it is greater than
        // the viewport, the scroll bar must have some range, or the last lines could not be
        // reached.
        QVERIFY2(textHeight <= body->viewport()->height() || body->verticalScrollBar()->maximum() > 0,
                 qPrintable(QStringLiteral("text %1 high in %2").arg(textHeight).arg(body->viewport()->height())));
        delete dialog;
    }

    void enterOnNoButtonCancelsARemoval_data()
    {
        QTest::addColumn<bool>("confirmation");
        QTest::newRow("choice") << false;
        QTest::newRow("permanent confirmation") << true;
    }

    void enterOnNoButtonCancelsARemoval()
    {
        QFETCH(bool, confirmation);
        QWidget window;
        window.resize(900, 700);
        window.show();
        DesktopRemovalDialog* dialog =
            confirmation ? DesktopRemovalDialog::confirmation(1000, 2, QStringLiteral("folders"), &window)
                         : DesktopRemovalDialog::choice(true, 1000, 2, QString(), QStringLiteral("folders"), &window);
        QVERIFY(!dialog->button(QStringLiteral("removal-permanent"))->isDefault());
        // The confirmation may have no trash button, so the lookup can give null.
        if (QPushButton* trash = dialog->button(QStringLiteral("removal-trash")))
            QVERIFY(!trash->isDefault());
        // Attached before open(), so that no finished signal is missed.
        QSignalSpy finished(dialog, &QDialog::finished);
        // open() returns at once, where exec() would block and the test could not send its key.
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Focus goes to the dialog itself because a focused button could take Enter for itself.
        // The key then reaches the dialog's own handling, where QDialog would click a default
        // button if there were one.
        dialog->setFocus();
        QTest::keyClick(dialog, Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        // The signal's argument is the result code, so this tells a cancel apart from a close with
        // some other answer.
        QCOMPARE(finished.at(0).at(0).toInt(), int(DesktopRemovalDialog::Cancelled));
        delete dialog;
    }
};

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
