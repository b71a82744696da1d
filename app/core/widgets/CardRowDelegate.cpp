/*
 * Measures and paints card rows and turns mouse clicks on them into requests, reading a row's
 * content from the model by role. sizeHint and paint split a row into the same text blocks and
 * measure them with the same helpers, so the height reserved fits what is drawn. Measured heights
 * are cached per width, and setPictures and setLineLimits empty that cache because they change the
 * result. Painting a row is also what asks for its picture. Clicks arrive in editorEvent, which
 * either signals a picture click or asks the model for the other tick.
 */
#include "app/core/widgets/CardRowDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <utility>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/CardPictures.h"
#include "app/core/widgets/CardRowModel.h"
#include "app/core/widgets/FittedText.h"

namespace bn {

namespace {

// The card's inner layout.
constexpr int kMarginX = 18;
constexpr int kMarginY = 14;
constexpr int kSpacing = 14;  // icon (or picture), texts and tick
constexpr int kIconSize = 22;
constexpr int kLineSpacing = 2;
constexpr int kFocusWidth = 2;

// One block of wrapped (or fitted) text inside the card.
struct TextBlock {
    QString text;
    QFont font;
    QColor color;
    int maxLines = 0;   // 0: wrapped whole
    bool path = false;  // fitted as a path (fitPath)
};

// Lists the row's texts from top to bottom: the title, the secondary lines, then the error if
// there is one. The title block is present even when its text is empty. The error keeps maxLines
// at 0, so it is wrapped whole whatever the line limits are. With three secondary lines and
// lastLinePath set, only the third is marked as a path.
std::vector<TextBlock> blocks(const QModelIndex& index, int titleLines, int otherLines, bool lastLinePath)
{
    const auto& colors = AppTheme::colors();
    std::vector<TextBlock> out;
    out.push_back(
        {index.data(Qt::DisplayRole).toString(), AppTheme::font(TextStyle::TitleMedium), colors.onSurface, titleLines});
    const QStringList lines = index.data(CardRowModel::LinesRole).toStringList();
    for (qsizetype i = 0; i < lines.size(); ++i)
        out.push_back({lines[i], AppTheme::font(i == 0 ? TextStyle::BodyMedium : TextStyle::BodySmall),
                       colors.onSurfaceVariant, otherLines, lastLinePath && i == lines.size() - 1});
    const QString error = index.data(CardRowModel::ErrorRole).toString();
    if (!error.isEmpty())
        out.push_back({error, AppTheme::font(TextStyle::BodySmall), colors.error});
    return out;
}

// The text as drawn in `width`, and the flags to draw it with.
std::pair<QString, int> shownText(const TextBlock& block, int width)
{
    // The path mark counts only together with a line limit; without one a path is wrapped like
    // other text. Flags of 0 leave out word wrap, so a fitted text is not wrapped a second time.
    // The width is raised to at least 1 because a very narrow card leaves a negative one.
    if (block.maxLines > 0 && block.path)
        return {fitPath(block.text, block.font, std::max(1, width), block.maxLines), 0};
    if (block.maxLines > 0)
        return {fitText(block.text, block.font, std::max(1, width), block.maxLines), 0};
    return {block.text, Qt::TextWordWrap};
}

// Measures the text exactly as shownText hands it to paint, so both must keep using the same font,
// width and flags.
int textHeight(const TextBlock& block, int width)
{
    const QFontMetrics metrics(block.font);
    const auto [text, flags] = shownText(block, width);
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), flags, text).height();
}

// The width left for the texts in a card of this width.
int textWidth(int cardWidth, int slot, int checkSize)
{
    // A card 400 wide with a slot of 64 and a box of 18 leaves 400 - 36 - 64 - 18 - 28 = 254 for
    // the texts. The box's room is taken off even for rows that show no tick, so texts wrap at the
    // same width in every row.
    return cardWidth - 2 * kMarginX - slot - checkSize - 2 * kSpacing;
}

int rowWidth(const QStyleOptionViewItem& option)
{
    // While measuring, the view's viewport gives the row's width; the option's rectangle is used
    // only when there is no view.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

}  // namespace

CardRowDelegate::CardRowDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    const auto theme = AppTheme::current();
    checkSize_ = theme.metrics().checkBoxSize;
    radius_ = theme.metrics().cardRadius;
}

