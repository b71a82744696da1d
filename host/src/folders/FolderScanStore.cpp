#include "host/src/folders/FolderScanStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QUuid>
#include <algorithm>
#include <cerrno>

#include "host/src/folders/FsTools.h"
#include "host/src/folders/ScanJson.h"
#include "protocol/DesktopMethods.h"

namespace bnhost {

namespace {

using fs::UniqueFd;

constexpr const char* kFileName = "last-scan.json";

bool keepFolder(const engine::Value& folder, const FolderAuthorization& authorization)
{
    const engine::Value* bytes = folder.find(protocol::saved_folder_key::bytes);
    const engine::Value* files = folder.find(protocol::saved_folder_key::files);
    const engine::Value* stamp = folder.find(protocol::saved_folder_key::stamp);
    if (!bytes || !files || !stamp || !stamp->isString())
        return false;
    const std::optional<std::int64_t> b = numberAsInt64(*bytes);
    const std::optional<std::int64_t> f = numberAsInt64(*files);
    if (!b || !f || *b < 0 || *f < 0)
        return false;
    return authorization.authorized(folder);
}

bool textKeyedMap(const engine::Value& v)
{
    const engine::Map* map = v.asMap();
    if (!map)
        return false;
    for (const auto& entry : *map)
        if (!entry.first.isString())
            return false;
    return true;
}

// Creates `path` and its missing parents with mode 0700.
bool makeFolders(const std::string& path)
{
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string partial = path.substr(0, end);
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        start = end + 1;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace

FolderScanStore::FolderScanStore(const FolderAuthorization& authorization, std::string dataHome)
    : authorization_(authorization), dataHome_(std::move(dataHome))
{
}

FolderResult<engine::Value> FolderScanStore::filteredScan(const engine::Value& document) const
{
    const engine::Value* version = document.find(protocol::scan_key::version);
    const engine::Value* scannedAt = document.find(protocol::scan_key::scannedAt);
    const engine::Value* folders = document.find(protocol::scan_key::folders);
    if (!version || numberAsInt64(*version) != protocol::kScanDocumentVersion ||
        (version->isDouble() && *version->asDouble() != protocol::kScanDocumentVersion))
        return FolderError::invalidCache();
    if (!scannedAt || numberAsInt64(*scannedAt).value_or(0) < 1)
        return FolderError::invalidCache();
    const engine::List* list = folders ? folders->asList() : nullptr;
    if (!list)
        return FolderError::invalidCache();
    for (const engine::Value& folder : *list)
        if (!textKeyedMap(folder))
            return FolderError::invalidCache();
    if (list->size() > kMaxFolders)
        return FolderError::invalidCache();

    engine::List kept;
    for (const engine::Value& folder : *list)
        if (keepFolder(folder, authorization_))
            kept.push_back(folder);
    return engine::Value(engine::Map{
        {engine::Value(protocol::scan_key::version), engine::Value::integer(protocol::kScanDocumentVersion)},
        {engine::Value(protocol::scan_key::scannedAt), *scannedAt},
        {engine::Value(protocol::scan_key::folders), engine::Value(std::move(kept))},
    });
}

FolderResult<std::string> FolderScanStore::cacheFile() const
{
    if (dataHome_.empty() || dataHome_.front() != '/')
        return FolderError::unavailable();
    const std::string folder = dataHome_ + "/BrightNook/DesktopIndex";
    if (!makeFolders(folder))
        return FolderError::fromErrno(errno);
    return folder + "/" + kFileName;
}

FolderResult<std::monostate> FolderScanStore::save(const engine::Value& document) const
{
    FolderResult<engine::Value> filtered = filteredScan(document);
    if (const FolderError* e = failureOf(filtered))
        return *e;
    const std::optional<std::string> text = encodeJson(std::get<engine::Value>(filtered));
    if (!text || text->size() > kMaxBytes)
        return FolderError::invalidCache();
    FolderResult<std::string> file = cacheFile();
    if (const FolderError* e = failureOf(file))
        return *e;

    const std::string folder = fs::splitParent(std::get<std::string>(file)).first;
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return FolderError::fromErrno(errno);
    const std::string temp = std::string(".") + kFileName + "." +
                             QUuid::createUuid().toString(QUuid::Id128).toStdString() + ".writing";
    UniqueFd out(::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid())
        return FolderError::fromErrno(errno);
    bool ok = fs::writeAll(out.get(), *text) && ::fsync(out.get()) == 0;
    int error = errno;
    if (::close(out.release()) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::renameat(dir.get(), temp.c_str(), dir.get(), kFileName) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(dir.get(), temp.c_str(), 0);
        return FolderError::fromErrno(error ? error : EIO);
    }
    ::fsync(dir.get());
    return std::monostate{};
}

std::optional<engine::Value> FolderScanStore::load() const
{
    FolderResult<std::string> file = cacheFile();
    if (!succeeded(file))
        return std::nullopt;
    UniqueFd in(::open(std::get<std::string>(file).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid())
        return std::nullopt;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > kMaxBytes)
        return std::nullopt;
    // Read at most one byte past the cap, so a file that grew meanwhile is
    // still refused without reading it all.
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size) + 1);
    char chunk[65536];
    while (text.size() <= kMaxBytes) {
        const std::size_t want = std::min(sizeof chunk, kMaxBytes + 1 - text.size());
        const ssize_t n = ::read(in.get(), chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    if (text.size() > kMaxBytes)
        return std::nullopt;
    const std::optional<engine::Value> document = decodeJson(text);
    if (!document || !document->isMap())
        return std::nullopt;
    FolderResult<engine::Value> filtered = filteredScan(*document);
    if (!succeeded(filtered))
        return std::nullopt;
    return std::get<engine::Value>(std::move(filtered));
}

}  // namespace bnhost
