// The simulated host's content sniffing gives the answers QMimeDatabase and
// QImageReader give, for the formats it reads itself and for those it hands on.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include "tools/phonesim/src/MediaType.h"
#include "tools/phonesim/src/PhotoFixture.h"

namespace {

// Encodes an image in memory. The format is given by name because a buffer has no file name to
// take it from, and the scan mode and text are set before write(), which is when the writer uses
// them.
QByteArray encoded(const QImage& image, const char* format, bool progressive = false, const QString& comment = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    if (!comment.isEmpty())
        writer.setText(QStringLiteral("Description"), comment);
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

TEST(MediaType, AgreesWithQtOnEveryKindOfFile)
{
    const QImage photo = phonesim::patternPhoto(3, QSize(180, 160));
    // Width and height are far apart, so a reader that swaps them is caught.
    const QImage wide = phonesim::patternPhoto(4, QSize(1234, 77));
    const QByteArray jpeg = encoded(photo, "jpeg");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Several names contradict their content on purpose, so an answer taken from the extension
    // would be wrong. The long comment pushes the JPEG frame header further into the file, and the
    // fill bytes test markers preceded by extra 0xff bytes, which JPEG allows.
    const Case cases[] = {
        {"plain.jpg", jpeg},
        {"progressive.jpg", encoded(wide, "jpeg", true)},
        {"with-comment.jpg", encoded(photo, "jpeg", false, QString(3000, u'x'))},
        {"fill-bytes.jpg", jpeg.left(2) + QByteArray(5, '\xff') + jpeg.mid(2)},
        {"plain.png", encoded(wide, "png")},
        {"png-named.jpg", encoded(photo, "png")},
        {"jpeg-named.png", jpeg},
        {"gif.gif",
         QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c000000000100010000020244"
                             "01003b")},
        {"bmp.bmp", encoded(photo, "bmp")},
        {"cut-jpeg.jpg", jpeg.left(40)},  // no frame header: Qt decides
        {"cut-png.png", encoded(photo, "png").left(20)},
        {"jpeg-start-only.jpg", QByteArray("\xff\xd8\xff", 3)},
        {"text.jpg", "just some words\n"},
        {"empty.png", {}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(phonesim::writeFakeVideo(dir.filePath(QStringLiteral("clip.mp4")), 4096));
    QStringList paths{dir.filePath(QStringLiteral("clip.mp4"))};
    for (const Case& c : cases) {
        // The file object closes at the end of each round, which flushes the bytes. The comparison
        // needs its own loop after this one, so that it reads complete files.
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        paths << file.fileName();
    }
    const QMimeDatabase mimes;
    for (const QString& path : paths) {
        const phonesim::MediaType type = phonesim::mediaTypeOf(path);
        // MatchContent makes Qt ignore the file name, which is the same question the simulated
        // host is asked.
        const QString mime = mimes.mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
        EXPECT_EQ(type.mime, mime) << path.toStdString();
        // Sizes are compared for image types alone. A cut image keeps its image type, and both
        // readers must then agree on the size they report for it.
        if (mime.startsWith(QStringLiteral("image/"))) {
            EXPECT_EQ(type.size, QImageReader(path).size()) << path.toStdString();
        }
    }
    // Fixed answers next to the comparison: two readers that were wrong in the same way would
    // still agree with each other.
    EXPECT_EQ(phonesim::mediaTypeOf(dir.filePath(QStringLiteral("progressive.jpg"))).size, QSize(1234, 77));
    EXPECT_EQ(phonesim::mediaTypeOf(dir.filePath(QStringLiteral("clip.mp4"))).mime, QStringLiteral("video/mp4"));
}

}  // namespace
