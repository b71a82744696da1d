#include "tools/phonesim/src/PhoneMediaFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "base/Fd.h"
#include "base/FolderListing.h"
#include "base/Utf8.h"
#include "engine/StandardCodec.h"
#include "protocol/MediaMethods.h"
#include "tools/phonesim/src/MediaType.h"

namespace phonesim {

namespace {

bool looksLikeScreenshot(const QString& relativePath)
{
    static const QRegularExpression pattern(QStringLiteral("screenshot|screen[ _-]?capture"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(relativePath).hasMatch();
}

// The regular files below the folder open at `rootFd`, as paths relative to
// it in the file system's bytes. A folder or file whose name starts with a
// dot (DCIM/.thumbnails, the simulator's own .phone-sim-trash) is not part
// of the media library; no link is followed or listed.
std::vector<std::string> regularFilesBelow(int rootFd)
{
    std::vector<std::string> files;
    std::vector<std::string> folders{std::string()};
    std::vector<bn::fs::FolderEntry> entries;
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        bn::fs::UniqueFd opened;
        if (!folder.empty())
            opened =
                bn::fs::UniqueFd(::openat(rootFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int fd = folder.empty() ? rootFd : opened.get();
        if (fd < 0)
            continue;
        // A folder that cannot be read to the end still gives what was read.
        (void)bn::fs::listFolder(fd, entries);
        for (const bn::fs::FolderEntry& entry : entries) {
            if (entry.name.front() == '.')
                continue;
            std::string relative = folder.empty() ? entry.name : folder + '/' + entry.name;
            unsigned char type = entry.type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR)
                folders.push_back(std::move(relative));
            else if (type == DT_REG)
                files.push_back(std::move(relative));
        }
    }
    return files;
}

// One regular file, `native` naming it below `dirFd` (or absolute, with
// AT_FDCWD). The type comes from the content; a file that cannot be opened
// is typed as Qt types it without reading it.
std::optional<PhoneMediaFile> describe(int dirFd, const std::string& native, const QString& absolutePath,
                                       const QString& relativePath)
{
    struct stat st {};
    MediaType type;
    const bn::fs::UniqueFd fd(::openat(dirFd, native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.valid()) {
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        type = mediaTypeOf(fd.get());
    } else {
        if (::fstatat(dirFd, native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        type = mediaTypeOf(absolutePath);
    }
    PhoneMediaFile file;
    file.absolutePath = absolutePath;
    file.relativePath = relativePath;
    file.uri = QStringLiteral("sim:") + relativePath;
    file.name = relativePath.mid(relativePath.lastIndexOf(u'/') + 1);
    file.mime = type.mime;
    file.size = st.st_size;
    file.date = st.st_mtim.tv_sec;
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    file.revision = QStringLiteral("%1-%2-%3").arg(mtimeNs).arg(qint64(st.st_size)).arg(quint64(st.st_ino));
    if (file.isImage()) {
        if (type.size.isValid()) {
            file.width = type.size.width();
            file.height = type.size.height();
        }
        file.screenshot = looksLikeScreenshot(relativePath);
    }
    return file;
}

}  // namespace

engine::Value PhoneMediaFile::toValue() const
{
    namespace k = protocol::item_key;
    return engine::Map{
        {k::uri, uri.toStdString()},
        {k::name, name.toStdString()},
        {k::mime, mime.toStdString()},
        {k::size, engine::Value::integer(size)},
        {k::date, engine::Value::integer(date)},
        {k::width, engine::Value::integer(width)},
        {k::height, engine::Value::integer(height)},
        {k::path, (isDocument ? absolutePath : relativePath).toStdString()},
        {k::revision, revision.toStdString()},
        {k::source, isDocument ? k::documentSource : k::mediaSource},
        {k::canDelete, !isDocument},
        {k::screenshot, screenshot},
    };
}

MediaFolderListing listMediaFolder(const QString& dir, int threads)
{
    const bn::fs::UniqueFd root(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return {};
    // Sorted before anything is read, by the paths' bytes (for UTF-8 names,
    // the order of their characters).
    std::vector<std::string> found = regularFilesBelow(root.get());
    std::sort(found.begin(), found.end());
    QString prefix = QDir::cleanPath(dir);
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    // Reading each file's header is most of the work: several threads share
    // it, and each item's reply form is encoded there too, once per listing.
    // A path that is not UTF-8 is still read through its own bytes, only to
    // tell whether it is an image or a video left out.
    std::vector<std::optional<PhoneMediaFile>> described(found.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < found.size();) {
            const QString relative = QString::fromUtf8(found[i]);
            auto& file = described[i];
            file = describe(root.get(), found[i], prefix + relative, relative);
            if (file && (file->isImage() || file->isVideo()) && bn::isValidUtf8(found[i]))
                file->encodedItem = engine::encode(file->toValue());
        }
    };
    {
        const std::size_t most = threads > 0 ? std::size_t(threads) : std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < std::clamp<std::size_t>(found.size() / 256, 1, most); ++t)
            helpers.emplace_back(work);
        work();
    }
    MediaFolderListing listing;
    listing.files.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        auto& file = described[i];
        if (!file || !(file->isImage() || file->isVideo()))
            continue;
        if (file->encodedItem.empty())
            ++(file->isImage() ? listing.skippedImages : listing.skippedVideos);
        else
            listing.files.push_back(std::move(*file));
    }
    return listing;
}

std::optional<PhoneMediaFile> documentFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    auto file = describe(AT_FDCWD, QFile::encodeName(absolute).toStdString(), absolute, QFileInfo(absolute).fileName());
    if (!file || !QFileInfo(absolute).isReadable())
        return std::nullopt;
    file->uri = QStringLiteral("simdoc:") + absolute;
    file->isDocument = true;
    file->screenshot = false;
    return file;
}

}  // namespace phonesim
