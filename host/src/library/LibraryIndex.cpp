#include "host/src/library/LibraryIndex.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <future>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "base/Fd.h"
#include "base/FileLock.h"
#include "base/LinkedFile.h"
#include "base/Paths.h"
#include "engine/StandardCodec.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/folders/FolderScanStore.h"
#include "protocol/LibraryEntry.h"
#include "protocol/LoadReply.h"
#include "protocol/SentLibraryEntry.h"

namespace bnhost::library {

namespace {

namespace key = protocol::entry_key;

[[noreturn]] void invalid() { throw HostFailure(HostError::invalidCache); }

// The groups cut to the kept paths.
std::vector<std::vector<std::string>> cutGroups(const std::vector<std::vector<std::string>>& groups,
                                                const std::unordered_set<std::string_view>& kept)
{
    std::vector<std::vector<std::string>> result;
    for (const std::vector<std::string>& group : groups) {
        std::vector<std::string> left;
        for (const std::string& path : group)
            if (kept.count(path))
                left.push_back(path);
        if (left.size() >= 2)
            result.push_back(std::move(left));
    }
    return result;
}

// What the filter asks of an entry, a record or a map.
struct EntryFacts {
    // "bytes" at least 0; "stamp", "fileId" and "name" texts; "created" and
    // "modified" numbers.
    bool wellFormed = false;
    // A file: "app" false and "identity" a text.
    bool file = false;
    const std::string* path = nullptr;      // when a text
    const std::string* identity = nullptr;  // when a text
    const std::string* area = nullptr;      // the stored area, when a text
};

EntryFacts factsOf(const StoredEntry& stored)
{
    if (const auto* record = std::get_if<protocol::LibraryEntry>(&stored))
        return {record->bytes >= 0, !record->app, &record->path, &record->identity, &record->area};
    const LooseValue& entry = std::get<LooseEntry>(stored).value;
    EntryFacts facts;
    const std::optional<std::int64_t> bytes = looseWholeNumber(entry, key::bytes);
    facts.wellFormed = bytes && *bytes >= 0 && looseText(entry, key::stamp) && looseText(entry, key::fileId)
                       && looseText(entry, key::name) && looseWholeNumber(entry, key::created)
                       && looseWholeNumber(entry, key::modified);
    facts.path = looseText(entry, key::path);
    facts.identity = looseText(entry, key::identity);
    facts.area = looseText(entry, key::area);
    facts.file = looseFlag(entry, key::app) == std::optional<bool>(false) && facts.identity;
    return facts;
}

// The fields the scanner checks an entry by.
protocol::SentLibraryEntry checkedForm(const StoredEntry& stored)
{
    if (const auto* record = std::get_if<protocol::LibraryEntry>(&stored))
        return protocol::SentLibraryEntry::of(*record);
    return sentForm(std::get<LooseEntry>(stored));
}

// The entry's "area" set to `area`; a loose entry without one stays so.
void setArea(StoredEntry& stored, const std::string& area)
{
    if (auto* record = std::get_if<protocol::LibraryEntry>(&stored)) {
        record->area = area;
        return;
    }
    LooseValue& entry = std::get<LooseEntry>(stored).value;
    if (const auto found = entry.find(key::area); found != entry.end())
        *found = area;
}

}  // namespace

LibraryIndex::LibraryIndex(LibraryScanner& scanner, std::string dataHome, std::optional<std::string> fileOverride)
    : scanner_(scanner),
      dataHome_(std::move(dataHome)),
      override_(std::move(fileOverride))
{}

std::uint64_t LibraryIndex::vouchKey(const std::string& path, const std::string& identity)
{
    const std::uint64_t p = std::hash<std::string>{}(path);
    const std::uint64_t i = std::hash<std::string>{}(identity);
    return p ^ (i + 0x9e3779b97f4a7c15ULL + (p << 6) + (p >> 2));
}

void LibraryIndex::vouch(const protocol::LibraryScanRows& walk)
{
    vouched_.clear();
    vouched_.reserve(walk.entries.size());
    for (const protocol::LibraryEntry& entry : walk.entries)
        if (!entry.app)
            vouched_.insert(vouchKey(entry.path, entry.identity));
}

CheckedLibrary LibraryIndex::check(LibraryDocument document, bool trustChecked)
{
    // What this filter keeps replaces what was checked before, whatever
    // happens below.
    std::unordered_set<std::uint64_t> vouched;
    vouched.swap(vouched_);
    if (!trustChecked)
        vouched.clear();
    const DocumentHead& head = document.head;
    if (head.version != protocol::kLibraryScanVersion)
        invalid();
    if (!document.entries || document.entries->size() > protocol::kMaxLibraryEntries)
        invalid();
    for (const StoredEntry& entry : *document.entries)
        if (const auto* loose = std::get_if<LooseEntry>(&entry); loose && !loose->value.is_object())
            invalid();
    if (!head.scannedAt || looseWholeNumber(*head.scannedAt).value_or(0) < 1)
        invalid();

    CheckedLibrary result;
    result.entries.reserve(document.entries->size());
    const LibraryScanner::SharedFolderChecks shared(scanner_);
    bool dropped = false;
    // Files that changed since they were described: read again and kept,
    // outside the groups until they are compared again.
    std::unordered_set<std::string> changed;
    for (StoredEntry& entry : *document.entries) {
        EntryFacts facts = factsOf(entry);
        bool keep = facts.wellFormed;
        std::string path;
        if (keep && facts.file && !vouched.empty() && facts.path
            && vouched.count(vouchKey(*facts.path, *facts.identity)))
            path = *facts.path;
        if (keep && path.empty()) {
            try {
                LibraryScanner::Recheck now = scanner_.recheck(checkedForm(entry));
                path = std::move(now.path);
                if (now.changed) {
                    entry = std::move(*now.changed);
                    facts = factsOf(entry);
                    if (facts.file)
                        changed.insert(path);
                }
            } catch (...) {
                keep = false;
            }
        }
        if (!keep) {
            dropped = true;
            continue;
        }
        if (facts.file)
            vouched_.insert(vouchKey(path, *facts.identity));
        // The area is the host's to say, whatever was stored. An entry that
        // says it already is kept as it came, not copied.
        const std::string area = scanner_.area(path);
        if (!facts.area || *facts.area != area)
            setArea(entry, area);
        result.entries.push_back(std::move(entry));
    }
    document.entries.reset();
    std::unordered_set<std::string_view> keptPaths;
    keptPaths.reserve(result.entries.size());
    for (const StoredEntry& entry : result.entries)
        if (const std::string& path = *factsOf(entry).path; !changed.count(path))
            keptPaths.insert(path);
    const bool groupsSound = !head.groupsGiven || head.groups;
    if (head.groups)
        result.groups = cutGroups(*head.groups, keptPaths);
    result.duplicatesChecked =
        !dropped && changed.empty() && groupsSound && head.duplicatesChecked == std::optional<bool>(true);
    result.skipped = head.skipped.value_or(0);
    result.complete = head.complete == std::optional<bool>(true);
    // "scannedAt" goes back as it was given.
    result.scannedAt = *head.scannedAt;
    return result;
}

void LibraryIndex::hold(std::string session, protocol::LibraryScanRows walk)
{
    vouch(walk);
    held_.reset();  // waits for the text of the walk before
    held_.emplace();
    held_->session = std::move(session);
    held_->rows = std::move(walk);
    // The walk's entries as the file holds them, written on other threads
    // while the app reads the walk: its save then only adds the groups.
    std::vector<const protocol::LibraryEntry*> entries;
    entries.reserve(held_->rows.entries.size());
    for (const protocol::LibraryEntry& row : held_->rows.entries)
        entries.push_back(&row);
    held_->writing = std::async(std::launch::async, [entries = std::move(entries)] {
        return libraryJson(entries, protocol::LibraryScanDocument{});
    });
}

namespace {

// The files vouched for after a save kept those of `keys`: usually every
// file was vouched for and is kept, the same set again.
std::unordered_set<std::uint64_t> keptFiles(std::unordered_set<std::uint64_t> vouched,
                                            const std::vector<std::uint64_t>& keys, bool dropped)
{
    if (!dropped && keys.size() == vouched.size()
        && std::all_of(keys.begin(), keys.end(), [&](std::uint64_t key) { return vouched.count(key) != 0; }))
        return vouched;
    std::unordered_set<std::uint64_t> kept;
    kept.reserve(keys.size());
    kept.insert(keys.begin(), keys.end());
    return kept;
}

// The document around a held walk's entries: the request's groups cut to
// the kept paths (`grouped`), its flags, and "duplicatesChecked" only when
// nothing was dropped.
protocol::LibraryScanDocument walkFrame(const protocol::LibraryWalkSave& request,
                                        const std::unordered_map<std::string_view, bool>& grouped, bool dropped)
{
    protocol::LibraryScanDocument frame;
    for (const std::vector<std::string>& group : request.groups) {
        std::vector<std::string> left;
        for (const std::string& path : group)
            if (grouped.at(path))
                left.push_back(path);
        if (left.size() >= 2)
            frame.groups.push_back(std::move(left));
    }
    frame.scannedAt = request.scannedAt;
    frame.duplicatesChecked = !dropped && request.duplicatesChecked;
    frame.skipped = request.skipped;
    frame.complete = request.complete;
    return frame;
}

}  // namespace

bool LibraryIndex::saveWalk(const protocol::LibraryWalkSave& request)
{
    if (!held_ || held_->session != request.session)
        return false;
    if (!request.inRange())
        invalid();
    // The filter of save() over the held entries: what it keeps replaces
    // what was checked before.
    std::unordered_set<std::uint64_t> vouched;
    vouched.swap(vouched_);
    std::vector<const protocol::LibraryEntry*> kept;
    kept.reserve(held_->rows.entries.size());
    std::deque<protocol::LibraryEntry> moved;  // kept entries whose area changed
    // The paths of the groups, each found when its entry is kept.
    std::unordered_map<std::string_view, bool> grouped;
    for (const std::vector<std::string>& group : request.groups)
        for (const std::string& path : group)
            grouped.emplace(path, false);
    const LibraryScanner::SharedFolderChecks shared(scanner_);
    bool dropped = false;
    std::vector<std::uint64_t> keys;  // of the kept files
    keys.reserve(held_->rows.entries.size());
    for (const protocol::LibraryEntry& row : held_->rows.entries) {
        const std::uint64_t key = vouchKey(row.path, row.identity);
        if (row.app || !vouched.count(key)) {
            try {
                scanner_.current(protocol::SentLibraryEntry::of(row), false);
            } catch (...) {
                dropped = true;
                continue;
            }
        }
        if (!row.app)
            keys.push_back(key);
        if (const auto found = grouped.find(row.path); found != grouped.end())
            found->second = true;
        // The area is the host's to say, as in check().
        if (std::string area = scanner_.area(row.path); area != row.area) {
            moved.push_back(row);
            moved.back().area = std::move(area);
            kept.push_back(&moved.back());
        } else {
            kept.push_back(&row);
        }
    }
    vouched_ = keptFiles(std::move(vouched), keys, dropped);
    const protocol::LibraryScanDocument frame = walkFrame(request, grouped, dropped);
    // Every entry as walked: the same entries' text as the last such save.
    const bool asWalked = !dropped && moved.empty();
    std::optional<LibraryText> earlier = std::move(held_->written);
    held_->written.reset();
    if (!earlier && held_->writing.valid()) {
        try {
            earlier = held_->writing.get();
        } catch (...) {
            // Written below instead.
        }
    }
    const bool reuse = asWalked && earlier;
    std::optional<LibraryText> text = reuse ? libraryJson(earlier->entries(), frame) : libraryJson(kept, frame);
    earlier.reset();
    if (!text)
        invalid();
    store(text->text);
    // A comparison's groups are the walk's last change: its memory goes back.
    if (request.duplicatesChecked)
        held_.reset();
    else if (asWalked)
        held_->written = std::move(text);
    return true;
}

void LibraryIndex::save(LibraryDocument document)
{
    const std::optional<std::string> text = check(std::move(document), true).json();
    if (!text)
        invalid();
    store(*text);
}

void LibraryIndex::store(const std::string& text)
{
    if (text.size() > kMaxBytes)
        throw HostFailure(HostError::tooLarge);
    const std::string file = cacheFile();
    // The folder's lock (the folder scan file takes it too) lets each save
    // clear what an interrupted one left ("<name>.writing" and the hidden
    // ".<name>.<random>.writing"); a file the user made a link is written
    // through it.
    const bn::fs::UniqueFd folder(::open(bn::splitParent(file).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || !bn::fs::flockExclusively(folder.get()))
        throw std::system_error(errno, std::generic_category(), "library index folder");
    const std::optional<std::string> target = bn::fs::fileToReplace(file);
    if (!target)
        throw std::system_error(errno, std::generic_category(), "library index link");
    const auto failure = bn::fs::writeFileAtomically(*target, text, {.mode = 0600, .lockHeld = true});
    // Once renamed the new file is in place; only a failed flush of the
    // folder comes after that.
    if (failure && failure->step != bn::fs::AtomicWriteFailure::Step::flushFolder)
        throw std::system_error(failure->error, std::generic_category(), "library index write");
}

engine::Bytes LibraryIndex::loadEncoded(std::optional<LibraryDocument> current,
                                        const std::vector<protocol::Location>& locations,
                                        const std::optional<std::string>& notice)
{
    std::optional<CheckedLibrary> scan;
    if (current) {
        scan = check(std::move(*current), false);
    } else {
        try {
            // Through a link the user made; only a regular file is read.
            std::optional<LibraryDocument> document;
            {
                const bn::fs::UniqueFd fd(::open(cacheFile().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                const std::optional<std::string> text =
                    fd.valid() ? bn::fs::readCappedFile(fd.get(), kMaxBytes) : std::nullopt;
                if (text)
                    document = LibraryDocument::fromJson(*text);
            }  // the text is gone before the entries are checked
            if (document)
                scan = check(std::move(*document), false);
        } catch (...) {
            // Any problem with the stored file means there is no stored scan.
        }
    }
    // {"locations", "scan" when there is one, "notice" when given}, as
    // protocol::LoadReply writes it.
    engine::Bytes out;
    out.reserve(scan ? scan->encodedSizeHint() : 256);
    engine::encodeMapHeader(out, 1 + (scan ? 1 : 0) + (notice ? 1 : 0));
    engine::encodeText(out, protocol::load_key::locations);
    engine::encodeListHeader(out, locations.size());
    for (const protocol::Location& location : locations)
        engine::encodeTo(out, location.toValue());
    if (scan) {
        engine::encodeText(out, protocol::load_key::scan);
        scan->encodeTo(out);
    }
    if (notice) {
        engine::encodeText(out, protocol::load_key::notice);
        engine::encodeText(out, *notice);
    }
    return out;
}

std::string LibraryIndex::cacheFile() const
{
    if (override_)
        return *override_;
    FolderResult<std::string> folder = FolderScanStore::indexFolder(dataHome_);
    if (const FolderError* e = failureOf(folder))
        throw std::system_error(e->kind == FolderError::Kind::system ? e->error : ENOENT, std::generic_category(),
                                "library index folder");
    return std::get<std::string>(folder) + "/" + kFileName;
}

}  // namespace bnhost::library
