/*
 * Keeps a small JSON file for a removal in progress, so that a later start can find what was
 * interrupted. turn gives one removal at a time the right to act; begin writes the record and
 * returns its key, update rewrites it under that key, and finish deletes it. What is left over is
 * read by pending, which separates usable records from unreadable files, and setAside moves a file
 * out of its sight into a subfolder. The file name alone tells records, unfinished writes and
 * other files apart, so the suffixes and the leading dot matter throughout.
 */
#include "host/src/folders/RemovalJournal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <QUuid>
#include <cerrno>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "base/FolderListing.h"
#include "base/Folders.h"
#include "base/Paths.h"

namespace bnhost {

namespace {

using bn::fs::UniqueFd;
using nlohmann::json;

constexpr const char* kSuffix = ".removal";
constexpr const char* kSetAsideFolder = "set-aside";
// 65536 bytes; a larger file is reported as unreadable and not parsed.
constexpr std::size_t kMaxRecordBytes = 64 * 1024;
// Bounds the names gathered in one pass over the folder, and with them the memory and time a
// crowded folder can cost.
constexpr int kMaxPending = 10000;

}  // namespace

std::string RemovalRecord::toJson() const
{
    // Device and inode are written as unsigned numbers because fromJson accepts no other kind for
    // them.
    json j{{"kind", kind == Kind::trash ? "trash" : "deletion"},
           {"parent", parent},
           {"name", name},
           {"type", type == ItemType::folder ? "folder" : "file"},
           {"device", static_cast<std::uint64_t>(item.dev)},
           {"inode", static_cast<std::uint64_t>(item.ino)}};
    // The two are written together or not at all, and fromJson refuses a record that has just one.
    if (!id.empty()) {
        j["id"] = id;
        j["root"] = root;
    }
    if (item.birth) {
        j["birthSeconds"] = item.birth->seconds;
        j["birthNanoseconds"] = item.birth->nanoseconds;
    }
    if (kind == Kind::trash) {
        j["trashDir"] = trashDir;
        j["trashName"] = trashName;
    } else {
        j["staged"] = staged;
    }
    // dump() throws on text that is not valid UTF-8, so paths and names must be checked before
    // they are put into a record.
    return j.dump();
}

std::optional<RemovalRecord> RemovalRecord::fromJson(const std::string& text)
{
    // With exceptions turned off, malformed text gives a discarded value, which is no object and
    // so ends in nullopt.
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object())
        return std::nullopt;
    const auto textOf = [&j](const char* key) -> std::optional<std::string> {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    const auto numberOf = [&j](const char* key) -> std::optional<std::uint64_t> {
        const auto it = j.find(key);
        // Negative numbers and fractions are refused here, so that the casts below do not turn -1
        // into a huge inode.
        if (it == j.end() || !it->is_number_unsigned())
            return std::nullopt;
        return it->get<std::uint64_t>();
    };
    RemovalRecord r;
    const auto kind = textOf("kind"), parent = textOf("parent"), name = textOf("name"), type = textOf("type");
    const auto device = numberOf("device"), inode = numberOf("inode");
    if (!kind || !parent || !name || !type || !device || !inode)
        return std::nullopt;
    if (*kind != "trash" && *kind != "deletion")
        return std::nullopt;
    r.kind = *kind == "trash" ? Kind::trash : Kind::deletion;
    r.parent = *parent;
    r.name = *name;
    // Unlike the kind, an unknown type is not refused: whatever is not "folder" is read as a file.
    r.type = *type == "folder" ? ItemType::folder : ItemType::file;
    // An earlier version wrote neither; this one always writes both.
    if (j.contains("id") || j.contains("root")) {
        // If either key is present both must be valid. A damaged identifier thus fails the record
        // instead of passing it off as one from an earlier version.
        const auto id = textOf("id"), root = textOf("root");
        if (!id || !root || !isRemovalId(*id) || !bn::isCleanAbsolutePath(*root))
            return std::nullopt;
        r.id = *id;
        r.root = *root;
    }
    r.item.dev = static_cast<dev_t>(*device);
    r.item.ino = static_cast<ino_t>(*inode);
    // The birth time is optional. Seconds may be negative, for dates before 1970, so this accepts
    // signed numbers where numberOf would not; missing nanoseconds count as 0.
    if (const auto it = j.find("birthSeconds"); it != j.end() && it->is_number_integer()) {
        const auto ns = numberOf("birthNanoseconds");
        r.item.birth = bn::fs::BirthTime{it->get<std::int64_t>(), static_cast<std::uint32_t>(ns.value_or(0))};
    }
    // Names are single components of an absolute folder.
    const auto component = [](const std::string& s) {
        // These names are later joined to a folder, and a slash or ".." would lead out of it.
        return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos;
    };
    if (r.parent.empty() || r.parent.front() != '/' || !component(r.name))
        return std::nullopt;
    if (r.kind == Kind::trash) {
        const auto dir = textOf("trashDir"), trashName = textOf("trashName");
        if (!dir || !trashName || dir->empty() || dir->front() != '/' || !component(*trashName))
            return std::nullopt;
        r.trashDir = *dir;
        r.trashName = *trashName;
    } else {
        const auto staged = textOf("staged");
        if (!staged || !component(*staged))
            return std::nullopt;
        r.staged = *staged;
    }
    return r;
}

RemovalJournal::RemovalJournal(std::string dataHome)
    : dataHome_(std::move(dataHome)),
      folder_(bn::joinPath(dataHome_, "BrightNook/removals"))
{}

FolderResult<RemovalTurn> RemovalJournal::turn(const std::function<bool()>& stopped) const
{
    // The data folder itself is locked: nothing needs to be written for it,
    // which matters most when the disk is full.
    if (dataHome_.empty() || dataHome_.front() != '/')
        return FolderError::unavailable();
    // The process's own share comes before the lock on the folder. OwnRemoval::endAll takes the
    // same share, so a process that is ending waits for a thread that got this far. The error
    // returns below release it, as `own` goes out of scope.
    std::optional<OwnRemoval> own = OwnRemoval::begin(stopped);
    if (!own)
        return FolderError::unavailable();
    // The folder may not exist before the first removal, and there would be nothing to lock.
    if (!bn::fs::makeFolders(dataHome_, 0700))
        return FolderError::fromErrno(errno);
    UniqueFd lock(::open(dataHome_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.valid())
        return FolderError::fromErrno(errno);
    const int error = OwnRemoval::waitForLock(lock.get(), stopped);
    // The caller holds the turn as long as it keeps this object: closing the descriptor gives up
    // the lock on the folder.
    if (error == 0)
        return RemovalTurn{std::move(*own), std::move(lock)};
    if (error == EWOULDBLOCK)
        return FolderError::unavailable();
    return FolderError::fromErrno(error);
}

FolderResult<std::string> RemovalJournal::begin(const RemovalRecord& record) const
{
    if (dataHome_.empty() || dataHome_.front() != '/')
        return FolderError::unavailable();
    if (!bn::fs::makeFolders(folder_, 0700))
        return FolderError::fromErrno(errno);
    // The same identifier gives the same key, for example "<id>.removal". A record without one
    // gets 32 random hexadecimal digits. The caller must keep the key for update, setAside and
    // finish.
    const std::string key =
        (record.id.empty() ? QUuid::createUuid().toString(QUuid::Id128).toStdString() : record.id) + kSuffix;
    FolderResult<std::monostate> written = update(key, record);
    if (const FolderError* e = failureOf(written))
        return *e;
    return key;
}

// Does not create the folder, so begin must have run before.
FolderResult<std::monostate> RemovalJournal::update(const std::string& key, const RemovalRecord& record) const
{
    // A failure that brings no error number is reported as EIO, since 0 would read as success.
    if (const auto failed = bn::fs::writeFileAtomically(bn::joinPath(folder_, key), record.toJson()))
        return FolderError::fromErrno(failed->error ? failed->error : EIO);
    return std::monostate{};
}

// Lies in the journal folder but has neither the record suffix nor that of an unfinished write, so
// pending, empty and dropUnfinishedWrites pass over it.
std::string RemovalJournal::searchedList() const { return bn::joinPath(folder_, "searched-folders"); }

void RemovalJournal::forgetSearches() const { ::unlink(searchedList().c_str()); }

// The result is not looked at: a record that could not be deleted stays, and pending finds it
// again.
void RemovalJournal::finish(const std::string& key) const { ::unlink(bn::joinPath(folder_, key).c_str()); }

namespace {

std::string errorText(int error) { return std::generic_category().message(error); }

// The suffix is tested first, which also makes sure the name is not empty when front() reads it.
// The leading dot marks an unfinished write.
bool isRecordName(std::string_view name) { return name.ends_with(kSuffix) && name.front() != '.'; }

// The journal folder's entries that `wanted` picks, at most the number of
// records a run may leave: other files do not count.
std::vector<std::string> entriesOf(int dirFd, const std::function<bool(std::string_view)>& wanted)
{
    // Names are gathered before the callers open or delete anything, so the folder does not change
    // under the scan by their doing.
    std::vector<std::string> names;
    (void)bn::fs::visitFolder(dirFd, [&](std::string_view name, unsigned char) {
        if (wanted(name))
            names.emplace_back(name);
        return names.size() < static_cast<std::size_t>(kMaxPending);
    });
    return names;
}

// Why the record file `name` of `dirFd` cannot be read, or its record.
std::variant<RemovalRecord, std::string> readRecord(int dirFd, const std::string& name)
{
    // O_NONBLOCK keeps a named pipe under a record's name from blocking the open; it is then
    // reported as not a regular file. O_NOFOLLOW turns a link into ELOOP, which gets its own
    // reason.
    UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return errno == ELOOP ? std::string("it is a symbolic link") : "it cannot be opened: " + errorText(errno);
    const bn::fs::CappedRead read = bn::fs::readCapped(fd.get(), kMaxRecordBytes);
    switch (read.problem) {
    case bn::fs::CappedRead::Problem::none:
        break;
    case bn::fs::CappedRead::Problem::notRegular:
        return std::string("it is not a regular file");
    case bn::fs::CappedRead::Problem::tooLarge:
        return "it is larger than " + std::to_string(kMaxRecordBytes) + " bytes";
    case bn::fs::CappedRead::Problem::failed:
        return "it cannot be read: " + errorText(read.error);
    }
    if (std::optional<RemovalRecord> record = RemovalRecord::fromJson(read.text))
        return std::move(*record);
    // An empty file gets its own wording, apart from one with damaged content.
    return std::string(read.text.empty() ? "it is empty" : "it is not a removal record (cut short or malformed)");
}

}  // namespace

// Looks at names without reading the files, so unreadable records and unfinished writes count as
// well. A folder that cannot be opened counts as empty, and set-aside records do not count.
bool RemovalJournal::empty() const
{
    UniqueFd dirFd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.valid())
        return true;
    return entriesOf(dirFd.get(),
                     [](std::string_view name) { return name.ends_with(kSuffix) || name.ends_with(".writing"); })
        .empty();
}

// Cannot tell an abandoned write from one still in progress, so it must run while nobody else
// writes to this folder.
void RemovalJournal::dropUnfinishedWrites() const
{
    UniqueFd dirFd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.valid())
        return;
    const auto unfinished = [](std::string_view name) { return name.front() == '.' && name.ends_with(".writing"); };
    for (const std::string& name : entriesOf(dirFd.get(), unfinished))
        ::unlinkat(dirFd.get(), name.c_str(), 0);
}

