#pragma once
// The icon theme: size, colour and opacity that icons take from their
// surroundings. Set on a widget, it applies to every icon inside that widget;
// set on the application, it is the default for every icon.
#include <QColor>
#include <QEvent>
#include <QMetaType>
#include <optional>

class QObject;
class QWidget;

namespace bn {

struct IconTheme {
    std::optional<int> size;
    std::optional<QColor> color;
    std::optional<qreal> opacity;

    bool operator==(const IconTheme&) const = default;
};

// Sets (or with nullopt removes) the icon theme of a widget subtree, or of the
// whole application when `owner` is the QApplication. Icons already inside the
// widget follow the change.
void setIconTheme(QObject* owner, const std::optional<IconTheme>& theme);
// The theme set directly on `owner`, if any.
std::optional<IconTheme> ownIconTheme(const QObject* owner);
// The event type sent to every widget under an owner whose icon theme changed.
int iconThemeChangeEventType();
// What surrounds `widget`: each value from the nearest widget (itself
// included) that sets it, else from the application's theme; unset if none does.
IconTheme iconThemeFor(const QWidget* widget);

}  // namespace bn

Q_DECLARE_METATYPE(bn::IconTheme)
