#include "tools/phonesim/src/PhoneMediaFolder.h"

#include <sys/stat.h>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <thread>

#include "protocol/MediaMethods.h"
#include "tools/phonesim/src/MediaType.h"

namespace phonesim {

namespace {

// A folder or file whose name starts with a dot (DCIM/.thumbnails, the
// simulator's own .phone-sim-trash) is not part of the media library.
bool isHidden(const QString& relativePath)
{
    for (const QStringView part : QStringView(relativePath).split(u'/'))
        if (part.startsWith(u'.'))
            return true;
    return false;
}

bool looksLikeScreenshot(const QString& relativePath)
{
    static const QRegularExpression pattern(QStringLiteral("screenshot|screen[ _-]?capture"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(relativePath).hasMatch();
}

std::optional<PhoneMediaFile> describe(const QString& absolutePath, const QString& relativePath)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(absolutePath);
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const MediaType type = mediaTypeOf(absolutePath);
    PhoneMediaFile file;
    file.absolutePath = absolutePath;
    file.relativePath = relativePath;
    file.uri = QStringLiteral("sim:") + relativePath;
    file.name = QFileInfo(absolutePath).fileName();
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

std::vector<PhoneMediaFile> listMediaFolder(const QString& dir)
{
    std::vector<std::pair<QString, QString>> found;  // absolute, relative
    const QDir root(dir);
    // Without QDir::Hidden the walk neither lists nor enters hidden entries.
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString absolute = it.next();
        const QString relative = root.relativeFilePath(absolute);
        if (isHidden(relative) || !it.fileInfo().isFile())
            continue;
        found.emplace_back(absolute, relative);
    }
    // Reading each file's header is most of the work: several threads share it.
    std::vector<std::optional<PhoneMediaFile>> described(found.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < found.size();)
            described[i] = describe(found[i].first, found[i].second);
    };
    {
        const std::size_t threads =
            std::clamp<std::size_t>(found.size() / 256, 1, std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
    }
    std::vector<PhoneMediaFile> files;
    for (auto& file : described)
        if (file && (file->isImage() || file->isVideo()))
            files.push_back(std::move(*file));
    std::sort(files.begin(), files.end(),
              [](const PhoneMediaFile& a, const PhoneMediaFile& b) { return a.relativePath < b.relativePath; });
    return files;
}

std::optional<PhoneMediaFile> documentFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    auto file = describe(absolute, QFileInfo(absolute).fileName());
    if (!file || !QFileInfo(absolute).isReadable())
        return std::nullopt;
    file->uri = QStringLiteral("simdoc:") + absolute;
    file->isDocument = true;
    file->screenshot = false;
    return file;
}

}  // namespace phonesim