QRect CardRowDelegate::checkRect(const QRect& rowRect) const
{
    const QRect card = rowRect.adjusted(0, 0, 0, -kGap);
    const int size = checkSize_;
    // The + 1 makes up for QRect::right() being the last pixel inside. For a row 400 wide at x = 0
    // with a box of 18 and no trailing room, the box starts at 399 - 18 - 18 + 1 = 364 and ends at
    // 381, which leaves the margin of 18 free. It is centred on the card without the gap below it.
    return QRect(card.right() - kMarginX - trailing_ - size + 1, card.center().y() - size / 2, size, size);
}

void CardRowDelegate::setPictures(CardPictures* pictures)
{
    pictures_ = pictures;
    // The slot's size is part of every height.
    heights_[0] = Heights{};
    heights_[1] = Heights{};
}

void CardRowDelegate::setLineLimits(int titleLines, int otherLines, bool lastLinePath)
{
    titleLines_ = titleLines;
    otherLines_ = otherLines;
    lastLinePath_ = lastLinePath;
    // Every measured height was for the old limits.
    heights_[0] = Heights{};
    heights_[1] = Heights{};
}

int CardRowDelegate::textWidthFor(int rowWidth) const
{
    return textWidth(rowWidth - trailing_, slotSize(), checkSize_);
}

int CardRowDelegate::slotSize() const { return pictures_ ? pictures_->side() : kIconSize; }

QRect CardRowDelegate::pictureRect(const QRect& rowRect) const
{
    const int slot = slotSize();
    return QRect(rowRect.left() + kMarginX, rowRect.top() + kMarginY, slot, slot);
}

QHash<QString, int>& CardRowDelegate::heightsFor(int width) const
{
    // Two widths are kept, and the one not used last is replaced. Widths 600, 584, 600 measure
    // twice and then find the first table again; a 700 after that overwrites the table of 584. The
    // initial width of -1 matches no real row. The returned reference points into that table, so a
    // call with another width may empty it.
    if (heights_[recent_].width != width) {
        recent_ ^= 1;
        if (heights_[recent_].width != width)
            heights_[recent_] = Heights{width, {}};
    }
    return heights_[recent_].byTexts;
}

// Measures a row only when its texts are new at this width. The tick, the icon and the picture key
// are left out of the cache's key because they do not change the height: slot and box count in
// every row.
QSize CardRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = rowWidth(option);
    QHash<QString, int>& heights = heightsFor(width);
    // The texts, NUL-separated (no shown text holds one), name the height.
    QString key = index.data(Qt::DisplayRole).toString();
    for (const QString& line : index.data(CardRowModel::LinesRole).toStringList())
        key += QChar(0) + line;
    key += QChar(0) + index.data(CardRowModel::ErrorRole).toString();
    if (const auto known = heights.constFind(key); known != heights.cend())
        return QSize(width, *known);
    // A full table is emptied as a whole, and the rows are measured again as they are asked for.
    if (heights.size() >= kMaxCachedHeights)
        heights.clear();

    const int texts = textWidth(width - trailing_, slotSize(), checkSize_);
    int height = 0;
    const auto all = blocks(index, titleLines_, otherLines_, lastLinePath_);
    for (std::size_t i = 0; i < all.size(); ++i)
        height += (i ? kLineSpacing : 0) + textHeight(all[i], texts);
    // The tallest of texts, slot and box decides. Texts of 36 beside a slot of 64 give 64 + 28 +
    // 10 = 102; the last 10 are the gap, which belongs to the row but not to the card.
    height = std::max({height, slotSize(), checkSize_}) + 2 * kMarginY + kGap;
    heights.insert(std::move(key), height);
    return QSize(width, height);
}

void CardRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto& colors = AppTheme::colors();
    const int radius = radius_;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The half pixel inset puts the outline, 1 wide, onto whole pixels, so antialiasing does not
    // blur its straight edges.
    const QRectF card = QRectF(option.rect.adjusted(0, 0, 0, -kGap)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(colors.outlineVariant, 1));
    painter->setBrush(colors.surface);
    painter->drawRoundedRect(card, radius, radius);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(colors.primary, kFocusWidth));
        painter->setBrush(Qt::NoBrush);
        // Half the pen's width inwards, so the outer edge of the focus ring follows the card's
        // edge instead of spilling into the gap.
        const qreal inset = kFocusWidth / 2.0;
        painter->drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), radius, radius);
    }

    const QRect inner = option.rect.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY - kGap);
    paintSlot(painter, pictureRect(option.rect), index);

    const int slot = slotSize();
    // This has to equal the width sizeHint measured with, or lines wrap differently and no longer
    // fit the row's height.
    const int texts = textWidth(option.rect.width() - trailing_, slot, checkSize_);
    int y = inner.top();
    for (const auto& block : blocks(index, titleLines_, otherLines_, lastLinePath_)) {
        const int height = textHeight(block, texts);
        const auto [text, flags] = shownText(block, texts);
        painter->setFont(block.font);
        painter->setPen(block.color);
        painter->drawText(QRect(inner.left() + slot + kSpacing, y, texts, height), flags, text);
        y += height + kLineSpacing;
    }

    // Only an explicit false hides the box; a model that does not know the role gets one. This
    // early return needs its own restore to match the save at the top.
    if (const QVariant show = index.data(CardRowModel::ShowCheckRole); show.isValid() && !show.toBool()) {
        painter->restore();
        return;
    }
    QStyleOptionButton check;
    check.rect = checkRect(option.rect);
    const bool checkable = index.flags() & Qt::ItemIsUserCheckable;
    // A row that cannot be ticked still shows its current tick, drawn as disabled.
    check.state = (checkable ? QStyle::State_Enabled : QStyle::State_None)
                  | (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                           : QStyle::State_Off);
    check.palette = option.palette;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, option.widget);
    painter->restore();
}

void CardRowDelegate::paintSlot(QPainter* painter, const QRect& slot, const QModelIndex& index) const
{
    const auto& colors = AppTheme::colors();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString icon = index.data(CardRowModel::IconRole).toString();
    // Without pictures the key stays empty, so the row takes the plain icon path below even if the
    // model names a picture.
    const QString key = pictures_ ? index.data(CardRowModel::PictureRole).toString() : QString();
    if (!key.isEmpty()) {
        // Asking is what loads it: only painted rows ever load.
        const QPixmap picture = pictures_->picture(key);
        if (!picture.isNull()) {
            painter->drawPixmap(slot, picture);
            return;
        }
        // The placeholder while it loads, and for good when it cannot be loaded.
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.surfaceContainerHigh);
        painter->drawRoundedRect(QRectF(slot), CardPictures::kRadius, CardPictures::kRadius);
    }
    if (icon.isEmpty())
        return;
    // On a placeholder of 64 the icon is 32 wide and starts 16 in. In a row without a picture key
    // it keeps its 22, centred in whatever slot there is.
    const int size = key.isEmpty() ? kIconSize : std::max(kIconSize, slot.width() / 2);
    const QColor tint = key.isEmpty() ? colors.primary : colors.onSurfaceVariant;
    const QRect at(slot.left() + (slot.width() - size) / 2, slot.top() + (slot.height() - size) / 2, size, size);
    painter->drawPixmap(at, appPixmap(icon, tint, size, ratio));
}

bool CardRowDelegate::onPicture(const QMouseEvent* event, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // The key alone decides, not whether the picture has loaded, so a click on a placeholder
    // counts as a picture click too.
    return pictures_ && !index.data(CardRowModel::PictureRole).toString().isEmpty()
           && pictureRect(option.rect).contains(event->position().toPoint());
}

// Returns true for the events the row uses itself. A double click arrives as press, release,
// double click, release: the first release opens the picture, the double click sets
// pictureDoubleClick_, and the second release uses up that flag without a signal. On the rest of a
// checkable card both releases ask for a tick.
bool CardRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    const bool checkable = index.flags() & Qt::ItemIsUserCheckable;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return checkable || onPicture(static_cast<QMouseEvent*>(event), option, index);
    case QEvent::MouseButtonDblClick: {
        // The picture opened at the first click; the second opens nothing more.
        const bool picture = onPicture(static_cast<QMouseEvent*>(event), option, index);
        pictureDoubleClick_ = picture;
        return checkable || picture;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && onPicture(mouse, option, index)) {
            if (!std::exchange(pictureDoubleClick_, false))
                Q_EMIT pictureActivated(index);
            return true;
        }
        // A release off the picture, or of another button, clears the flag, so it cannot swallow a
        // later click on a picture.
        pictureDoubleClick_ = false;
        // The gap under the card is part of the row's rectangle but does not tick it.
        if (!checkable || mouse->button() != Qt::LeftButton
            || !option.rect.adjusted(0, 0, 0, -kGap).contains(mouse->position().toPoint()))
            return false;
        const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        // With CardRowModel this only sends a request; the box changes once the model is given the
        // new tick.
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    default:
        return false;
    }
}

}  // namespace bn
