/*
 * Paints each row of the contact list from the model's roles and tells the view how high it is.
 * sizeHint() and paint() both ask isHeader(), so the height and the drawing agree on the kind of
 * row. A header needs only its title; a card is laid out from both edges inwards, avatar on the
 * left and chevron on the right, and the text gets the width between them.
 */
#include "app/features/contacts/presentation/ContactRowDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/features/contacts/presentation/ContactListModel.h"

namespace bn {

namespace {

bool isHeader(const QModelIndex& index)
{
    return index.data(ContactListModel::KindRole).toInt() == static_cast<int>(ContactRow::Kind::Header);
}

}  // namespace

QSize ContactRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {option.rect.width(), isHeader(index) ? kHeaderHeight : kCardHeight};
}

void ContactRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto& colors = AppTheme::colors();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    if (isHeader(index)) {
        painter->setFont(AppTheme::font(TextStyle::TitleSmall));
        painter->setPen(colors.onSurfaceVariant);
        // The 12 pixels on top leave 24 of the 36 for the text and set the header off from the
        // card above.
        const QRect text = rect.adjusted(4, 12, -4, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        // This early exit needs its own restore() to match the save() above.
        painter->restore();
        return;
    }

    // Four pixels off the top and bottom put eight between neighbouring cards; a 72 pixel row
    // holds a 64 pixel card.
    const QRect card = rect.adjusted(0, 4, 0, -4);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillPath(shape, hovered ? colors.surfaceContainerHigh : colors.surfaceContainer);

    const QRect avatar(card.left() + 16, card.center().y() - kAvatarSize / 2, kAvatarSize, kAvatarSize);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.primaryContainer);
    painter->drawEllipse(avatar);
    const QString initial = index.data(ContactListModel::InitialRole).toString();
    if (initial.isEmpty()) {
        const int size = 22;
        // QRect::center() rounds down for an even size, which the + 1 makes up for: an avatar from
        // 15 to 54 has its centre at 34, so the icon covers 24 to 45 with 9 pixels free on both
        // sides.
        painter->drawPixmap(avatar.center().x() - size / 2 + 1, avatar.center().y() - size / 2 + 1,
                            appPixmap(QStringLiteral("person_outline"), colors.onPrimaryContainer, size,
                                      painter->device()->devicePixelRatioF()));
    } else {
        painter->setPen(colors.onPrimaryContainer);
        painter->setFont(AppTheme::font(TextStyle::TitleMedium));
        painter->drawText(avatar, Qt::AlignCenter, initial);
    }

    const int chevron = 18;
    const QRect end(card.right() - 16 - chevron, card.center().y() - chevron / 2, chevron, chevron);
    painter->drawPixmap(end.topLeft(), appPixmap(QStringLiteral("chevron_right"), colors.onSurfaceVariant, chevron,
                                                 painter->device()->devicePixelRatioF()));

    const int textLeft = avatar.right() + 16;
    // In a row 360 wide starting at 0 the avatar ends at 55, the text starts at 71 and the chevron
    // at 325, which leaves 242.
    const int textWidth = end.left() - 12 - textLeft;
    const QRect title(textLeft, card.top() + 14, textWidth, card.height() / 2 - 12);
    const QRect subtitle(textLeft, card.center().y() + 2, textWidth, card.height() / 2 - 14);
    painter->setFont(AppTheme::font(TextStyle::TitleMedium));
    painter->setPen(colors.onSurface);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, textWidth));
    painter->setFont(AppTheme::font(TextStyle::BodySmall));
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(ContactListModel::SubtitleRole).toString(),
                                                        Qt::ElideRight, textWidth));
    painter->restore();
}

}  // namespace bn
