#include "tools/phonesim/src/PhoneMediaFolder.h"

#include <sys/stat.h>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <algorithm>

#include "protocol/MediaMethods.h"

namespace phonesim {

namespace {

const QString kTrashFolder = QStringLiteral(".phone-sim-trash");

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
    static const QMimeDatabase mimes;
    PhoneMediaFile file;
    file.absolutePath = absolutePath;
    file.relativePath = relativePath;
    file.uri = QStringLiteral("sim:") + relativePath;
    file.name = QFileInfo(absolutePath).fileName();
    file.mime = mimes.mimeTypeForFile(absolutePath, QMimeDatabase::MatchContent).name();
    file.size = st.st_size;
    file.date = st.st_mtim.tv_sec;
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    file.revision = QStringLiteral("%1-%2-%3").arg(mtimeNs).arg(qint64(st.st_size)).arg(quint64(st.st_ino));
    if (file.isImage()) {
        QImageReader reader(absolutePath);
        const QSize size = reader.size();
        if (size.isValid()) {
            file.width = size.width();
            file.height = size.height();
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
    std::vector<PhoneMediaFile> files;
    const QDir root(dir);
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString absolute = it.next();
        const QString relative = root.relativeFilePath(absolute);
        if (relative == kTrashFolder || relative.startsWith(kTrashFolder + u'/') || !it.fileInfo().isFile())
            continue;
        auto file = describe(absolute, relative);
        if (file && (file->isImage() || file->isVideo()))
            files.push_back(std::move(*file));
    }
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
