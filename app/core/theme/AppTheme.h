#pragma once
// The one theme of the app: a dark scheme, the type scale and the looks of
// the shared controls, applied to the whole QApplication. The app is always
// dark; no stored preference changes that.
#include "app/core/theme/ColorScheme.h"
#include "app/core/theme/ComponentMetrics.h"
#include "app/core/theme/TypeScale.h"

#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace bn {

// Values of the dynamic property "bnKind" that the style sheet targets.
namespace StyleKind {
inline constexpr const char* Property = "bnKind";
inline constexpr const char* FilledButton = "filled";
inline constexpr const char* OutlinedButton = "outlined";
inline constexpr const char* TextButton = "text";
inline constexpr const char* IconButton = "icon";
inline constexpr const char* Chip = "chip";
inline constexpr const char* Card = "card";
inline constexpr const char* Divider = "divider";
inline constexpr const char* ListRow = "listRow";
inline constexpr const char* AppBar = "appBar";
inline constexpr const char* NavigationBar = "navigationBar";
inline constexpr const char* NavigationItem = "navigationItem";
inline constexpr const char* Sheet = "sheet";
inline constexpr const char* SheetHandle = "sheetHandle";
}  // namespace StyleKind

class AppTheme {
public:
    // A new theme; the platform-dependent sizes are decided now.
    static AppTheme build();

    // The theme last applied to the application, else one built now.
    static AppTheme current();

    // The colour scheme and the type scale are the same on every platform.
    static const ColorScheme& colors();
    static TextStyleSpec textStyle(TextStyle style);
    static QFont font(TextStyle style) { return textStyle(style).font(); }

    const ComponentMetrics& metrics() const { return metrics_; }

    // Navigation bar labels: selected bright and semibold, others grey and regular.
    TextStyleSpec navigationLabelStyle(bool selected) const;
    QColor navigationLabelColor(bool selected) const;

    QPalette palette() const;
    QString styleSheet() const;

    // The app style (Fusion with themed check boxes and the focus ring), the
    // dark palette, the body font, the style sheet and the default icon theme
    // (size 22, colour 0xFFD0D5DF) for the whole application.
    void apply(QApplication& app) const;

private:
    ComponentMetrics metrics_;
};

// Sets a widget's font to `style` and, when valid, its text colour to `color`.
void applyTextStyle(QWidget* widget, TextStyle style, const QColor& color = QColor());

// Marks a widget for the style sheet (sets "bnKind" and re-polishes it).
void setStyleKind(QWidget* widget, const char* kind);

}  // namespace bn
