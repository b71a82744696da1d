#include "host/src/folders/RemovalJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QUuid>
#include <cerrno>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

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
constexpr std::size_t kMaxRecordBytes = 64 * 1024;
// Another copy holds the turn for one item at a time; a folder of many files
// may take a while to delete.
constexpr int kTurnAttempts = 6000;  // of 10 ms each
constexpr int kMaxPending = 10000;

}  // namespace

std::string RemovalRecord::toJson() const
{
    json j{{"kind", kind == Kind::trash ? "trash" : "deletion"},
           {"parent", parent},
           {"name", name},
           {"type", type == ItemType::folder ? "folder" : "file"},
           {"device", static_cast<std::uint64_t>(item.dev)},
           {"inode", static_cast<std::uint64_t>(item.ino)}};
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
    return j.dump();
}

std::optional<RemovalRecord> RemovalRecord::fromJson(const std::string& text)
{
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
    r.type = *type == "folder" ? ItemType::folder : ItemType::file;
    r.item.dev = static_cast<dev_t>(*device);
    r.item.ino = static_cast<ino_t>(*inode);
    if (const auto it = j.find("birthSeconds"); it != j.end() && it->is_number_integer()) {
        const auto ns = numberOf("birthNanoseconds");
        r.item.birth = bn::fs::BirthTime{it->get<std::int64_t>(), static_cast<std::uint32_t>(ns.value_or(0))};
    }
    // Names are single components of an absolute folder.
    const auto component = [](const std::string& s) {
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
    std::optional<OwnRemoval> own = OwnRemoval::begin(stopped);
    if (!own)
        return FolderError::unavailable();
    if (!bn::fs::makeFolders(dataHome_, 0700))
        return FolderError::fromErrno(errno);
    UniqueFd lock(::open(dataHome_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.valid())
        return FolderError::fromErrno(errno);
    for (int attempt = 0; attempt < kTurnAttempts; ++attempt) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0)
            return RemovalTurn{std::move(*own), std::move(lock)};
        if (errno != EWOULDBLOCK && errno != EINTR)
            return FolderError::fromErrno(errno);
        if ((stopped && stopped()) || OwnRemoval::ending())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return FolderError::unavailable();
}

FolderResult<std::string> RemovalJournal::begin(const RemovalRecord& record) const
{
    if (dataHome_.empty() || dataHome_.front() != '/')
        return FolderError::unavailable();
    if (!bn::fs::makeFolders(folder_, 0700))
        return FolderError::fromErrno(errno);
    const std::string key = QUuid::createUuid().toString(QUuid::Id128).toStdString() + kSuffix;
    FolderResult<std::monostate> written = update(key, record);
    if (const FolderError* e = failureOf(written))
        return *e;
    return key;
}

FolderResult<std::monostate> RemovalJournal::update(const std::string& key, const RemovalRecord& record) const
{
    if (const auto failed = bn::fs::writeFileAtomically(bn::joinPath(folder_, key), record.toJson()))
        return FolderError::fromErrno(failed->error ? failed->error : EIO);
    return std::monostate{};
}

std::string RemovalJournal::searchedList() const { return bn::joinPath(folder_, "searched-folders"); }

void RemovalJournal::forgetSearches() const { ::unlink(searchedList().c_str()); }

void RemovalJournal::finish(const std::string& key) const { ::unlink(bn::joinPath(folder_, key).c_str()); }

namespace {

// The journal folder's entries (at most the number a run may leave).
std::vector<std::string> entriesOf(int dirFd)
{
    std::vector<std::string> names;
    (void)bn::fs::visitFolder(dirFd, [&](std::string_view name, unsigned char) {
        names.emplace_back(name);
        return names.size() < static_cast<std::size_t>(kMaxPending);
    });
    return names;
}

}  // namespace

bool RemovalJournal::empty() const
{
    UniqueFd dirFd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.valid())
        return true;
    for (const std::string& name : entriesOf(dirFd.get()))
        if (name.ends_with(kSuffix) || name.ends_with(".writing"))
            return false;
    return true;
}

void RemovalJournal::dropUnfinishedWrites() const
{
    UniqueFd dirFd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.valid())
        return;
    for (const std::string& name : entriesOf(dirFd.get()))
        if (name.front() == '.' && name.ends_with(".writing"))
            ::unlinkat(dirFd.get(), name.c_str(), 0);
}

std::vector<std::pair<std::string, RemovalRecord>> RemovalJournal::pending() const
{
    std::vector<std::pair<std::string, RemovalRecord>> found;
    UniqueFd dirFd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.valid())
        return found;
    for (const std::string& name : entriesOf(dirFd.get())) {
        if (!name.ends_with(kSuffix) || name.front() == '.')
            continue;
        UniqueFd fd(::openat(dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid())
            continue;
        const std::optional<std::string> text = bn::fs::readCappedFile(fd.get(), kMaxRecordBytes);
        if (!text)
            continue;
        if (std::optional<RemovalRecord> record = RemovalRecord::fromJson(*text))
            found.emplace_back(name, std::move(*record));
    }
    return found;
}

}  // namespace bnhost
