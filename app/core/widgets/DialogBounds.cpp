#include "app/core/widgets/DialogBounds.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace bn {
namespace {

// Lives as a child of the dialog and watches the window under it.
class WindowFit : public QObject {
public:
    WindowFit(QWidget* dialog, QWidget* window)
        : QObject(dialog),
          dialog_(dialog),
          window_(window),
          wantedMin_(dialog->minimumSize()),
          wantedMax_(dialog->maximumSize())
    {
        window->installEventFilter(this);
        dialog->installEventFilter(this);
        apply(false);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool windowResized = watched == window_ && event->type() == QEvent::Resize;
        const bool dialogShown = watched == dialog_ && event->type() == QEvent::Show;
        if (windowResized || dialogShown)
            apply(windowResized);
        // Content that grew after the dialog was placed (wrapped text, stacked
        // buttons) must not push it over the window's edge.
        else if (watched == dialog_ && event->type() == QEvent::Resize && !fitsWindow())
            apply(true);
        else if (watched == dialog_ && event->type() == QEvent::LayoutRequest)
            growToContent();
        return false;
    }

private:
    // `recentre`: the window changed size under an open dialog, or the
    // dialog outgrew its place (when it opens, QDialog centres it itself).
    void apply(bool recentre)
    {
        if (!dialog_ || !window_)
            return;
        const QSize room = dialogRoom(window_->size());
        dialog_->setMaximumSize(wantedMax_.boundedTo(room));
        dialog_->setMinimumSize(wantedMin_.boundedTo(room));
        if (!dialog_->isVisible())
            return;
        // A window that became smaller takes the dialog down with it.
        dialog_->resize(dialog_->size().boundedTo(dialog_->maximumSize()));
        if (recentre && dialog_->isWindow()) {
            const QRect frame = window_->frameGeometry();
            const QPoint centre = window_->mapToGlobal(window_->rect().center());
            QRect placed(QPoint(), dialog_->frameGeometry().size());
            placed.moveCenter(centre);
            if (placed.top() < frame.top())
                placed.moveTop(frame.top());
            dialog_->move(placed.topLeft());
        }
    }

    // A window whose layout trades height for width (wrapped text) gets no
    // minimum height from it, so content that needs more height once the
    // dialog is open (text fitted to its real width, buttons stacked) would be
    // squeezed into the old height and overlap. The dialog grows instead, up
    // to its maximum; beyond that the text scrolls.
    void growToContent()
    {
        QLayout* layout = dialog_ ? dialog_->layout() : nullptr;
        if (!layout || !dialog_->isVisible())
            return;
        const int width = dialog_->width();
        const int needed =
            layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalMinimumSize().height();
        const int height = std::min(needed, dialog_->maximumHeight());
        if (height > dialog_->height())
            dialog_->resize(width, height);
    }

    bool fitsWindow() const
    {
        if (!dialog_ || !window_ || !dialog_->isWindow() || !dialog_->isVisible())
            return true;
        return QRect(window_->mapToGlobal(QPoint()), window_->size()).contains(dialog_->frameGeometry());
    }

    QPointer<QWidget> dialog_;
    QPointer<QWidget> window_;
    QSize wantedMin_;
    QSize wantedMax_;
};

}  // namespace

QSize dialogRoom(const QSize& window)
{
    return {std::max(0, window.width() - kDialogWindowMargins.left() - kDialogWindowMargins.right()),
            std::max(0, window.height() - kDialogWindowMargins.top() - kDialogWindowMargins.bottom())};
}

QSize sheetRoom(const QSize& window) { return {std::min(window.width(), kSheetMaxWidth), window.height() * 9 / 10}; }

void keepDialogInWindow(QWidget* dialog)
{
    if (!dialog || !dialog->parentWidget())
        return;
    new WindowFit(dialog, dialog->parentWidget()->window());
}

}  // namespace bn
