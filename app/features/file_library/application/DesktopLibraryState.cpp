/*
 * Answers questions about a library state from its fields alone: which review shows a message or
 * an undo, whether a stop request fits, and what the grants cover. Scopes are compared as plain
 * strings, so callers should take them from library_scope::of. Access needs a grant that is
 * available, not merely listed.
 */
#include "app/features/file_library/application/DesktopLibraryState.h"

#include <algorithm>
#include <initializer_list>

#include "protocol/LibraryEntry.h"
#include "protocol/Location.h"

namespace bn {

namespace {

bool hasAvailable(const std::vector<FolderGrant>& locations, std::initializer_list<const char*> kinds)
{
    return std::any_of(locations.begin(), locations.end(), [&](const FolderGrant& l) {
        return l.available && std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return l.kind == k; });
    });
}

}  // namespace

QString library_scope::of(DesktopLibraryCategory category, bool downloadsOnly)
{
    // Downloads wins over the category: Large with downloadsOnly gives "downloads", not "large".
    if (downloadsOnly)
        return QStringLiteral("downloads");
    switch (category) {
    case DesktopLibraryCategory::Duplicates:
        return QStringLiteral("duplicates");
    case DesktopLibraryCategory::Large:
        return QStringLiteral("large");
    case DesktopLibraryCategory::Inactive:
        return QStringLiteral("inactive");
    case DesktopLibraryCategory::Apps:
        return QStringLiteral("apps");
    }
    return QString();
}

bool DesktopLibraryState::showsMessageIn(const QString& scope) const
{
    return messageScope.isEmpty() || messageScope == scope;
}

bool DesktopLibraryState::canUndoIn(const QString& scope) const
{
    return std::find(undoScopes.begin(), undoScopes.end(), scope) != undoScopes.end();
}

bool DesktopLibraryState::cancellable() const
{
    if (!busy)
        return false;
    // The stage's wording decides, case included: rewording a stage so that it no longer starts
    // with one of these takes away its stop.
    for (const char* prefix : {"Scanning", "Comparing", "Deleting", "Moving"})
        if (stage.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

bool DesktopLibraryState::fileAccess() const
{
    namespace kind = protocol::location_kind;
    return hasAvailable(locations, {kind::developer, kind::files, kind::downloads});
}

bool DesktopLibraryState::downloadAccess() const
{
    namespace kind = protocol::location_kind;
    if (hasAvailable(locations, {kind::developer, kind::downloads}))
        return true;
    // Only a files grant can still count here, since the other two kinds have just failed. It
    // covers Downloads only if the scan lists an entry from that area.
    if (!fileAccess() || !scan)
        return false;
    return std::any_of(scan->entries().begin(), scan->entries().end(),
                       [](const EntryPtr& e) { return e->area == protocol::library_area::downloads; });
}

bool DesktopLibraryState::appAccess() const
{
    namespace kind = protocol::location_kind;
    return hasAvailable(locations, {kind::developer, kind::applications});
}

}  // namespace bn
