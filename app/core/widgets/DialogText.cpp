/*
 * Shows a dialog's text in a scroll area that sets its own minimum height from the wrapped text,
 * again on each show and resize, since the width decides the number of lines.
 */
#include "app/core/widgets/DialogText.h"

#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <algorithm>

#include "app/core/theme/AppTheme.h"

namespace bn {

DialogText::DialogText(const QString& text, QWidget* parent) : QScrollArea(parent)
{
    label_ = new QLabel(text);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    applyTextStyle(label_, TextStyle::BodyMedium, AppTheme::colors().onSurfaceVariant);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(label_);
}

void DialogText::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fit();
}

void DialogText::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    fit();
}

void DialogText::fit()
{
    const QWidget* dialog = window();
    const int width = std::max(200, viewport()->width());
    // What the rest of the dialog needs: a layout minimum of 200 with 120 of it ours leaves 80, so
    // a dialog capped at 400 has room for 320.
    const int others = dialog->layout() ? dialog->layout()->minimumSize().height() - minimumHeight() : 0;
    const int room = std::max(kMinHeight, dialog->maximumHeight() - others);
    const int height = std::min({label_->heightForWidth(width), kMaxHeight, room});
    // A new minimum makes the dialog lay out again, so an unchanged one is not set.
    if (minimumHeight() != height)
        setMinimumHeight(height);
}

}  // namespace bn
