// Screenshots, screen recordings, older photos and large files: the tests on
// one item and the large-file filter.
#include <gtest/gtest.h>

#include "app/features/photo_large_files/domain/LargeFiles.h"
#include "app/features/photo_screenshots/domain/MediaFlags.h"
#include "tests/phone/media_builders.h"

namespace {

using bntest::photoItem;
using bntest::videoItem;
using bntest::with;

TEST(MediaFlags, Screenshots)
{
    struct Case {
        const char* name;
        const char* path;
        bool expected;
    };
    // A folder counts when a whole path segment matches, in any case and with a blank or
    // underscore between the words; "screenshots-archive" is a different word. A file name must
    // begin with "screenshot" and must not run on into another letter: "screenshot7.jpg" passes,
    // "screenshots.jpg" does not.
    const Case cases[] = {
        {"IMG_0001.PNG", "DCIM/Screenshots/IMG_0001.PNG", true},
        {"x.png", "screenshots-archive/x.png", false},
        {"x.png", "Pictures/Screen Captures", true},
        {"x.png", "Screen_capture/x.png", true},
        {"x.png", "PICTURES/SCREENSHOTS/x.png", true},
        {"Screenshot 2024-01-01.png", "", true},
        {"screenshot7.jpg", "", true},
        {"screenshots.jpg", "", false},
        {"Screenshot", "", true},
        {"my screenshot.png", "", false},
    };
    for (const Case& c : cases) {
        const auto item = with(photoItem(QStringLiteral("u")), [&](bn::MediaItem& i) {
            i.name = QString::fromUtf8(c.name);
            i.path = QString::fromUtf8(c.path);
        });
        EXPECT_EQ(bn::isScreenshot(item), c.expected) << c.name << " in " << c.path;
    }
    // The flag alone is enough here, as the name "u" and the empty path say nothing.
    EXPECT_TRUE(bn::isScreenshot(with(photoItem("u"), [](auto& i) { i.screenshot = true; })));
    EXPECT_FALSE(bn::isScreenshot(with(photoItem("u"), [](auto& i) {
        i.name = "Screenshot.png";
        i.isDocument = true;
    }))) << "a picked document is never a screenshot";
    // Even with the flag set, a video is not a screenshot; recordings have a test of their own.
    EXPECT_FALSE(bn::isScreenshot(with(videoItem("u"), [](auto& i) { i.screenshot = true; })));
}

TEST(MediaFlags, ScreenRecordings)
{
    // Builds a video from a name and a path, the two texts a recording is recognized by.
    const auto named = [](const char* name, const char* path) {
        return with(videoItem("u"), [&](bn::MediaItem& i) {
            i.name = QString::fromUtf8(name);
            i.path = QString::fromUtf8(path);
        });
    };
    EXPECT_TRUE(bn::isScreenRecording(named("Screen Recording 2024.mov", "")));
    EXPECT_TRUE(bn::isScreenRecording(named("a.mp4", "Movies/ScreenCapture/a.mp4")));
    // The two words may come in either order.
    EXPECT_TRUE(bn::isScreenRecording(named("recording_screen.mp4", "")));
    EXPECT_FALSE(bn::isScreenRecording(named("holiday.mp4", "Movies")));
    // The name fits, but the item is a photo, so the type decides.
    EXPECT_FALSE(bn::isScreenRecording(with(photoItem("u"), [](auto& i) { i.name = "Screen Recording.png"; })));
}

TEST(MediaFlags, OlderPhotos)
{
    const qint64 now = 1'700'000'000;
    // 365 days in seconds: 365 * 86,400 = 31,536,000.
    const qint64 year = 31'536'000;
    // The age must exceed a year: exactly one year is not older yet, one second more is.
    EXPECT_FALSE(bn::isOlderPhoto(photoItem("u", 1, now - year), now));
    EXPECT_TRUE(bn::isOlderPhoto(photoItem("u", 1, now - year - 1), now));
    // A date of 0 means unknown, not 1970, so such a photo is not called old.
    EXPECT_FALSE(bn::isOlderPhoto(photoItem("u", 1, 0), now));
    // The date 5 is old enough by far; the screenshot flag is what excludes the photo.
    EXPECT_FALSE(bn::isOlderPhoto(with(photoItem("u", 1, 5), [](auto& i) { i.screenshot = true; }), now));
    // The builder dates the video 100, long past by then, so it is refused for being a video.
    EXPECT_FALSE(bn::isOlderPhoto(videoItem("u"), now + 10 * year));
}

TEST(LargeFiles, MinimumKindsAndOrder)
{
    // b comes before a with the same size, and the sheet ties with the pdf, so the expected lists
    // show that ties are ordered by uri and not by input position.
    const bn::MediaItems items = {
        photoItem("b", 52'428'800),
        photoItem("a", 52'428'800),
        videoItem("v", 90'000'000),
        photoItem("small", 10),
        with(photoItem("pdf", 60'000'000),
             [](auto& i) {
                 i.mime = "application/pdf";
                 i.isDocument = true;
             }),
        with(photoItem("zip", 70'000'000),
             [](auto& i) {
                 i.mime = "application/zip";
                 i.isDocument = true;
             }),
        with(photoItem("sheet", 60'000'000),
             [](auto& i) {
                 i.mime = "application/vnd.oasis.opendocument.spreadsheet";
                 i.isDocument = true;
             }),
    };
    const auto uris = [](const bn::MediaItems& list) {
        QStringList out;
        for (const auto& i : list)
            out << i.uri;
        return out.join(u',');
    };
    // The minimum is inclusive: a and b have exactly 52,428,800 bytes and are kept. The rest run
    // from the largest down: 90, 70, then 60 million twice.
    EXPECT_EQ(uris(bn::largeFiles(items, 52'428'800)), QStringLiteral("v,zip,pdf,sheet,a,b"));
    // With a minimum of 0 the kind alone filters. A spreadsheet type counts as a document like a
    // pdf, whereas the zip goes to the other files although it was picked as a document too.
    EXPECT_EQ(uris(bn::largeFiles(items, 0, bn::FileKind::Documents)), QStringLiteral("pdf,sheet"));
    EXPECT_EQ(uris(bn::largeFiles(items, 0, bn::FileKind::Other)), QStringLiteral("zip"));
    // The small photo now appears, last by size, and the video is not among the images.
    EXPECT_EQ(uris(bn::largeFiles(items, 0, bn::FileKind::Images)), QStringLiteral("a,b,small"));
    EXPECT_EQ(bn::fileKindLabel(bn::FileKind::Images), QStringLiteral("Photos"));
}

}  // namespace
