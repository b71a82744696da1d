/*
 * Builds a modal sheet and runs its life from open to close. With a parent it is a child of that
 * parent's window, over a scrim, and has to guard focus and shortcuts itself; without one it is a
 * frameless application-modal dialog and Qt does the guarding. The button, Escape and a click on
 * the scrim all go through close(), so closeEvent is the one place that hides the scrim, gives
 * focus back and emits finished.
 */
#include "app/core/widgets/InformationSheet.h"

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/DialogBounds.h"
#include "app/core/widgets/Scrim.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace bn {

InformationSheet::InformationSheet(const QString& title, QWidget* body, QWidget* parent)
    : QWidget(parent ? parent->window() : nullptr)
{
    setObjectName(QStringLiteral("bnInformationSheet"));
    setWindowTitle(title);
    setAccessibleName(title);
    if (isWindow()) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setWindowModality(Qt::ApplicationModal);
    }
    // An explicit hide keeps a child sheet from appearing along with its window before open() is
    // called.
    hide();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* sheet = new QFrame(this);
    sheet->setObjectName(QStringLiteral("bnSheet"));
    setStyleKind(sheet, StyleKind::Sheet);
    outer->addWidget(sheet);

    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 12, 0, 0);
    sheetLayout->setSpacing(0);
    auto* handle = new QFrame(sheet);
    handle->setObjectName(QStringLiteral("bnSheetHandle"));
    setStyleKind(handle, StyleKind::SheetHandle);
    handle->setFixedSize(32, 4);
    sheetLayout->addWidget(handle, 0, Qt::AlignHCenter);
    sheetLayout->addSpacing(12);

    scroll_ = new QScrollArea(sheet);
    scroll_->setObjectName(QStringLiteral("bnSheetScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sheetLayout->addWidget(scroll_, 1);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // No safe-area inset on a desktop window: 24 at the bottom.
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(0);
    title_ = new QLabel(title, content);
    title_->setObjectName(QStringLiteral("bnSheetTitle"));
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::HeadlineMedium, AppTheme::colors().onSurface);
    column->addWidget(title_);
    column->addSpacing(16);
    // Adding the body to this layout makes it a child of the content, so it is destroyed with the
    // sheet.
    if (body)
        column->addWidget(body);
    column->addSpacing(24);
    gotIt_ = makeFilledButton(QStringLiteral("Got it"), content);
    gotIt_->setObjectName(QStringLiteral("bnGotItButton"));
    gotIt_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    gotIt_->setDefault(true);
    connect(gotIt_, &QPushButton::clicked, this, &QWidget::close);
    column->addWidget(gotIt_);
    column->addStretch(1);
    scroll_->setWidget(content);
}

InformationSheet::~InformationSheet()
{
    // No focus watching while the widget parts go.
    disconnect(qApp, nullptr, this, nullptr);
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // The scrim is built on the page rather than on the sheet, so it has to be deleted here. If
    // the page has already destroyed it, the QPointer is null and the delete does nothing.
    delete scrim_;
}

void InformationSheet::open()
{
    if (!isWindow()) {
        QWidget* page = window();
        // Must be read before the sheet takes focus below, or there would be nothing of the page
        // to return to.
        focusBefore_ = page->focusWidget();
        if (!scrim_) {
            scrim_ = new Scrim(page);
            connect(scrim_, &Scrim::clicked, this, &QWidget::close);
            page->installEventFilter(this);
            connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocusInside(now); });
        }
        // The scrim is raised before the sheet, so the sheet ends up on top of it.
        scrim_->show();
        scrim_->raise();
    }
    show();
    raise();
    if (isWindow())
        activateWindow();
    gotIt_->setFocus(Qt::OtherFocusReason);
}

bool InformationSheet::event(QEvent* event)
{
    // The page's shortcuts do not act behind the sheet: the keys come here.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool InformationSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A child sheet does not follow its window's size by itself, so each resize places it again. A
    // hidden sheet can wait, since showEvent places it too.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        placeInWindow();
    return QWidget::eventFilter(watched, event);
}

void InformationSheet::showEvent(QShowEvent* event)
{
    placeInWindow();
    QWidget::showEvent(event);
}

void InformationSheet::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (finished_)
        return;
    // Set before focus is returned: the sheet is still visible during its close event, and
    // keepFocusInside would otherwise pull the focus straight back. It also keeps a second close
    // from emitting finished again.
    finished_ = true;
    if (scrim_)
        scrim_->hide();
    if (focusBefore_ && focusBefore_->isVisible())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    Q_EMIT finished();
}

void InformationSheet::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        gotIt_->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Qt passes Tab up from a child to its parents, so presses in the sheet's controls arrive here.
// The focus chain runs through the whole window, so the loop skips page widgets and stops with
// false after a full circle, as when "Got it" is the sole tab stop.
bool InformationSheet::focusNextPrevChild(bool next)
{
    if (isWindow())
        return QWidget::focusNextPrevChild(next);
    // Tab goes round our own controls only; the page behind is out of reach.
    QWidget* from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from))
        from = gotIt_;
    for (QWidget* w = from;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == from)
            return false;
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void InformationSheet::keepFocusInside(QWidget* now)
{
    // A null widget means that nothing in the application has focus, and another window, such as a
    // popup, may keep it. Neither is pulled back.
    if (finished_ || !isVisible() || !now || now->window() != window())
        return;
    if (isAncestorOf(now)) {
        focusInside_ = now;
        return;
    }
    // Something behind the sheet took focus: give it back to the sheet.
    QWidget* target = focusInside_ ? focusInside_.data() : gotIt_;
    // This emits focusChanged again, but that call finds a widget inside the sheet, records it and
    // returns, so it does not loop.
    target->setFocus(Qt::OtherFocusReason);
}

void InformationSheet::placeInWindow()
{
    // As wide as the window up to 640, as tall as the content up to 90% of
    // the window, at the window's bottom edge.
    QRect area;
    if (!isWindow())
        area = parentWidget()->rect();
    else if (QScreen* screen = this->screen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const QSize room = sheetRoom(area.size());
    QWidget* content = scroll_->widget();
    // The 28 is what lies above the scroll area: 12 of top margin, 4 of handle and 12 of spacing.
    // Wrapped text grows as the sheet narrows, so the height is asked for at the final width.
    const int contentHeight =
        (content->hasHeightForWidth() ? content->heightForWidth(room.width()) : content->sizeHint().height()) + 28;
    const int height = std::min(contentHeight, room.height());
    setGeometry(area.x() + (area.width() - room.width()) / 2, area.y() + area.height() - height, room.width(), height);
}

InformationSheet* showInformationSheet(QWidget* context, const QString& title, QWidget* body,
                                       std::function<void()> onClosed)
{
    auto* sheet = new InformationSheet(title, body, context);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Connected before open() so that no close can be missed. The returned pointer is good only
    // until the sheet closes.
    if (onClosed)
        QObject::connect(sheet, &InformationSheet::finished, sheet, [onClosed = std::move(onClosed)] { onClosed(); });
    sheet->open();
    return sheet;
}

}  // namespace bn
