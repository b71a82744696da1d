/*
 * Keeps the list of folder grants in the settings file and works out which of them can be used at
 * the moment. Changes go through update(), which edits a fresh copy of the stored records,
 * activates them and only then replaces records_ and active_. The queries read just those two
 * members, so they reflect the last update and need a reload() first. Activation checks a record's
 * bookmark, kind rule and folder access, and enters its id in active_. Once the file proves
 * unreadable, broken_ stops further updates and the store stays empty.
 */
#include "host/src/grants/GrantStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QUuid>
#include <array>

#include "base/FolderNames.h"
#include "base/UserFolders.h"
#include "base/Utf8.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/grants/GrantBookmark.h"
#include "host/src/storage/HostPaths.h"
#include "host/src/storage/SystemFolders.h"

namespace bnhost {
namespace {

// Both the set of valid kinds and their precedence: kindFor returns the earliest of these when one
// folder has several grants.
constexpr std::array<const char*, 5> kKindOrder = {"developer", "applications", "downloads", "files", "projects"};

// A missing key and a value that is not a string both give an empty string; callers that must tell
// these from a stored empty string ask hasText first.
std::string text(const nlohmann::ordered_json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool hasText(const nlohmann::ordered_json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string();
}

std::optional<BookmarkBytes> bookmarkOf(const nlohmann::ordered_json& record)
{
    const auto it = record.find("bookmark");
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    const std::string& encoded = it->get_ref<const std::string&>();
    // Aborting on errors rejects a damaged bookmark as a whole; the lenient mode would skip bad
    // characters and yield different bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(encoded), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return BookmarkBytes(decoded.decoded.begin(), decoded.decoded.end());
}

std::string encodeBookmark(const BookmarkBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toBase64()
        .toStdString();
}

// A folder needs read permission to be listed and execute permission to reach what is inside, so
// both are required. stat follows links, so a link to a folder passes.
bool readableFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

}  // namespace

// The home is resolved once here because later rules compare it as text with folders that are
// resolved too; a home reached through a link would otherwise never match.
GrantStore::GrantStore(std::optional<std::string> homeOverride, std::optional<std::string> settingsPath)
    : home_(resolvedPath(homeOverride ? *homeOverride : bn::fs::homeFolder())),
      file_(settingsPath ? *settingsPath : bn::fs::configHome() + "/BrightNook/settings.json")
{}

bool GrantStore::isKind(const std::string& kind)
{
    for (const char* k : kKindOrder)
        if (kind == k)
            return true;
    return false;
}

void GrantStore::reload()
{
    if (broken_)
        return;
    // Folders that moved or got a new device number are written back.
    update([](std::vector<Record>&) { return true; });
}

// An empty list is valid. A single element that is not an object rejects the whole list, since the
// record helpers look up keys in each element.
bool GrantStore::isRecordList(const nlohmann::ordered_json& list)
{
    if (!list.is_array())
        return false;
    for (const auto& element : list)
        if (!element.is_object())
            return false;
    return true;
}

// An unreadable file takes precedence over an earlier write problem, because then no grant is in
// use at all.
std::optional<std::string> GrantStore::settingsNotice() const
{
    if (!broken_)
        return writeProblem_;
    return "The settings file " + file_.path() +
           " could not be read, so saved access is not used; it was kept unchanged. Fix or remove it, then open "
           "BrightNook again.";
}

// Nothing here sets broken_ back to false, so repairing the file takes effect only with a new
// store. Both members are cleared together to keep active_ free of ids without a record.
void GrantStore::markBroken()
{
    broken_ = true;
    records_.clear();
    active_.clear();
}

bool GrantStore::update(const std::function<bool(std::vector<Record>&)>& change)
{
    if (broken_)
        return false;
    // Work happens on local copies, so a failed write cannot leave a half-applied change in the
    // members.
    std::vector<Record> records;
    std::map<std::string, std::string> active;
    bool malformed = false;
    const SettingsFile::Update result = file_.update([&](nlohmann::ordered_json& settings) {
        const auto it = settings.find(kKey);
        if (it != settings.end()) {
            // Not a list of records: unreadable, so that no grant is erased.
            if (!isRecordList(*it)) {
                // Returning false alone would look like a change with nothing to write; the flag
                // lets the code after the call tell the two apart.
                malformed = true;
                return false;
            }
            records.assign(it->begin(), it->end());
        }
        // The change runs before activation, so a record it adds or alters is checked in the same
        // pass, and paths and bookmarks renewed by activate are part of what gets written.
        // Activation also runs when nothing is to be written, to refresh the copy taken into
        // memory.
        const bool keep = change(records);
        for (auto& record : records)
            activate(record, active);
        if (!keep)
            return false;
        // Only this key is replaced; the other settings in the document keep their values.
        settings[kKey] = nlohmann::ordered_json(records);
        return true;
    });
    if (malformed || result == SettingsFile::Update::broken) {
        markBroken();
        return false;
    }
    // The local copies hold a change that was not saved, so they are dropped and the stored
    // records are read again.
    if (result == SettingsFile::Update::failed || result == SettingsFile::Update::danglingLink) {
        if (result == SettingsFile::Update::danglingLink)
            writeProblem_ = "The settings file " + file_.path() + " is a link to " + file_.linkText() +
                            ", which does not exist, so access cannot be saved. Create that file or remove the "
                            "link, then try again.";
        // Nothing was written: the records stay as they are on disk.
        readWithoutWriting();
        return false;
    }
    if (result == SettingsFile::Update::written)
        writeProblem_.reset();
    records_ = std::move(records);
    active_ = std::move(active);
    return true;
}

// Fallback after a failed write. Activation may still renew a path or bookmark, but only in
// memory. If the settings value stays null, find() gives end() and the store simply has no
// records.
void GrantStore::readWithoutWriting()
{
    nlohmann::ordered_json settings;
    if (file_.read(settings) == SettingsFile::Status::broken)
        return markBroken();
    std::vector<Record> records;
    if (const auto it = settings.find(kKey); it != settings.end()) {
        if (!isRecordList(*it))
            return markBroken();
        records.assign(it->begin(), it->end());
    }
    std::map<std::string, std::string> active;
    for (auto& record : records)
        activate(record, active);
    records_ = std::move(records);
    active_ = std::move(active);
}

// Checks the record's own fields first and touches the file system only when they hold. The rule
// is tested on the folder with links resolved, not on the path inside the bookmark, so a link
// cannot bring in a folder its kind does not allow. The folder must be UTF-8 because it is stored
// as JSON text.
std::optional<std::string> GrantStore::usableFolder(const Record& record) const
{
    const auto bookmark = bookmarkOf(record);
    if (!bookmark || !hasText(record, "kind"))
        return std::nullopt;
    const std::string kind = text(record, "kind");
    if (!isKind(kind))
        return std::nullopt;
    const auto resolution = resolveBookmark(*bookmark);
    if (!resolution)
        return std::nullopt;
    const std::string folder = resolvedPath(resolution->path);
    if (!bn::isValidUtf8(folder) || !readableFolder(folder) || !meetsRule(kind, folder))
        return std::nullopt;
    return folder;
}

// A record that fails the check is left as it was and gets no entry in active, so it remains in
// the list as an inactive location with its last known path.
void GrantStore::activate(Record& record, std::map<std::string, std::string>& active) const
{
    const std::optional<std::string> folder = hasText(record, "id") ? usableFolder(record) : std::nullopt;
    if (!folder)
        return;
    active[text(record, "id")] = *folder;
    record["path"] = *folder;
    // Resolved again because usableFolder returns only the folder, not the stale flag. The
    // bookmark is known to decode, since usableFolder has just done so.
    const auto resolution = resolveBookmark(*bookmarkOf(record));
    if (resolution && resolution->stale) {
        try {
            // Made from the path the user picked, not from the resolved folder, so a grant given
            // through a link goes on following that link.
            record["bookmark"] = encodeBookmark(makeBookmark(resolution->path));
        } catch (const std::exception&) {
            // Keeps working with the old bookmark; the next reload tries again.
        }
    }
}

// An "applications" grant may be any folder that is not a system folder:
// AppImages live wherever the user keeps them.
bool GrantStore::meetsRule(const std::string& kind, const std::string& folder) const
{
    // The system folder test comes first and holds for every kind; the one exception is a
    // "developer" grant on the home itself. With home "/home/u", "developer" accepts "/home/u" but
    // not "/home/u/src".
    if (isSystemFolder(folder) && !(kind == "developer" && folder == home_))
        return false;
    if (kind == "developer")
        return folder == home_;
    if (kind == "downloads")
        return isDownloadsFolder(folder);
    return kind == "applications" || kind == "files" || kind == "projects";
}

// Expects a folder with links already resolved, as the comparison is by text. The user folders are
// read on each call, so a changed Downloads setting counts from the next check.
bool GrantStore::isDownloadsFolder(const std::string& folder) const
{
    const std::optional<std::string> downloads = bn::fs::UserFolders::read(home_)[bn::fs::UserFolder::download];
    return downloads && folder == resolvedPath(*downloads);
}

bool GrantStore::homeApplicationsReadable() const
{
    for (const std::string& folder : bn::fs::foldersNamedIgnoringCase(home_, "Applications"))
        if (::access(folder.c_str(), R_OK) == 0)
            return true;
    return false;
}

// A record without a kind is reported as "projects". It is active only if it has an id and that id
// passed the last activation.
protocol::Location GrantStore::location(const Record& record) const
{
    const std::string id = text(record, "id");
    return protocol::Location{
        id,
        hasText(record, "kind") ? text(record, "kind") : std::string(protocol::location_kind::projects),
        text(record, "path"),
        hasText(record, "id") && active_.count(id) > 0,
    };
}

std::optional<protocol::Location> GrantStore::locationOf(const std::string& id) const
{
    for (const auto& record : records_)
        if (hasText(record, "id") && text(record, "id") == id)
            return location(record);
    return std::nullopt;
}

std::vector<protocol::Location> GrantStore::locations() const
{
    std::vector<protocol::Location> list;
    list.reserve(records_.size());
    for (const auto& record : records_)
        list.push_back(location(record));
    return list;
}

// Takes the folder from active_ rather than from the record; records without a text id cannot be
// looked up there and are skipped.
std::vector<ActiveGrant> GrantStore::activeGrants() const
{
    std::vector<ActiveGrant> grants;
    for (const auto& record : records_) {
        if (!hasText(record, "id"))
            continue;
        const auto it = active_.find(text(record, "id"));
        if (it != active_.end())
            grants.push_back({it->first, text(record, "kind"), it->second});
    }
    return grants;
}

// Matches the exact resolved folder, not folders inside it. If the home is granted as "files" and
// as "developer", the answer is "developer", whatever the stored order.
std::optional<std::string> GrantStore::kindFor(const std::string& path) const
{
    std::vector<std::string> kinds;
    for (const auto& record : records_) {
        if (!hasText(record, "id"))
            continue;
        const auto it = active_.find(text(record, "id"));
        if (it != active_.end() && it->second == path && hasText(record, "kind"))
            kinds.push_back(text(record, "kind"));
    }
    for (const char* kind : kKindOrder)
        for (const auto& k : kinds)
            if (k == kind)
                return k;
    return std::nullopt;
}

protocol::Location GrantStore::grant(const std::string& pickedPath, const std::string& kind)
{
    // The rule is judged on the resolved folder, while the bookmark below keeps the picked path.
    // Picking a link "/home/u/work" to "/data/work" stores the path "/data/work" and a bookmark of
    // "/home/u/work".
    const std::string folder = resolvedPath(pickedPath);
    if (!isKind(kind) || !meetsRule(kind, folder))
        throw HostFailure(HostError::wrongLocation);

