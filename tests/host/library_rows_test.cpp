// Entry rows, applications (AppImages), last use, area and running programs.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/src/library/AppImage.h"
#include "host/src/library/LastOpened.h"
#include "host/src/library/RunningApplications.h"
#include "library_fixture.h"

namespace {

using namespace library_test;
using bnhost::LibraryError;

class LibraryRowTest : public LibraryFixture {};

TEST_F(LibraryRowTest, AFileRowDescribesTheFileAsItIsNow)
{
    const std::string file = home + "/Documents/a.txt";
    write(file, "12345");
    ASSERT_EQ(::link(file.c_str(), (home + "/Documents/b.txt").c_str()), 0);
    setTimes(file, now - 5 * kDayMs, now - 7 * kDayMs);
    const auto status = bnhost::statusOf(file);
    ASSERT_TRUE(status);

    const engine::Value row = rowOf(file);
    EXPECT_EQ(at(row, "path"), engine::Value(file));
    EXPECT_EQ(at(row, "name"), engine::Value("a.txt"));
    EXPECT_EQ(at(row, "bytes"), engine::Value(5));
    EXPECT_EQ(at(row, "identity"), engine::Value(status->identity()));
    EXPECT_EQ(at(row, "stamp"), at(row, "identity"));
    EXPECT_EQ(at(row, "fileId"), engine::Value(std::to_string(status->device) + ":" + std::to_string(status->inode)));
    EXPECT_EQ(at(row, "links"), engine::Value(2));
    EXPECT_EQ(at(row, "modified"), engine::Value::integer(now - 7 * kDayMs));
    EXPECT_EQ(at(row, "opened"), engine::Value());  // the fake source knows nothing
    EXPECT_EQ(at(row, "area"), engine::Value("files"));
    EXPECT_EQ(at(row, "canTrash"), engine::Value(true));
    EXPECT_EQ(at(row, "complete"), engine::Value(true));

    // A permission change moves the identity; the row follows it.
    ::chmod(file.c_str(), 0600);
    EXPECT_NE(at(rowOf(file), "identity"), at(row, "identity"));
    EXPECT_EQ(libraryError([&] { rowOf(home + "/Documents/gone.txt"); }), LibraryError::changed);
}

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
        lastUsed->times[file] = c.stored;
        const engine::Value row = rowOf(file);
        EXPECT_EQ(at(row, "opened"), c.expected ? engine::Value::integer(*c.expected) : engine::Value()) << c.stored;
    }
}

TEST_F(LibraryRowTest, TheDownloadsAreaFollowsTheResolvedFolder)
{
    write(home + "/Downloads/a/b.txt");
    EXPECT_EQ(scanner().area(home + "/Downloads/a/b.txt"), "downloads");
    EXPECT_EQ(scanner().area(home + "/Downloads"), "files");
    EXPECT_EQ(scanner().area(home + "/Documents/x"), "files");

    // Downloads as a link: only paths spelled under its target count.
    std::filesystem::remove_all(home + "/Downloads");
    mkdirs(base + "/real-downloads");
    link(base + "/real-downloads", home + "/Downloads");
    EXPECT_EQ(scanner().area(base + "/real-downloads/f"), "downloads");
    EXPECT_EQ(scanner().area(home + "/Downloads/f"), "files");
}

TEST_F(LibraryRowTest, TheDownloadsAreaIsTheUserFoldersDownloadsFolder)
{
    write(config + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n");
    write(home + "/Descargas/a.iso");
    EXPECT_EQ(scanner().area(home + "/Descargas/a.iso"), "downloads");
    EXPECT_EQ(scanner().area(home + "/Downloads/b.iso"), "files");
}

TEST_F(LibraryRowTest, AnApplicationRowDescribesTheAppImageAsOneFile)
{
    const std::string app = home + "/Applications/Tool.AppImage";
    makeApp(app, 5000);
    lastUsed->times[app] = now - 3 * kDayMs;
    const auto status = bnhost::statusOf(app);
    ASSERT_TRUE(status);
    const engine::Value row = rowOf(app, true);
    EXPECT_EQ(at(row, "name"), engine::Value("Tool.AppImage"));
    EXPECT_EQ(at(row, "bytes"), engine::Value(5000));
    EXPECT_EQ(at(row, "app"), engine::Value(true));
    EXPECT_EQ(at(row, "identity"), engine::Value(status->identity()));
    EXPECT_EQ(at(row, "stamp"), at(row, "identity"));
    EXPECT_EQ(at(row, "opened"), engine::Value::integer(now - 3 * kDayMs));
    EXPECT_EQ(at(row, "complete"), engine::Value(true));
    EXPECT_EQ(at(row, "canTrash"), engine::Value(true));
}

TEST_F(LibraryRowTest, TellingAnAppImageByItsMarksLeavesItsAccessTimeAlone)
{
    const std::string app = home + "/Applications/tool";
    makeApp(app);
    setTimes(app, now - 400 * kDayMs, now - 500 * kDayMs);
    EXPECT_TRUE(bnhost::library::isAppImage(app));
    EXPECT_FALSE(bnhost::library::isAppImage(home + "/Applications"));
    const auto status = bnhost::statusOf(app);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->accessed.milliseconds(), now - 400 * kDayMs);

    const struct {
        const char* name;
        std::string bytes;
        bool appImage;
    } cases[] = {
        {"Any.AppImage", "", true},
        {"any.appimage", "x", true},
        {"type1", appImageBytes().replace(10, 1, "\x01"), true},
        {"type3", appImageBytes().replace(10, 1, "\x03"), false},
        {"short", appImageBytes().substr(0, 10), false},
        {".AppImage", "", false},  // a name that is all suffix
        {"elf",
         std::string("\x7f"
                     "ELF",
                     4)
             + std::string(60, '\0'),
         false},
    };
    for (const auto& c : cases) {
        write(home + "/Applications/" + c.name, c.bytes);
        EXPECT_EQ(bnhost::library::isAppImage(home + "/Applications/" + c.name), c.appImage) << c.name;
    }
    EXPECT_EQ(bnhost::library::appImageIdentifier("Krita-5.2.AppImage"), "Krita-5.2");
    EXPECT_EQ(bnhost::library::appImageIdentifier("krita.APPIMAGE"), "krita");
    EXPECT_EQ(bnhost::library::appImageIdentifier("krita"), "krita");
}

