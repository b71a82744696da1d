/*
 * Stores icon themes as a dynamic property on widgets or the application and resolves them by
 * walking up the parents. setIconTheme() writes the property and then notifies the widgets
 * concerned, which can call iconThemeFor() for their new values.
 */
#include "app/core/theme/IconTheme.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace bn {
namespace {

constexpr const char* kProperty = "bnIconTheme";

void fillFrom(IconTheme& into, const IconTheme& from)
{
    // Fills only fields still empty, so whichever theme is merged first wins.
    if (!into.size && from.size)
        into.size = from.size;
    if (!into.color && from.color)
        into.color = from.color;
    if (!into.opacity && from.opacity)
        into.opacity = from.opacity;
}

void notify(QObject* owner)
{
    const auto tell = [](QWidget* w) {
        QEvent event(static_cast<QEvent::Type>(iconThemeChangeEventType()));
        QCoreApplication::sendEvent(w, &event);
    };
    if (auto* widget = qobject_cast<QWidget*>(owner)) {
        tell(widget);
        for (QWidget* child : widget->findChildren<QWidget*>())
            tell(child);
    } else if (owner == QCoreApplication::instance() && qobject_cast<QApplication*>(owner)) {
        for (QWidget* w : QApplication::allWidgets())
            tell(w);
    }
}

}  // namespace

int iconThemeChangeEventType()
{
    // Each registration yields a new number, so it runs once and the result is kept.
    static const int type = QEvent::registerEventType();
    return type;
}

void setIconTheme(QObject* owner, const std::optional<IconTheme>& theme)
{
    // Setting an equal theme sends no events.
    if (!owner || ownIconTheme(owner) == theme)
        return;
    // An invalid QVariant removes the dynamic property.
    owner->setProperty(kProperty, theme ? QVariant::fromValue(*theme) : QVariant());
    notify(owner);
}

std::optional<IconTheme> ownIconTheme(const QObject* owner)
{
    if (!owner)
        return std::nullopt;
    const QVariant value = owner->property(kProperty);
    if (value.metaType() != QMetaType::fromType<IconTheme>())
        return std::nullopt;
    return value.value<IconTheme>();
}

IconTheme iconThemeFor(const QWidget* widget)
{
    IconTheme result;
    // Fields resolve separately: a widget setting size 18 inside a parent setting size 24 and a
    // colour gets 18 with the parent's colour.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto own = ownIconTheme(w))
            fillFrom(result, *own);
    }
    if (const auto app = ownIconTheme(QCoreApplication::instance()))
        fillFrom(result, *app);
    return result;
}

}  // namespace bn
