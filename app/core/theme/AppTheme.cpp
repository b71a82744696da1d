/*
 * Builds the application's look from two inputs, the shared dark colour scheme and a set of sizes
 * fixed when build() runs. palette() and styleSheet() compute their results from these without
 * changing anything. apply() installs both, together with the style, focus ring, font and icon
 * theme, and then keeps a copy in a file-level variable that current() answers from. The style
 * sheet picks out most controls by their "bnKind" property, so a widget gets those looks only
 * after setStyleKind() has marked it.
 */
#include "app/core/theme/AppTheme.h"

#include "app/core/theme/AppStyle.h"
#include "app/core/theme/FocusRing.h"
#include "app/core/theme/IconTheme.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <optional>

namespace bn {
namespace {

// Empty until the first apply(). It holds a copy, so it does not depend on the lifetime of the
// theme object that was applied.
std::optional<AppTheme> appliedTheme;

// HexArgb writes #AARRGGBB. The plain name() form drops the alpha, which would turn the
// translucent hover and press layers into solid fills.
QString css(const QColor& color) { return color.name(QColor::HexArgb); }

// Rounds to whole pixels, so 12.5 becomes "13px".
QString px(qreal value) { return QString::number(qRound(value)) + QStringLiteral("px"); }

// `over` laid on `base` at `amount` (a state layer).
QColor blend(const QColor& base, const QColor& over, qreal amount)
{
    // Linear mix per channel: an amount of 0 gives `a`, 1 gives `b`.
    const auto mix = [amount](qreal a, qreal b) { return a + (b - a) * amount; };
    // Only the three colour channels are mixed. The alpha comes from `base`, so the alpha of
    // `over` has no effect.
    return QColor::fromRgbF(float(mix(base.redF(), over.redF())), float(mix(base.greenF(), over.greenF())),
                            float(mix(base.blueF(), over.blueF())), base.alphaF());
}

// Returns bare declarations without selector or braces, to be placed inside a rule as the chip
// rule does. The size of the spec is unscaled, so it goes through scaledTextSize() here.
QString fontRule(TextStyle style)
{
    const TextStyleSpec spec = textStyleSpec(style);
    return QStringLiteral("font-size: %1; font-weight: %2;").arg(px(scaledTextSize(spec.pixelSize))).arg(spec.weight);
}

}  // namespace

AppTheme AppTheme::build()
{
    AppTheme theme;
    // The sizes are a snapshot: apply() and styleSheet() use these values and do not ask for the
    // platform again.
    theme.metrics_ = ComponentMetrics::forCurrentPlatform();
    return theme;
}

// Before the first apply() each call builds a new theme and does not store it, so asking for the
// current theme never counts as applying one.
AppTheme AppTheme::current() { return appliedTheme ? *appliedTheme : build(); }

const ColorScheme& AppTheme::colors()
{
    // Created on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const ColorScheme scheme = ColorScheme::dark();
    return scheme;
}

TextStyleSpec AppTheme::textStyle(TextStyle style) { return textStyleSpec(style); }

TextStyleSpec AppTheme::navigationLabelStyle(bool selected) const
{
    // Starts from LabelMedium and replaces size and weight; whatever else the spec holds comes
    // from the type scale. The weights 400 and 600 are also written out in the navigationItem
    // rules of styleSheet(), so change them in both places.
    TextStyleSpec spec = textStyleSpec(TextStyle::LabelMedium);
    spec.pixelSize = metrics_.navigationLabelPixelSize;
    spec.weight = selected ? 600 : 400;
    return spec;
}

QColor AppTheme::navigationLabelColor(bool selected) const
{
    return selected ? colors().onSurface : colors().onSurfaceVariant;
}

QPalette AppTheme::palette() const
{
    const ColorScheme& c = colors();
    QPalette p;
    // Active and Inactive get the same colour, so controls keep their look when their window loses
    // activation.
    const auto both = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    };
    const QColor disabledText = withOpacity(c.onSurface, 0.38);
    both(QPalette::Window, c.pageBackground);
    both(QPalette::WindowText, c.onSurface);
    both(QPalette::Base, c.surface);
    both(QPalette::AlternateBase, c.surfaceContainer);
    both(QPalette::Text, c.onSurface);
    both(QPalette::Button, c.surfaceContainer);
    both(QPalette::ButtonText, c.onSurface);
    both(QPalette::BrightText, c.onSurface);
    both(QPalette::Highlight, c.primary);
    both(QPalette::HighlightedText, c.onPrimary);
    both(QPalette::ToolTipBase, c.surfaceContainer);
    both(QPalette::ToolTipText, c.onSurface);
    both(QPalette::PlaceholderText, c.onSurfaceVariant);
    both(QPalette::Link, c.primary);
    both(QPalette::LinkVisited, c.primary);
    both(QPalette::Light, c.outline);
    both(QPalette::Midlight, c.outlineVariant);
    both(QPalette::Mid, c.outlineVariant);
    both(QPalette::Dark, c.surfaceContainerLowest);
    both(QPalette::Shadow, c.shadow);
    // both() leaves the Disabled group alone, so without this copy these roles would keep the
    // default palette's colours. It reads back the Active colours and so has to come after the
    // calls above.
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                            QPalette::ToolTipBase, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark,
                            QPalette::Shadow, QPalette::Link, QPalette::LinkVisited})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    // Text roles fade when disabled, while the backgrounds and lines above stay as they are.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
                            QPalette::ToolTipText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabledText);
    // A selection in a disabled control turns from primary into a faint 12% wash, with its text
    // dimmed like other disabled text.
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(c.onSurface, 0.12));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return p;
}

