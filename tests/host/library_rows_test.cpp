// Entry rows, application measuring, last use, area and bundle information.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/src/library/AppMeasure.h"
#include "host/src/library/BundleInfo.h"
#include "host/src/library/LastOpened.h"
#include "library_fixture.h"

namespace {

using namespace library_test;
using bnhost::LibraryError;

// Adds nothing to the fixture and gives these tests a suite of their own. Rows are read through
// rowOf from real files, while the clock and the last use come from the fixture, so expected times
// can be exact.
class LibraryRowTest : public LibraryFixture {};

TEST_F(LibraryRowTest, AFileRowDescribesTheFileAsItIsNow)
{
    const std::string file = home + "/Documents/a.txt";
    write(file, "12345");
    ASSERT_EQ(::link(file.c_str(), (home + "/Documents/b.txt").c_str()), 0);
    setTimes(file, now - 5 * kDayMs, now - 7 * kDayMs);
    // Read after linking and setting the times, since both change what the status says about the
    // file.
    const auto status = bnhost::statusOf(file);
    ASSERT_TRUE(status);

    const engine::Value row = rowOf(file);
    EXPECT_EQ(at(row, "path"), engine::Value(file));
    EXPECT_EQ(at(row, "name"), engine::Value("a.txt"));
    EXPECT_EQ(at(row, "bytes"), engine::Value(5));
    EXPECT_EQ(at(row, "identity"), engine::Value(status->identity()));
    // For a plain file the stamp is just the identity. An application gets its stamp from the
    // measurement instead.
    EXPECT_EQ(at(row, "stamp"), at(row, "identity"));
    // Device and inode, so both names of this file would give the same fileId.
    EXPECT_EQ(at(row, "fileId"), engine::Value(std::to_string(status->device) + ":" + std::to_string(status->inode)));
    EXPECT_EQ(at(row, "links"), engine::Value(2));
    EXPECT_EQ(at(row, "modified"), engine::Value::integer(now - 7 * kDayMs));
    // The access time set above, five days back, is not used as the last use.
    EXPECT_EQ(at(row, "opened"), engine::Value());  // the fake source knows nothing
    EXPECT_EQ(at(row, "area"), engine::Value("files"));
    EXPECT_EQ(at(row, "canTrash"), engine::Value(true));
    EXPECT_EQ(at(row, "complete"), engine::Value(true));

    // A permission change moves the identity; the row follows it.
    ::chmod(file.c_str(), 0600);
    // The content and the modification time are the same as before, so comparing those alone would
    // miss this change.
    EXPECT_NE(at(rowOf(file), "identity"), at(row, "identity"));
    EXPECT_EQ(libraryError([&] { rowOf(home + "/Documents/gone.txt"); }), LibraryError::changed);
}

// A stored time counts when it is above zero and not later than the clock. Now itself passes, one
// millisecond later does not, and a refused time leaves the field empty instead of being cut to
// the limit.
TEST_F(LibraryRowTest, LastOpenedKeepsOnlyPlausibleTimes)
{
    const std::string file = home + "/Documents/a.txt";
    write(file);
    struct Case {
        std::int64_t stored;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {now - kDayMs, now - kDayMs}, {now, now}, {now + 1, std::nullopt}, {0, std::nullopt}, {-5, std::nullopt}};
    for (const Case& c : cases) {
        // Replaces the time of the round before. The row read next must show the new one, so the
        // source is asked for each row.
        lastUsed->times[file] = c.stored;
        const engine::Value row = rowOf(file);
        EXPECT_EQ(at(row, "opened"), c.expected ? engine::Value::integer(*c.expected) : engine::Value()) << c.stored;
    }
}

TEST_F(LibraryRowTest, TheDownloadsAreaFollowsTheResolvedFolder)
{
    write(home + "/Downloads/a/b.txt");
    EXPECT_EQ(scanner().area(home + "/Downloads/a/b.txt"), "downloads");
    // The Downloads folder itself is not in the downloads area, just what lies below it.
    EXPECT_EQ(scanner().area(home + "/Downloads"), "files");
    EXPECT_EQ(scanner().area(home + "/Documents/x"), "files");

    // Downloads as a link: only paths spelled under its target count.
    std::filesystem::remove_all(home + "/Downloads");
    mkdirs(base + "/real-downloads");
    link(base + "/real-downloads", home + "/Downloads");
    // The folder is resolved but the path asked about is not: it is compared as spelled, so the
    // same file gets a different area through the link.
    EXPECT_EQ(scanner().area(base + "/real-downloads/f"), "downloads");
    EXPECT_EQ(scanner().area(home + "/Downloads/f"), "files");
}

// A bundle is measured as a whole: the bytes of its files, whether all could be measured, and a
// stamp that changes with its contents.
TEST_F(LibraryRowTest, MeasuringABundle)
{
    const std::string app = home + "/Applications/Empty.app";
    mkdirs(app);
    const auto empty = bnhost::library::measureApp(app, {});
    EXPECT_EQ(empty.bytes, 0);
    EXPECT_TRUE(empty.complete);
    // The stamp starts with the identity of the bundle folder, followed by the number of items,
    // the bytes and the item hashes, all zero for an empty folder.
    EXPECT_EQ(empty.stamp, bnhost::statusOf(app)->identity() + "|0|0|0");

    // A link inside adds its hash but not its target's size.
    write(app + "/Contents/data", "12345678");
    // Much larger than the file inside, so following the link would show at once: 1008 bytes
    // instead of 8.
    write(base + "/big", std::string(1000, 'x'));
    link(base + "/big", app + "/Contents/ref");
    const auto filled = bnhost::library::measureApp(app, {});
    EXPECT_EQ(filled.bytes, 8);
    EXPECT_TRUE(filled.complete);
    EXPECT_NE(filled.stamp.find("|3|8"), std::string::npos) << filled.stamp;  // Contents, data, ref

    // Touching the bundle folder while it is measured fails the measurement.
    int reports = 0;
    // The first hook is asked whether to stop, the second is told of progress. Adding the file at
    // the second report puts the change in the middle of the measurement.
    const bnhost::library::MeasureHooks hooks{{}, [&](const std::string&) {
                                                  if (++reports == 2)
                                                      write(app + "/added");
                                              }};
    EXPECT_EQ(libraryError([&] { bnhost::library::measureApp(app, hooks); }), LibraryError::changed);

    // A stop ends it.
    const bnhost::library::MeasureHooks stopping{[] { throw bnhost::LibraryFailure(LibraryError::cancelled); }, {}};
    // The failure thrown by the stop hook comes out as it is and is not turned into a changed
    // bundle.
    EXPECT_EQ(libraryError([&] { bnhost::library::measureApp(app, stopping); }), LibraryError::cancelled);
}

TEST_F(LibraryRowTest, AnApplicationRowCarriesItsMeasurement)
{
    const std::string app = home + "/Applications/Tool.app";
    makeApp(app);
    const engine::Value row = rowOf(app, true);
    // Info.plist and the six bytes of the executable.
    EXPECT_EQ(at(row, "bytes"), engine::Value::integer(static_cast<std::int64_t>(plist("com.example.app").size() + 6)));
    EXPECT_EQ(at(row, "app"), engine::Value(true));
    EXPECT_EQ(at(row, "complete"), engine::Value(true));
    // Measuring an unchanged bundle again has to give the same stamp, or it would look replaced at
    // removal time.
    EXPECT_EQ(at(row, "stamp"), engine::Value(bnhost::library::measureApp(app, {}).stamp));
}

TEST_F(LibraryRowTest, ItemHashIsFnv1a)
{
    // Published FNV-1a 64 vectors: "" and "a".
    EXPECT_EQ(bnhost::library::itemHash("", ""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(bnhost::library::itemHash("a", ""), 0xaf63dc4c8601ec8cULL);
    // The two arguments are hashed as one run of bytes with nothing between them: both calls hash
    // "/x1:2".
    EXPECT_EQ(bnhost::library::itemHash("/x", "1:2"), bnhost::library::itemHash("/x1", ":2"));
}

// Bundles are folders that anyone may have filled, so Info.plist can be something other than a
// small regular file. Reading gives nothing in those cases and must neither block nor run on
// without end.
TEST_F(LibraryRowTest, InfoPlistIsReadSafely)
{
    const std::string app = home + "/Applications/A.app";
    write(app + "/Contents/Info.plist", plist("com.example.a", "runner"));
    const auto info = bnhost::library::readBundleInfo(app);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->identifier, "com.example.a");
    EXPECT_EQ(info->executable, "runner");

    // A FIFO, a link (to /dev/zero), an oversized file and broken XML give nothing.
    const std::string fifo = home + "/Applications/F.app";
    mkdirs(fifo + "/Contents");
    // An ordinary open for reading would wait for a writer, and the test would hang here instead
    // of failing.
    ASSERT_EQ(::mkfifo((fifo + "/Contents/Info.plist").c_str(), 0600), 0);
    EXPECT_FALSE(bnhost::library::readBundleInfo(fifo));
    const std::string linked = home + "/Applications/L.app";
    mkdirs(linked + "/Contents");
    link("/dev/zero", linked + "/Contents/Info.plist");
    EXPECT_FALSE(bnhost::library::readBundleInfo(linked));
    const std::string big = home + "/Applications/B.app";
    // The list itself is well formed and is followed by 1 MiB of spaces, so it is the size that
    // gets it refused.
    write(big + "/Contents/Info.plist", plist("com.example.b") + std::string(1024 * 1024, ' '));
    EXPECT_FALSE(bnhost::library::readBundleInfo(big));
    // The text ends inside a string element. The identifier read so far is not handed out.
    EXPECT_FALSE(bnhost::library::plistStrings("<plist><dict><key>CFBundleIdentifier</key><string>x"));
}

// Needs no folders and no fixture, because the parser works on the text alone.
TEST(LibraryRecentFiles, TheLaterOfVisitedAndModifiedByDecodedPath)
{
    const std::string xbel = R"(<?xml version="1.0"?>
<xbel version="1.0">
  <bookmark href="file:///h/a%20b.txt" added="2020-01-01T00:00:00Z" modified="2021-01-01T00:00:00Z" visited="2022-01-01T00:00:00.500Z"/>
  <bookmark href="file:///h/caf%E9" modified="2021-06-01T00:00:00Z" visited="bad"/>
  <bookmark href="https://example.com/x" visited="2022-01-01T00:00:00Z"/>
</xbel>)";
    const auto times = bnhost::library::DesktopLastUsed::parseRecentFiles(xbel);
    // The https bookmark is left out, as it names no local file.
    EXPECT_EQ(times.size(), 2u);
    // The visit in 2022 is later than the change in 2021 and wins, with its half second kept as
    // 500 ms. %20 has become a space in the key.
    EXPECT_EQ(times.at("/h/a b.txt"), 1640995200500);
    // The visited time cannot be read, so the modified time stands alone. %E9 becomes one raw
    // byte, which is not valid UTF-8 but is a possible file name on Linux.
    EXPECT_EQ(times.at("/h/caf\xE9"), 1622505600000);
}

}  // namespace
