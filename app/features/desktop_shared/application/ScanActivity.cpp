/*
 * Produces progress values in two ways: fromMap() decodes one event from an engine map, and
 * visit() derives the next value from the present one. Both keep to kMaxPaths, and neither changes
 * an existing value.
 */
#include "app/features/desktop_shared/application/ScanActivity.h"

#include <cmath>
#include <limits>

#include "protocol/DesktopMethods.h"

namespace bn {

Result<ScanActivity> ScanActivity::fromMap(const engine::Value& map)
{
    if (!map.isMap())
        return Error::type(QStringLiteral("Scan progress must be a map"));
    ScanActivity activity;
    // A null counts as absent, here and for the other two keys, and leaves the field at its
    // default.
    if (const engine::Value* session = map.find(protocol::progress_key::session); session && !session->isNull()) {
        const std::string* text = session->asString();
        if (!text)
            return Error::type(QStringLiteral("Scan progress \"session\" must be text"));
        activity.session = QString::fromStdString(*text);
    }
    if (const engine::Value* paths = map.find(protocol::progress_key::paths); paths && !paths->isNull()) {
        const engine::List* list = paths->asList();
        if (!list)
            return Error::type(QStringLiteral("Scan progress \"paths\" must be a list"));
        for (const engine::Value& element : *list) {
            if (activity.paths.size() >= kMaxPaths)
                break;
            // Elements that are not text are skipped without using up a place: [1, "a", "b", "c",
            // "d"] gives a, b, c.
            if (const std::string* text = element.asString())
                activity.paths.append(QString::fromStdString(*text));
        }
    }
    if (const engine::Value* checked = map.find(protocol::progress_key::checked); checked && !checked->isNull()) {
        // The integer form is tried first, because a double cannot hold every whole number above
        // 2^53.
        if (const auto whole = checked->asInt()) {
            activity.checked = *whole;
        } else if (const auto real = checked->asDouble()) {
            // Cut to an integer; a value no integer can hold is a wrong shape.
            const double cut = std::trunc(*real);
            // The bounds lie just inside the 64-bit range of about 9.22e18 either way, as casting
            // a double beyond it is undefined. A value of -2.7 is cut to -2 and accepted.
            if (!std::isfinite(cut) || cut < -9.2e18 || cut > 9.2e18)
                return Error::type(QStringLiteral("Scan progress \"checked\" is out of range"));
            activity.checked = static_cast<std::int64_t>(cut);
        } else {
            return Error::type(QStringLiteral("Scan progress \"checked\" must be a number"));
        }
    }
    return activity;
}

ScanActivity ScanActivity::visit(const QString& path) const
{
    ScanActivity next;
    next.session = session;
    next.paths.append(path);
    // Visiting b on [a, b, c] gives [b, a, c]; visiting d gives [d, a, b], and c drops out.
    for (const QString& old : paths) {
        if (next.paths.size() >= kMaxPaths)
            break;
        if (old != path)
            next.paths.append(old);
    }
    // The count stays at the largest value, since signed overflow is undefined.
    next.checked = checked < std::numeric_limits<std::int64_t>::max() ? checked + 1 : checked;
    return next;
}

}  // namespace bn