// Returns the sheet as one string. Among rules of equal specificity the later one wins, so the
// order of the state rules matters: a pressed button is usually hovered too, and :pressed must
// follow :hover to show.
QString AppTheme::styleSheet() const
{
    const ColorScheme& c = colors();
    const ComponentMetrics& m = metrics_;
    const QColor track = c.surfaceContainerHigh;  // 0xFF242831
    const QColor disabledFill = withOpacity(c.onSurface, 0.12);
    const QColor disabledText = withOpacity(c.onSurface, 0.38);
    const QColor hoverLayer = withOpacity(c.onSurface, 0.08);
    const QColor pressLayer = withOpacity(c.onSurface, 0.10);
    const QColor primaryHover = withOpacity(c.primary, 0.08);
    const QColor primaryPress = withOpacity(c.primary, 0.10);

    // Style sheet min-height counts the content box only: take off padding and border.
    const auto contentMin = [](int total, int padding, int border) {
        // With the desktop sizes a filled button gets 40 - 2 * 10 - 0 = 20, and the padding brings
        // it back to 40. The result stops at 0 when padding and border exceed the total.
        return std::max(0, total - 2 * padding - 2 * border);
    };
    const int btnLabel = m.buttonLabelPixelSize;

    QString s;
    s += QStringLiteral("QMainWindow, QMainWindow > QWidget#centralWidget { background-color: %1; }\n")
             .arg(css(c.pageBackground));
    s += QStringLiteral("QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: 4px 8px; }\n")
             .arg(css(c.onSurface), css(track), css(c.outlineVariant));

    // Buttons.
    const QString buttonBase =
        QStringLiteral("border-radius: %1; font-size: %2;").arg(px(m.buttonRadius), px(btnLabel));
    // The chained arg() calls fill the lowest markers left, so %1 and %2 are gone before the last
    // call fills %3 to %7. This works because buttonBase contains no % markers of its own. Padding
    // is written vertical first, as style sheets expect, hence height() before width().
    s += QStringLiteral(
             "QPushButton[bnKind=\"filled\"] { %1 font-weight: %2; background-color: %3; color: %4; border: none;"
             " padding: %5 %6; min-height: %7; }\n")
             .arg(buttonBase)
             .arg(m.filledButtonLabelWeight)
             .arg(css(c.primary), css(c.onPrimary), px(m.filledButtonPadding.height()),
                  px(m.filledButtonPadding.width()),
                  px(contentMin(m.buttonMinHeight, m.filledButtonPadding.height(), 0)));
    // A state rule replaces the background instead of painting over it, so a translucent colour
    // here would lose the primary fill. The mix is therefore worked out beforehand: 0xFFB6ADFF
    // moved 8% towards 0xFF211A46 gives about 0xFFAAA1F0.
    s += QStringLiteral("QPushButton[bnKind=\"filled\"]:hover { background-color: %1; }\n")
             .arg(css(blend(c.primary, c.onPrimary, 0.08)));
    s += QStringLiteral("QPushButton[bnKind=\"filled\"]:pressed { background-color: %1; }\n")
             .arg(css(blend(c.primary, c.onPrimary, 0.10)));
    s += QStringLiteral("QPushButton[bnKind=\"filled\"]:disabled { background-color: %1; color: %2; }\n")
             .arg(css(disabledFill), css(disabledText));

    // The 1 px border is taken out of the padding so that the outer size matches a filled button
    // with the same metrics. On desktop the padding becomes 9 and 15, and the content height 40 -
    // 2 * 9 - 2 * 1 = 20, which again adds up to 40.
    s += QStringLiteral(
             "QPushButton[bnKind=\"outlined\"] { %1 font-weight: %2; background-color: transparent; color: %3;"
             " border: 1px solid %4; padding: %5 %6; min-height: %7; }\n")
             .arg(buttonBase)
             .arg(m.otherButtonLabelWeight)
             .arg(css(c.primary), css(c.outlineVariant), px(m.outlinedButtonPadding.height() - 1),
                  px(m.outlinedButtonPadding.width() - 1),
                  px(contentMin(m.buttonMinHeight, m.outlinedButtonPadding.height() - 1, 1)));
    // The text padding is the same on every platform, so on phones the extra height comes from the
    // content minimum: 48 - 2 * 10 = 28 instead of 20 on desktop.
    s += QStringLiteral(
             "QPushButton[bnKind=\"text\"] { %1 font-weight: %2; background-color: transparent; color: %3;"
             " border: none; padding: %4 %5; min-height: %6; }\n")
             .arg(buttonBase)
             .arg(m.otherButtonLabelWeight)
             .arg(css(c.primary), px(m.textButtonPadding.height()), px(m.textButtonPadding.width()),
                  px(contentMin(m.buttonMinHeight, m.textButtonPadding.height(), 0)));
    // These buttons have no fill of their own, so a translucent primary is enough and the surface
    // behind shows through, unlike the mixed colour of the filled button.
    s += QStringLiteral(
             "QPushButton[bnKind=\"outlined\"]:hover, QPushButton[bnKind=\"text\"]:hover { background-color: %1; }\n")
             .arg(css(primaryHover));
    s += QStringLiteral(
             "QPushButton[bnKind=\"outlined\"]:pressed, QPushButton[bnKind=\"text\"]:pressed { background-color: %1; "
             "}\n")
             .arg(css(primaryPress));
    // The 12% colour that fills a disabled filled button serves as the border here.
    s += QStringLiteral("QPushButton[bnKind=\"outlined\"]:disabled { color: %1; border-color: %2; }\n")
             .arg(css(disabledText), css(disabledFill));
    s += QStringLiteral("QPushButton[bnKind=\"text\"]:disabled { color: %1; }\n").arg(css(disabledText));

    // The minimum size covers the padding as well: 36 - 2 * 8 = 20 of content on desktop, 44 - 2 *
    // 8 = 28 on phones.
    s += QStringLiteral(
             "QPushButton[bnKind=\"icon\"], QToolButton[bnKind=\"icon\"] { background-color: transparent; border: none;"
             " border-radius: %1; padding: %2; min-width: %3; min-height: %4; }\n")
             .arg(px(m.buttonRadius), px(m.iconButtonPadding))
             .arg(px(contentMin(m.iconButtonMinSize.width(), m.iconButtonPadding, 0)),
                  px(contentMin(m.iconButtonMinSize.height(), m.iconButtonPadding, 0)));
    s += QStringLiteral(
             "QPushButton[bnKind=\"icon\"]:hover, QToolButton[bnKind=\"icon\"]:hover { background-color: %1; }\n")
             .arg(css(hoverLayer));
    s += QStringLiteral(
             "QPushButton[bnKind=\"icon\"]:pressed, QToolButton[bnKind=\"icon\"]:pressed { background-color: %1; }\n")
             .arg(css(pressLayer));

    // Chips.
    s += QStringLiteral(
             "QPushButton[bnKind=\"chip\"], QToolButton[bnKind=\"chip\"] { background-color: %1; color: %2;"
             " border: 1px solid %3; border-radius: %4; padding: %5 %6; %7 }\n")
             .arg(css(c.surface), css(c.onSurface), css(c.outlineVariant), px(m.chipRadius), px(m.chipPadding.height()),
                  px(m.chipPadding.width()), fontRule(TextStyle::BodyMedium));
    // Checked changes only the fill and hover only the border, so a chip that is both shows both.
    s += QStringLiteral(
             "QPushButton[bnKind=\"chip\"]:checked, QToolButton[bnKind=\"chip\"]:checked { background-color: %1; }\n")
             .arg(css(track));
    s +=
        QStringLiteral("QPushButton[bnKind=\"chip\"]:hover, QToolButton[bnKind=\"chip\"]:hover { border-color: %1; }\n")
            .arg(css(c.outline));
    s += QStringLiteral("QPushButton[bnKind=\"chip\"]:disabled, QToolButton[bnKind=\"chip\"]:disabled { color: %1; }\n")
             .arg(css(disabledText));

    // Cards, dividers, list rows, app bar.
    s += QStringLiteral("QFrame[bnKind=\"card\"] { background-color: %1; border: 1px solid %2; border-radius: %3; }\n")
             .arg(css(c.surface), css(c.outlineVariant), px(m.cardRadius));
    // arg() replaces every occurrence of a marker, so the single thickness sets both minimum and
    // maximum height and a layout can't stretch the line.
    s += QStringLiteral(
             "QFrame[bnKind=\"divider\"] { background-color: %1; border: none; min-height: %2; max-height: %2; }\n")
             .arg(css(c.outlineVariant), px(m.dividerThickness));
    s += QStringLiteral("QWidget[bnKind=\"listRow\"] { padding: %1 %2; }\n")
             .arg(px(m.listTilePadding.height()), px(m.listTilePadding.width()));
    s +=
        QStringLiteral("QAbstractItemView { background-color: transparent; color: %1; border: none; outline: none; }\n")
            .arg(css(c.onSurface));
    s += QStringLiteral("QAbstractItemView::item { padding: %1 %2; }\n")
             .arg(px(m.listTilePadding.height()), px(m.listTilePadding.width()));
    s += QStringLiteral("QAbstractItemView::item:selected { background-color: %1; color: %2; }\n")
             .arg(css(track), css(c.onSurface));
    s += QStringLiteral("QAbstractItemView::item:hover { background-color: %1; }\n").arg(css(hoverLayer));
    s += QStringLiteral("QFrame[bnKind=\"appBar\"] { background-color: %1; color: %2; border: none; }\n")
             .arg(css(c.pageBackground), css(c.onSurface));

    // Navigation bar.
    s += QStringLiteral(
             "QFrame[bnKind=\"navigationBar\"] { background-color: %1; border: none; min-height: %2; max-height: %2; "
             "}\n")
             .arg(css(c.surface), px(m.navigationBarHeight));
    // Weight and colour repeat what navigationLabelStyle() and navigationLabelColor() give for an
    // unselected label.
    s +=
        QStringLiteral(
            "QToolButton[bnKind=\"navigationItem\"] { background-color: transparent; border: none; border-radius: 16px;"
            " color: %1; font-size: %2; font-weight: 400; }\n")
            .arg(css(navigationLabelColor(false)), px(scaledTextSize(m.navigationLabelPixelSize)));
    // The checked state stands for the selected destination. Only colour and weight differ, and
    // the size carries over from the rule above.
    s += QStringLiteral("QToolButton[bnKind=\"navigationItem\"]:checked { color: %1; font-weight: 600; }\n")
             .arg(css(navigationLabelColor(true)));

    // Text input.
    s += QStringLiteral(
             "QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox { background-color: %1; color: %2;"
             " border: 1px solid transparent; border-radius: %3; padding: %4 %5;"
             " selection-background-color: %6; selection-color: %7; }\n")
             .arg(css(track), css(c.onSurface), px(m.inputRadius), px(m.inputPadding.height() - 1),
                  px(m.inputPadding.width() - 1), css(c.primary), css(c.onPrimary));
    // Only the border colour changes on focus. The base rule already reserves a transparent 1 px
    // border and takes that pixel off the padding (16 - 1 and 12 - 1), so the text does not shift.
    s += QStringLiteral(
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus { border: 1px solid %1; "
             "}\n")
             .arg(css(c.primary));
    s += QStringLiteral("QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: %1; }\n")
             .arg(css(disabledText));

    // Progress indicators.
    s +=
        QStringLiteral(
            "QProgressBar { background-color: %1; color: %2; border: none; border-radius: 2px; text-align: center; }\n")
            .arg(css(track), css(c.onSurface));
    s += QStringLiteral("QProgressBar::chunk { background-color: %1; border-radius: 2px; }\n").arg(css(c.primary));

    // Menus (popup lists): rows 48 high.
    s += QStringLiteral(
             "QMenu { background-color: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px 0px; }\n")
             .arg(css(track), css(c.onSurface), css(c.outlineVariant));
    // There is no vertical padding, so the 48 px minimum is the whole row. The four values run
    // top, right, bottom, left: 24 on the right, 12 on the left.
    s += QStringLiteral("QMenu::item { padding: 0px 24px 0px 12px; min-height: 48px; }\n");
    // For a menu, "selected" is the row under the mouse or reached by keyboard, so it takes the
    // hover layer.
    s += QStringLiteral("QMenu::item:selected { background-color: %1; }\n").arg(css(hoverLayer));
    s += QStringLiteral("QMenu::item:disabled { color: %1; }\n").arg(css(disabledText));
    s += QStringLiteral("QMenu::separator { height: 1px; background-color: %1; margin: 4px 0px; }\n")
             .arg(css(c.outlineVariant));

    // Dialogs and bottom sheets.
    s += QStringLiteral("QDialog { background-color: %1; }\n").arg(css(c.surface));
    // Only the top corners are rounded; both take their radius from %2.
    s += QStringLiteral(
             "QFrame[bnKind=\"sheet\"] { background-color: %1; border: none; border-top-left-radius: %2;"
             " border-top-right-radius: %2; }\n")
             .arg(css(c.surface), px(m.sheetRadius));
    // Equal minimum and maximum sizes pin the handle to 32 by 4, and a radius of half its height
    // rounds the ends.
    s += QStringLiteral(
             "QFrame[bnKind=\"sheetHandle\"] { background-color: %1; border: none; border-radius: 2px;"
             " min-width: 32px; max-width: 32px; min-height: 4px; max-height: 4px; }\n")
             .arg(css(withOpacity(c.onSurfaceVariant, 0.4)));

    // Scroll areas show the page behind them.
    s += QStringLiteral("QScrollArea { background-color: transparent; border: none; }\n");
    // The first QWidget is the viewport, the second the content widget. Both need this to let the
    // page show through, and the child selectors keep the rule from reaching widgets further
    // inside.
    s += QStringLiteral("QScrollArea > QWidget > QWidget { background-color: transparent; }\n");
    return s;
}

void AppTheme::apply(QApplication& app) const
{
    // QApplication takes ownership of the style, so each apply() must create a new one. It goes
    // before the palette, so that the theme's colours are set last.
    app.setStyle(new AppStyle(colors(), metrics_));
    // Repeated calls have no effect, so apply() may run more than once.
    FocusRing::install(app);
    app.setPalette(palette());
    app.setFont(textStyleSpec(TextStyle::BodyMedium).font());
    app.setStyleSheet(styleSheet());
    // Opacity stays unset, so icons get one only where a widget's own icon theme gives it. The
    // change event goes out during this call, while current() does not yet return this theme.
    setIconTheme(&app, IconTheme{metrics_.defaultIconSize, colors().icon, std::nullopt});
    appliedTheme = *this;
}

void applyTextStyle(QWidget* widget, TextStyle style, const QColor& color)
{
    if (!widget)
        return;
    widget->setFont(textStyleSpec(style).font());
    // The default argument is an invalid colour, which leaves the palette untouched.
    if (color.isValid()) {
        QPalette p = widget->palette();
        // Labels, text fields and buttons read their text colour from different roles, so all
        // three are set. Without a colour group the call covers Active, Inactive and Disabled, so
        // the text is not dimmed when the widget is disabled.
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        p.setColor(QPalette::ButtonText, color);
        widget->setPalette(p);
    }
}

void setStyleKind(QWidget* widget, const char* kind)
{
    if (!widget)
        return;
    // The property has to be in place before the widget is polished again below.
    widget->setProperty(StyleKind::Property, QString::fromLatin1(kind));
    // Qt does not re-evaluate property selectors when a property changes. Removing and reapplying
    // the style makes the rules for the new kind take effect.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace bn
