#include "app/core/widgets/InformationSheet.h"

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Buttons.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace bn {

InformationSheet::InformationSheet(const QString& title, QWidget* body, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("bnInformationSheet"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    setSizeGripEnabled(false);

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
    if (body)
        column->addWidget(body);
    column->addSpacing(24);
    gotIt_ = makeFilledButton(QStringLiteral("Got it"), content);
    gotIt_->setObjectName(QStringLiteral("bnGotItButton"));
    gotIt_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    gotIt_->setDefault(true);
    connect(gotIt_, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(gotIt_);
    column->addStretch(1);
    scroll_->setWidget(content);
}

void InformationSheet::showEvent(QShowEvent* event)
{
    placeInWindow();
    QDialog::showEvent(event);
}

void InformationSheet::placeInWindow()
{
    // As wide as the window up to 640, as tall as the content up to 90% of
    // the window, at the window's bottom edge.
    QRect area;
    if (QWidget* owner = parentWidget())
        area = owner->window()->geometry();
    else if (QScreen* screen = this->screen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const int width = std::min(area.width(), 640);
    QWidget* content = scroll_->widget();
    const int contentHeight =
        (content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height()) + 28;
    const int height = std::min(contentHeight, area.height() * 9 / 10);
    resize(width, height);
    move(area.x() + (area.width() - width) / 2, area.y() + area.height() - height);
}

InformationSheet* showInformationSheet(QWidget* context, const QString& title, QWidget* body, std::function<void()> onClosed)
{
    auto* sheet = new InformationSheet(title, body, context);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(context ? Qt::WindowModal : Qt::ApplicationModal);
    if (onClosed)
        QObject::connect(sheet, &QDialog::finished, sheet, [onClosed = std::move(onClosed)](int) { onClosed(); });
    sheet->open();
    return sheet;
}

}  // namespace bn
