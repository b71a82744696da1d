/*
 * Draws each mail row as a card and turns clicks and keys on it into a change of the row's check
 * state. Painting, size hints and hit testing all start from layout(), which measures the wrapped
 * text and derives the rectangles from it, so what is drawn, the height the view reserves and the
 * area that reacts stay in step. The delegate keeps no state of its own: text, check state and the
 * enabled flag are read from the index, and a toggle goes back through the model's setData().
 */
#include "app/features/mail/presentation/MailCardDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "app/core/theme/AppTheme.h"
#include "app/features/mail/presentation/MailListModel.h"

namespace bn {

namespace {
constexpr int kGap = 8;       // between cards
constexpr int kPadding = 14;  // inside a card
constexpr int kCheckSize = 20;
constexpr int kCheckGap = 14;
}  // namespace

// The measured geometry of one row, in the same coordinates as option.rect. The height includes
// the gap below the card, while the card rectangle leaves it out.
struct MailCardDelegate::Layout {
    QRect card;
    QRect check;
    QFont titleFont;
    QFont subtitleFont;
    QStringList title;
    QStringList subtitle;
    int textLeft = 0;
    int textWidth = 0;
    int height = 0;
};

// Lays out each newline-separated paragraph on its own until maxLines is reached; a maxLines of 0
// gives an empty list. With three lines allowed, "a\nb\nc\nd" gives "a", "b" and "c…", while
// "a\nb\nc" keeps a plain "c".
QStringList MailCardDelegate::fitLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    const QFontMetrics metrics(font);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size() && lines.size() < maxLines; ++p) {
        QTextLayout layout(paragraphs[p], font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A line has no text length until its width is set, so this comes before textStart()
            // and textLength() are used. The floor of 1 keeps the width positive.
            line.setLineWidth(std::max(1, width));
            if (lines.size() == maxLines - 1) {
                // The last line takes the rest of the text, cut to fit.
                QString rest = paragraphs[p].mid(line.textStart());
                // Later paragraphs get no line any more, so the ellipsis is added by hand even
                // when this paragraph would fit. elidedText() alone would show no sign of the
                // dropped text.
                const bool more = p + 1 < paragraphs.size();
                if (more)
                    rest += QChar(0x2026);
                lines.append(metrics.elidedText(rest, Qt::ElideRight, std::max(1, width)));
                // Leaves just the inner loop, so endLayout() still runs; the outer loop then stops
                // because the list is full.
                break;
            }
            lines.append(paragraphs[p].mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return lines;
}

MailCardDelegate::Layout MailCardDelegate::layout(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Layout l;
    l.titleFont = AppTheme::font(TextStyle::TitleMedium);
    l.subtitleFont = AppTheme::font(TextStyle::BodySmall);
    // The option can arrive without a width, and wrapping needs one to find the height, so the
    // viewport's width stands in.
    int width = option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget); view && width <= 0)
        width = view->viewport()->width();
    l.textLeft = option.rect.left() + kPadding + kCheckSize + kCheckGap;
    // A width of 360 leaves 360 - 28 - 20 - 14 = 298 for text. The floor of 40 takes over below a
    // width of 102.
    l.textWidth = std::max(40, width - kPadding * 2 - kCheckSize - kCheckGap);
    l.title = fitLines(index.data(Qt::DisplayRole).toString(), l.titleFont, l.textWidth, kTitleLines);
    l.subtitle =
        fitLines(index.data(MailListModel::SubtitleRole).toString(), l.subtitleFont, l.textWidth, kSubtitleLines);
    // With line heights of 20 and 16, two title and two subtitle lines give 40 + 4 + 32 = 76.
    // Padding and gap make the row 112 high, of which the card takes 104.
    const int textHeight = int(l.title.size()) * QFontMetrics(l.titleFont).lineSpacing() + 4
                           + int(l.subtitle.size()) * QFontMetrics(l.subtitleFont).lineSpacing();
    l.height = textHeight + kPadding * 2 + kGap;
    l.card = QRect(option.rect.left(), option.rect.top(), width, l.height - kGap);
    l.check = QRect(option.rect.left() + kPadding, l.card.center().y() - kCheckSize / 2, kCheckSize, kCheckSize);
    return l;
}

void MailCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto& colors = AppTheme::colors();
    const Layout l = layout(option, index);
    // Taken from the model's flags, so the checkbox is drawn disabled while the model is busy.
    const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Half a pixel inwards on each side puts the outline on pixel centres.
    card.addRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(card, colors.surfaceContainer);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(colors.primary, 1.5));
        painter->drawPath(card);
    }

    QStyleOptionButton check;
    check.rect = l.check;
    check.state = (enabled ? QStyle::State_Enabled : QStyle::State_None)
                  | (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                           : QStyle::State_Off);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);

    int y = l.card.top() + kPadding;
    painter->setFont(l.titleFont);
    painter->setPen(colors.onSurface);
    const int titleLine = QFontMetrics(l.titleFont).lineSpacing();
    for (const QString& line : l.title) {
        painter->drawText(QRect(l.textLeft, y, l.textWidth, titleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleLine;
    }
    // Must equal the 4 that layout() adds between title and subtitle, or the text drifts from the
    // measured height.
    y += 4;
    painter->setFont(l.subtitleFont);
    painter->setPen(colors.onSurfaceVariant);
    const int subtitleLine = QFontMetrics(l.subtitleFont).lineSpacing();
    for (const QString& line : l.subtitle) {
        painter->drawText(QRect(l.textLeft, y, l.textWidth, subtitleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += subtitleLine;
    }
    // Gives the painter back as it came, since the view goes on to use it for other rows.
    painter->restore();
}

QSize MailCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Layout l = layout(option, index);
    return QSize(l.card.width(), l.height);
}

// Handles the toggle without calling the base class, so a click is not applied twice. The whole
// card reacts, not just the box, but the gap below it does not. A disabled row lets the event pass
// unused.
bool MailCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (!index.flags().testFlag(Qt::ItemIsEnabled))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        toggle = mouse->button() == Qt::LeftButton && layout(option, index).card.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    // The model may still refuse, and its answer becomes the result of the event.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

}  // namespace bn
