/*
 * Writes picture and video files for the simulated phone: seeded block patterns are painted in
 * memory, encoded or copied to a path, and stamped with a chosen modification time.
 * generateLibrary drives the other functions and draws a random number per index to choose between
 * an original, an exact copy, a near copy and a screenshot. Copies are taken from originals
 * written earlier in the same run, so the loop order matters. The choices follow the seed, while
 * the dates count back from the current time.
 */
#include "tools/phonesim/src/PhotoFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <random>

namespace phonesim {

namespace {

bool setModified(const QString& path, const QDateTime& modified)
{
    // An invalid date means the file keeps the time it has, which counts as success.
    if (!modified.isValid())
        return true;
    // ReadWrite keeps the contents; WriteOnly alone would truncate the photo just written.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

}  // namespace

QImage patternPhoto(quint32 seed, QSize size, int brighten)
{
    std::mt19937 random(seed);
    // Stopping at 215 leaves room for a `brighten` of up to 40 before any channel is clamped at
    // 255.
    std::uniform_int_distribution<int> channel(0, 215);
    QImage image(size, QImage::Format_RGB32);
    const double bw = size.width() / 9.0;
    const double bh = size.height() / 8.0;
    QPainter painter(&image);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 9; ++col) {
            const auto lift = [&](int v) { return std::clamp(v + brighten, 0, 255); };
            const QColor colour(lift(channel(random)), lift(channel(random)), lift(channel(random)));
            // Block edges can be fractional: at width 640 a block is 71.11 wide, so column 1 runs
            // from 71.11 to 142.22 and is widened to pixels 71 to 142. Neighbours overlap there
            // instead of leaving unpainted gaps.
            const QRectF block(col * bw, row * bh, bw, bh);
            painter.fillRect(block.toAlignedRect().intersected(image.rect()), colour);
        }
    return image;
}

bool writePhoto(const QString& path, const QImage& image, const char* format, const QDateTime& modified, int quality)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, format, quality) && setModified(path, modified);
}

bool copyPhoto(const QString& from, const QString& to, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy refuses to overwrite, so an earlier target has to go first.
    QFile::remove(to);
    return QFile::copy(from, to) && setModified(to, modified.isValid() ? modified : QDateTime::currentDateTime());
}

bool writeFakeVideo(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray data = QByteArray::fromHex("0000001866747970") + "mp42" + QByteArray::fromHex("00000000") + "mp42isom";
    // The header is kept whole: asking for 10 bytes still writes its 24, and a larger size is
    // filled up with zeros.
    data.resize(std::max<qint64>(bytes, data.size()), '\0');
    return file.write(data) == data.size();
}

GeneratedLibrary generateLibrary(const QString& dir, int count, quint32 seed)
{
    GeneratedLibrary made;
    std::mt19937 random(seed);
    const QDateTime now = QDateTime::currentDateTime();
    const QSize size(640, 480);
    QStringList originals;
    for (int i = 0; i < count; ++i) {
        // Each index lies 7 hours before the previous one, so index 24 is exactly 7 days back.
        const QDateTime date = now.addSecs(-qint64(i) * 3600 * 7);
        // Values 0 to 3 select the special cases, about 5 percent each. Until an original exists,
        // 0 and 1 fall through to the last branch and write one.
        const int pick = int(random() % 20);
        const QString name = QStringLiteral("DCIM/Camera/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = dir + u'/' + name;
        if (pick == 0 && !originals.isEmpty()) {  // an exact copy
            copyPhoto(originals[int(random() % originals.size())], dir + QStringLiteral("/Download/copy_%1.jpg").arg(i),
                      date);
            ++made.exactCopies;
        } else if (pick == 1 && !originals.isEmpty()) {  // a near copy: brighter, resized or re-encoded
            const int variant = int(random() % 3);
            QImage image(originals[int(random() % originals.size())]);
            // variant 0: the same pixels, encoded again at a lower quality
            if (variant == 1)
                image = image.scaled(480, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // White at alpha 12 of 255 moves each channel about 5 percent towards white: 100
            // becomes about 107.
            if (variant == 2) {
                QPainter painter(&image);
                painter.fillRect(image.rect(), QColor(255, 255, 255, 12));
            }
            writePhoto(dir + QStringLiteral("/DCIM/Edited/IMG_%1_edit.jpg").arg(i), image, "JPEG", date,
                       variant == 0 ? 60 : 90);
            ++made.nearCopies;
        } else if (pick == 2) {
            writePhoto(dir + QStringLiteral("/Pictures/Screenshots/Screenshot_%1.png").arg(i),
                       patternPhoto(quint32(random()), QSize(360, 640)), "PNG", date);
            ++made.screenshots;
        } else {
            const bool old = pick == 3;
            writePhoto(path, patternPhoto(quint32(random()), size), "JPEG", old ? now.addYears(-2).addSecs(-i) : date);
            originals << path;
            made.old += old ? 1 : 0;
        }
        // Counts each index whichever branch ran; the panorama and the videos below are not
        // included.
        ++made.photos;
    }
    // One large photo and a few videos, one of them a screen recording.
    writePhoto(dir + QStringLiteral("/DCIM/Camera/PANORAMA_0001.png"), patternPhoto(seed, QSize(4500, 4000)), "PNG",
               now.addDays(-3));
    writeFakeVideo(dir + QStringLiteral("/DCIM/Camera/VID_0001.mp4"), 3 << 20);
    writeFakeVideo(dir + QStringLiteral("/Movies/Screen Recording 0001.mp4"), 1 << 20);
    made.videos = 2;
    return made;
}

}  // namespace phonesim