    // A path that is not UTF-8 cannot be stored or reported without changing it.
    if (!bn::isValidUtf8(pickedPath) || !bn::isValidUtf8(folder))
        throw HostFailure(HostError::denied);
    // Must follow the UTF-8 test: the bookmark is dumped as strict JSON, which throws a JSON
    // exception on other bytes instead of the denied failure.
    const BookmarkBytes bookmark = makeBookmark(pickedPath);

    Record record = Record::object();
    // A placeholder, since the real id is known only once the stored records are at hand.
    // usableFolder does not look at it.
    record["id"] = "";
    record["kind"] = kind;
    record["path"] = folder;
    record["bookmark"] = encodeBookmark(bookmark);
    // A file, a FIFO or a device picked instead of a folder: nothing is stored.
    if (!usableFolder(record))
        throw HostFailure(HostError::denied);

    std::string id;
    const bool stored = update([&](std::vector<Record>& records) {
        // Starts from nothing on each run, so the callback does not depend on an earlier run.
        id.clear();
        for (const auto& r : records) {
            // Picking the same folder again for the same kind keeps its id, so ids held by callers
            // stay valid. The same folder under another kind gets a record and id of its own.
            if (text(r, "path") == folder && text(r, "kind") == kind && hasText(r, "id")) {
                id = text(r, "id");
                break;
            }
        }
        if (id.empty())
            id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        // Removing before appending leaves one record per reused id, now at the end of the list
        // with a fresh bookmark.
        std::erase_if(records, [&](const Record& r) { return hasText(r, "id") && text(r, "id") == id; });
        record["id"] = id;
        records.push_back(record);
        return true;
    });
    // The folder can change between the first check and the update, so the result is tested again.
    // An id in active_ comes from a record in records_, so locationOf finds it.
    if (!stored || !active_.count(id))
        throw HostFailure(HostError::denied);
    return *locationOf(id);
}

// Tells whether a grant of one kind can serve a request for another. For "downloads", a "files"
// grant on the home or on the Downloads folder is enough, but one on "/data/docs" is not.
// "developer" itself is not covered here; existingGrant handles it through the home rule.
bool GrantStore::covers(const std::string& requested, const Record& record) const
{
    const std::string kind = text(record, "kind");
    const std::string path = text(record, "path");
    if (requested == "files")
        return kind == "developer" || kind == "files" || kind == "downloads";
    if (requested == "downloads")
        return kind == "downloads" || ((kind == "developer" || kind == "files") && path == home_)
               || (kind == "files" && isDownloadsFolder(path));
    if (requested == "applications")
        return kind == "applications" || (kind == "developer" && homeApplicationsReadable());
    if (requested == "projects")
        return kind == "developer" || kind == "projects";
    return false;
}

std::optional<protocol::Location> GrantStore::existingGrant(const std::string& kind)
{
    // These point into records_ and become invalid as soon as update() replaces that vector.
    std::vector<const Record*> activeRecords;
    for (const auto& record : records_)
        if (hasText(record, "id") && active_.count(text(record, "id")))
            activeRecords.push_back(&record);

    // "projects" is left out: a "developer" grant still serves it through covers(), but asking for
    // it does not change the kind of any record.
    const bool homeRule = kind == "developer" || kind == "files" || kind == "downloads"
                          || (kind == "applications" && homeApplicationsReadable());
    if (homeRule) {
        for (const Record* record : activeRecords) {
            if (text(*record, "path") != home_)
                continue;
            if (text(*record, "kind") == "developer")
                return location(*record);
            // Copied because the record it comes from is gone after the update.
            const std::string id = text(*record, "id");
            // With a "files" grant on the home and a request for "downloads", the stored kind
            // becomes "developer" and the id stays the same. The record is looked up again by id,
            // as the list on disk may have changed; if it is no longer there, nothing is written.
            update([&](std::vector<Record>& records) {
                for (auto& r : records) {
                    if (hasText(r, "id") && text(r, "id") == id) {
                        r["kind"] = "developer";
                        return true;
                    }
                }
                return false;
            });
            // Read from the new records, so the caller sees the kind the store now holds, or
            // nullopt if the record has gone.
            return locationOf(id);
        }
    }
    for (const Record* record : activeRecords)
        if (covers(kind, *record))
            return location(*record);
    return std::nullopt;
}

// An unknown id removes nothing and asks for no write, though the records are still read and
// activated again.
void GrantStore::forget(const std::string& id)
{
    update([&](std::vector<Record>& records) {
        return std::erase_if(records, [&](const Record& r) { return hasText(r, "id") && text(r, "id") == id; }) > 0;
    });
}

}  // namespace bnhost
