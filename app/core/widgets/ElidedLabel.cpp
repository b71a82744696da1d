/*
 * Keeps the whole text in full_ and hands QLabel only the part that fits, cut again whenever the
 * text, width or font changes.
 */
#include "app/core/widgets/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace bn {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    full_ = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

// Measured from full_, not from the cut text, so a label once narrowed still asks for its full
// width.
QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(full_), fontMetrics().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, qMax(0, contentsRect().width()));
    // Setting the text can trigger another layout pass, so an equal text is skipped.
    if (shown != text())
        setText(shown);
}

}  // namespace bn
