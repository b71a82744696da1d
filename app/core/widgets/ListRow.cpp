/*
 * Builds a clickable row of icon, texts and trailing widget, and paints only the hover or focus
 * highlight itself; the child widgets draw the rest. Text changes go through setTitle and
 * setSubtitle, which also keep the accessible name and description in step. elideTexts swaps both
 * labels for eliding ones, and the setters work with either kind. Mouse and keyboard end in the
 * same clicked signal.
 */
#include "app/core/widgets/ListRow.h"

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace bn {

ListRow::ListRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bnListRow"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    const ComponentMetrics metrics = AppTheme::current().metrics();
    const ColorScheme& c = AppTheme::colors();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(metrics.listTilePadding.width(), metrics.listTilePadding.height(),
                            metrics.listTilePadding.width(), metrics.listTilePadding.height());
    row->setSpacing(16);
    if (!icon.isEmpty()) {
        icon_ = new AppIcon(icon, std::nullopt, c.icon, QString(), this);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(this);
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::TitleMedium, c.onSurface);
    subtitle_ = new QLabel(this);
    subtitle_->setWordWrap(true);
    applyTextStyle(subtitle_, TextStyle::BodySmall, c.onSurfaceVariant);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    // The setters run last because they need both labels; they also hide an empty subtitle.
    setTitle(title);
    setSubtitle(subtitle);
}

namespace {

void setShownText(QLabel* label, const QString& text)
{
    // QLabel::setText is not virtual, so the eliding label has to be found by its type to receive
    // the full text.
    if (auto* elided = qobject_cast<ElidedLabel*>(label))
        elided->setFullText(text);
    else
        label->setText(text);
}

// An ElidedLabel in the place and look of `label`, which goes.
ElidedLabel* elidedInstead(QLabel* label)
{
    auto* elided = new ElidedLabel(label->text(), label->parentWidget());
    elided->setElideMode(Qt::ElideMiddle);
    elided->setFont(label->font());
    elided->setPalette(label->palette());
    // isHidden is asked rather than isVisible, because a label in a row not yet shown is not
    // visible either and would then stay hidden for good.
    elided->setVisible(!label->isHidden());
    // replaceWidget also searches nested layouts, which is needed as the labels sit in the inner
    // column. It returns the old layout item for the caller to delete and leaves the label itself
    // alive, hence the second delete.
    if (QLayout* layout = label->parentWidget()->layout())
        delete layout->replaceWidget(label, elided);
    delete label;
    return elided;
}

}  // namespace

void ListRow::elideTexts()
{
    // The swap happens once. It destroys the old labels, so pointers taken earlier from
    // titleLabel() or subtitleLabel() are no longer valid.
    if (qobject_cast<ElidedLabel*>(title_))
        return;
    title_ = elidedInstead(title_);
    subtitle_ = elidedInstead(subtitle_);
}

void ListRow::setTitle(const QString& title)
{
    setShownText(title_, title);
    setAccessibleName(title);
}

void ListRow::setSubtitle(const QString& subtitle)
{
    setShownText(subtitle_, subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
    setAccessibleDescription(subtitle);
}

void ListRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the row and released outside does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

void ListRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ListRow::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !hasFocus())
        return;
    QPainter painter(this);
    // Focus wins over hover when both apply, giving 0.10 rather than 0.08.
    const QColor highlight = withOpacity(AppTheme::colors().onSurface, hasFocus() ? 0.10 : 0.08);
    if (highlightRadius_ <= 0) {
        painter.fillRect(rect(), highlight);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlight);
    painter.drawRoundedRect(QRectF(rect()), highlightRadius_, highlightRadius_);
}

void ListRow::setHighlightRadius(int radius)
{
    highlightRadius_ = radius;
    update();
}

}  // namespace bn