TEST_F(LibraryRowTest, WithoutBirthTimesAFileWasCreatedWhenLastModified)
{
    if (!mountRamfs(home + "/Documents"))
        GTEST_SKIP() << "mounting a ramfs is not allowed here";
    const std::string file = home + "/Documents/old.txt";
    write(file);
    const auto status = bnhost::statusOf(file);
    ASSERT_TRUE(status);
    ASSERT_FALSE(status->born) << "ramfs keeps birth times on this kernel";
    setTimes(file, now - 400 * kDayMs, now - 500 * kDayMs);
    const engine::Value row = rowOf(file);
    EXPECT_EQ(at(row, "created"), engine::Value::integer(now - 500 * kDayMs));
    EXPECT_EQ(at(row, "modified"), engine::Value::integer(now - 500 * kDayMs));
}

TEST(LibraryRunning, ExecutablesAndTheAppImagesProcessesWereStartedFrom)
{
    char pattern[] = "/tmp/bn-proc-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string proc = pattern;
    std::filesystem::create_directories(proc + "/100");
    std::filesystem::create_directories(proc + "/200");
    std::filesystem::create_directories(proc + "/self");
    ASSERT_EQ(::symlink("/home/ada/Applications/Direct.AppImage", (proc + "/100/exe").c_str()), 0);
    ASSERT_EQ(::symlink("/tmp/.mount_abc/usr/bin/app", (proc + "/200/exe").c_str()), 0);
    bntest::writeFile(proc + "/200/environ",
                      std::string("HOME=/home/ada\0APPIMAGE=/home/ada/Applications//Mounted.AppImage\0"
                                  "ARGV0=x\0",
                                  73));
    ASSERT_EQ(::symlink("/should/not/count", (proc + "/self/exe").c_str()), 0);
    auto running = bnhost::library::runningFromProc({"/extra/One.AppImage"}, proc)();
    std::sort(running.begin(), running.end());
    EXPECT_EQ(running,
              (std::vector<std::string>{"/extra/One.AppImage", "/home/ada/Applications/Direct.AppImage",
                                        "/home/ada/Applications/Mounted.AppImage", "/tmp/.mount_abc/usr/bin/app"}));
    std::filesystem::remove_all(proc);

    EXPECT_EQ(bnhost::library::appImageOfEnvironment(std::string("A=1\0APPIMAGE=/x\0", 16)), "/x");
    EXPECT_EQ(bnhost::library::appImageOfEnvironment(std::string("XAPPIMAGE=/x\0", 13)), std::nullopt);
    EXPECT_EQ(bnhost::library::appImageOfEnvironment("APPIMAGE=/last"), "/last");
}

TEST(LibraryRecentFiles, TheLaterOfVisitedAndModifiedByDecodedPath)
{
    const std::string xbel = R"(<?xml version="1.0"?>
<xbel version="1.0">
  <bookmark href="file:///h/a%20b.txt" added="2020-01-01T00:00:00Z" modified="2021-01-01T00:00:00Z" visited="2022-01-01T00:00:00.500Z"/>
  <bookmark href="file:///h/caf%E9" modified="2021-06-01T00:00:00Z" visited="bad"/>
  <bookmark href="https://example.com/x" visited="2022-01-01T00:00:00Z"/>
</xbel>)";
    const auto times = bnhost::library::DesktopLastUsed::parseRecentFiles(xbel);
    ASSERT_TRUE(times);
    EXPECT_EQ(times->size(), 2u);
    EXPECT_EQ(times->at("/h/a b.txt"), 1640995200500);
    EXPECT_EQ(times->at("/h/caf\xE9"), 1622505600000);
}

}  // namespace