RemovalJournal::Pending RemovalJournal::pending() const
{
    Pending found;
    UniqueFd dirFd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.valid())
        return found;
    for (const std::string& name : entriesOf(dirFd.get(), isRecordName)) {
        std::variant<RemovalRecord, std::string> read = readRecord(dirFd.get(), name);
        // Both lists carry the file name, which is the key that finish and setAside take, so a
        // caller can also deal with files that hold no usable record.
        if (auto* record = std::get_if<RemovalRecord>(&read))
            found.records.emplace_back(name, std::move(*record));
        else
            found.unreadable.emplace_back(name, std::get<std::string>(std::move(read)));
    }
    return found;
}

// Files that cannot be read are left out without a reason, unlike in pending.
std::vector<RemovalRecord> RemovalJournal::setAsideRecords() const
{
    std::vector<RemovalRecord> found;
    const std::string folder = bn::joinPath(folder_, kSetAsideFolder);
    UniqueFd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.valid())
        return found;
    for (const std::string& name : entriesOf(dirFd.get(), isRecordName)) {
        std::variant<RemovalRecord, std::string> read = readRecord(dirFd.get(), name);
        if (auto* record = std::get_if<RemovalRecord>(&read))
            found.push_back(std::move(*record));
    }
    return found;
}

// Returns the new path, or nullopt with the record still in its old place.
std::optional<std::string> RemovalJournal::setAside(const std::string& key) const
{
    const std::string folder = bn::joinPath(folder_, kSetAsideFolder);
    if (!bn::fs::makeFolders(folder, 0700))
        return std::nullopt;
    const std::string from = bn::joinPath(folder_, key);
    // Never over another set-aside record: a numbered name beside it.
    for (int n = 0; n < 100; ++n) {
        // "k.removal" becomes "1-k.removal" when the plain name is taken. The number goes in front
        // so that the suffix survives and setAsideRecords still recognises the file.
        const std::string target = bn::joinPath(folder, n == 0 ? key : std::to_string(n) + "-" + key);
        // The kernel refuses a taken target in the same step as the rename, so no other copy can
        // slip a file in between a check and the move. Only EEXIST leads to the next number, and
        // after 0 to 99 it gives up.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace bnhost
