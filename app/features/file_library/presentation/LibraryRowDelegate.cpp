/*
 * Draws the rows of a library list, headings as bare text and entries as cards with icon buttons
 * at the right, and handles their clicks and tooltips. The `look_` callback tells by row number
 * what a row is, and `actions` fixes the buttons and their order. Painting, clicks and tooltips
 * all place buttons through `actionRect`, so the clickable areas match the picture. Card drawing
 * and events outside the buttons go to `CardRowDelegate`.
 */
#include "app/features/file_library/presentation/LibraryRowDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "app/core/platform/Platform.h"
#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/CardRowModel.h"

namespace bn {

namespace {
constexpr int kCardMarginX = 18;  // the card's inner margin, as CardRowDelegate draws it
constexpr int kCardMarginY = 14;
constexpr int kLineSpacing = 2;

int lineHeight(TextStyle style)
{
    const QFontMetrics metrics(AppTheme::font(style));
    // The box is 65536 pixels each way, so the sample never wraps and the result is the height of
    // one line; its letters reach above and below the baseline.
    return metrics.boundingRect(QRect(0, 0, 1 << 16, 1 << 16), Qt::TextWordWrap, QStringLiteral("Xg")).height();
}
}  // namespace

LibraryRowDelegate::LibraryRowDelegate(bool keepButtons, LookFor look, QObject* parent)
    : CardRowDelegate(parent),
      keepButtons_(keepButtons),
      look_(std::move(look))
{
    // Reads `keepButtons_` through `actions`, so that member must be set first. Three buttons
    // reserve three button widths and four gaps.
    const int count = int(actions().size());
    setTrailingWidth(count * (kButtonSize + kButtonGap) + kButtonGap);
    // A long name takes a second line, shortened in the middle beyond that;
    // a long path too, losing its first folders beyond that, so its last
    // folders and the file's name stay readable.
    setLineLimits(2, 2, true);
    // An entry card whose three lines (name, facts, path) each fit on one
    // line has one height for all, so laying out a list of 100,000 such rows
    // wraps no text; only a row with a longer text is measured.
    const int texts = lineHeight(TextStyle::TitleMedium) + kLineSpacing + lineHeight(TextStyle::BodyMedium)
                      + kLineSpacing + lineHeight(TextStyle::BodySmall);
    // The taller of the texts and a button decides. `kGap` is the empty strip below the card,
    // which belongs to the row's height.
    cardHeight_ = std::max(texts, kButtonSize) + 2 * kCardMarginY + kGap;
}

std::vector<LibraryRowDelegate::Action> LibraryRowDelegate::actions() const
{
    if (keepButtons_)
        return {Action::Keep, Action::Reveal, Action::Info};
    return {Action::Reveal, Action::Info};
}

QString LibraryRowDelegate::tooltip(Action action, bool kept)
{
    switch (action) {
    case Action::Keep:
        return kept ? QStringLiteral("Kept copy") : QStringLiteral("Keep this copy");
    case Action::Reveal:
        return QStringLiteral("Show in %1").arg(desktopFileManager());
    case Action::Info:
        return QStringLiteral("About this item");
    }
    return {};
}

QRect LibraryRowDelegate::actionRect(const QRect& rowRect, Action action) const
{
    const auto all = actions();
    const auto at = std::find(all.begin(), all.end(), action);
    // Without keep buttons, asking for `Keep` gives an empty rectangle, which contains no point.
    if (at == all.end())
        return {};
    // Leaves out the gap, so the buttons are centred on the card rather than on the whole row.
    const QRect card = rowRect.adjusted(0, 0, 0, -kGap);
    // `QRect::right()` is one less than the true edge, hence the 1. Of the three widths and four
    // gaps reserved for three buttons, two gaps are skipped on the left, so the last button ends
    // exactly at the inner margin.
    const int left = card.right() + 1 - kCardMarginX - trailingWidth() + kButtonGap * 2;
    const int i = int(at - all.begin());
    return QRect(left + i * (kButtonSize + kButtonGap), card.center().y() - kButtonSize / 2, kButtonSize, kButtonSize);
}

QSize LibraryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The card spans the viewport; the option's rectangle serves only when no view is given.
    const int width = view ? view->viewport()->width() : option.rect.width();
    if (look_(index.row()).heading)
        return QSize(width, kHeadingHeight);
    const int texts = textWidthFor(width);
    const auto fits = [texts](TextStyle style, const QString& text) {
        return QFontMetrics(AppTheme::font(style)).horizontalAdvance(text) <= texts;
    };
    const QStringList lines = index.data(CardRowModel::LinesRole).toStringList();
    // A row with an error text always takes the measured path, since the fixed height allows for
    // three texts only. The loop stops at the first line that does not fit.
    bool oneLineEach = index.data(CardRowModel::ErrorRole).toString().isEmpty()
                       && fits(TextStyle::TitleMedium, index.data(Qt::DisplayRole).toString());
    for (qsizetype i = 0; oneLineEach && i < lines.size(); ++i)
        oneLineEach = fits(i == 0 ? TextStyle::BodyMedium : TextStyle::BodySmall, lines[i]);
    if (oneLineEach)
        return QSize(width, cardHeight_);
    // Longer texts can only make the row taller, never lower than the common height.
    return QSize(width, std::max(cardHeight_, CardRowDelegate::sizeHint(option, index).height()));
}

void LibraryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const RowLook look = look_(index.row());
    const auto& colors = AppTheme::colors();
    if (look.heading) {
        painter->save();
        painter->setFont(AppTheme::font(TextStyle::TitleSmall));
        painter->setPen(colors.onSurfaceVariant);
        // Bottom alignment places the heading close to the cards it introduces.
        painter->drawText(option.rect.adjusted(4, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    // The card is as tall as its texts (sizeHint); nothing is drawn on the gap.
    painter->save();
    painter->setClipRect(option.rect.adjusted(0, 0, 0, -kGap));
    CardRowDelegate::paint(painter, option, index);
    painter->restore();
    // A fresh save, because the restore above has lifted the clip and the antialiasing set next
    // must not leak to other rows.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Passed on to the icons so they are rendered for the density of the screen.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    for (Action action : actions()) {
        const QRect r = actionRect(option.rect, action);
        QColor icon = action == Action::Keep ? colors.primary : colors.onSurfaceVariant;
        QString name = action == Action::Keep     ? QStringLiteral("shield_outlined")
                       : action == Action::Reveal ? QStringLiteral("folder_outlined")
                                                  : QStringLiteral("info_outline");
        if (action == Action::Keep) {
            // The kept copy gets a filled circle, the others only an outline. The fill reuses this
            // colour, so dimming a disabled row fades both.
            QColor ring = look.kept ? colors.primary : colors.outline;
            if (!look.enabled)
                ring.setAlphaF(0.38);
            painter->setPen(QPen(ring, 1));
            painter->setBrush(look.kept ? ring : QColor(Qt::transparent));
            // Moves the one-pixel outline by half a pixel onto pixel centres, which keeps it
            // sharp.
            painter->drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
            if (look.kept) {
                icon = colors.onPrimary;
                name = QStringLiteral("shield");
            }
        }
        // Comes after the kept state has picked its colour, so whichever icon colour was chosen is
        // faded.
        if (!look.enabled)
            icon.setAlphaF(0.38);
        const int size = 18;
        // `QRect::center()` rounds down for even widths, hence the 1: in a button 40 wide starting
        // at 0 the centre is 19, so the icon starts at 11 and leaves 11 pixels on each side.
        painter->drawPixmap(QRect(r.center().x() - size / 2 + 1, r.center().y() - size / 2 + 1, size, size),
                            appPixmap(name, icon, size, ratio));
    }
    painter->restore();
}

bool LibraryRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const RowLook look = look_(index.row());
        // Reported as handled, so the base class never sees a mouse click on a heading.
        if (look.heading)
            return true;
        for (Action action : actions()) {
            if (!actionRect(option.rect, action).contains(mouse->position().toPoint()))
                continue;
            // Only a left release on an enabled row acts. Presses, double clicks and other mouse
            // buttons over a button are still consumed, so they do not reach the card.
            if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && look.enabled)
                Q_EMIT actionClicked(index.row(), action);
            return true;  // a button never ticks the card
        }
    }
    return CardRowDelegate::editorEvent(event, model, option, index);
}

bool LibraryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return CardRowDelegate::helpEvent(event, view, option, index);
    const RowLook look = look_(index.row());
    // Headings have no tooltip; `false` reports the event as not handled.
    if (look.heading)
        return false;
    for (Action action : actions()) {
        if (actionRect(option.rect, action).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), tooltip(action, look.kept), view);
            return true;
        }
    }
    // Away from the buttons the tooltip gives the path from the row's look, as the card may show a
    // long one shortened.
    QToolTip::showText(event->globalPos(), look.path, view);
    return true;
}

}  // namespace bn
