// How the duplicate check reads: the page-cache residency check, asked a
// window at a time, and the turns of spinning disks shared by the readers.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/src/library/DeviceReaders.h"

namespace {

using bnhost::library::DiskTurns;
using bnhost::library::wholeInPageCache;

constexpr std::size_t kSize = 3 * 1024 * 1024 + 17;

class ResidencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("file.bin")).toStdString();
        const std::string content(kSize, 'x');
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.data(), kSize), static_cast<ssize_t>(kSize));
        ::fsync(fd);
        ::close(fd);
    }

    QTemporaryDir dir;
    std::string path;
};

// The residency check asks one window of the file at a time: each window is
// asked (a page missing in any of them, the short last one included, is
// seen) whatever the window's size.
TEST_F(ResidencyTest, EveryWindowOfTheFileIsAsked)
{
    const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct Case {
        const char* name;
        std::optional<std::int64_t> dropped;  // offset of a page dropped from the cache
    };
    const Case cases[] = {
        {"all cached", std::nullopt},
        {"first page dropped", 0},
        {"a page in the middle dropped", 300 * page},
        {"the short last page dropped", static_cast<std::int64_t>(kSize) / page * page},
    };
    const std::int64_t windows[] = {page, 7 * page, 1 << 20, bnhost::library::kResidencyWindow};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Out of the cache, then read back page by page without read-ahead,
        // all but the one page.
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        if (wholeInPageCache(fd, kSize)) {
            GTEST_SKIP() << "this file system keeps the file in memory";
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
        std::string buffer(page, '\0');
        for (std::int64_t offset = 0; offset < static_cast<std::int64_t>(kSize); offset += page)
            if (offset != c.dropped) {
                ASSERT_GT(::pread(fd, buffer.data(), page, offset), 0);
            }
        for (const std::int64_t window : windows) {
            SCOPED_TRACE(window);
            EXPECT_EQ(wholeInPageCache(fd, kSize, window), !c.dropped);
        }
    }
    ::close(fd);
}

// Resident memory of this process: now, or its peak since the last reset.
std::optional<std::int64_t> residentKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size()));
    return std::nullopt;
}

// A sparse file of terabytes: answered (its holes are not cached) without
// memory that grows with its size.
TEST(WholeInPageCache, AHugeSparseFileIsAnsweredInBoundedMemory)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("sparse.bin")).toStdString();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::int64_t size = std::int64_t(4) << 40;
    if (::ftruncate(fd, size) != 0) {
        ::close(fd);
        GTEST_SKIP() << "this file system holds no file of 4 TiB";
    }
    // Some data at the start, so the first window is not all hole.
    const std::string start(1 << 20, 'x');
    ASSERT_EQ(::pwrite(fd, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));

    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    const std::optional<std::int64_t> before = residentKiB("VmRSS:");
    const std::optional<std::int64_t> reset = residentKiB("VmHWM:");
    EXPECT_FALSE(wholeInPageCache(fd, size));
    EXPECT_FALSE(wholeInPageCache(fd, size, std::int64_t(1) << 20));
    const std::optional<std::int64_t> peak = residentKiB("VmHWM:");
    ::close(fd);
    if (!before || !peak || !reset || *reset > *before + 1024)
        GTEST_SKIP() << "no resident memory figures, or a peak that cannot be reset";
    EXPECT_LT(*peak - *before, 32 * 1024) << "KiB more at the peak";
}

// One reader holds a spinning disk's turn; files that find it taken wait for
// that reader, in order, and the turn is free again once none waits. Other
// devices are independent, and a device is asked whether it spins once.
TEST(DiskTurns, OneHolderPerSpinningDiskAndTheWaitingFilesGoToIt)
{
    std::vector<dev_t> asked;
    DiskTurns turns([&asked](dev_t device) {
        asked.push_back(device);
        return device != 2;
    });
    EXPECT_TRUE(turns.takesTurns(1));
    EXPECT_FALSE(turns.takesTurns(2));
    EXPECT_TRUE(turns.takesTurns(1));

    EXPECT_TRUE(turns.takeOrWait(1, 10));
    EXPECT_FALSE(turns.takeOrWait(1, 11));
    EXPECT_TRUE(turns.takeOrWait(3, 20)) << "another disk has its own turn";
    EXPECT_FALSE(turns.takeOrWait(1, 12));
    EXPECT_EQ(turns.nextOrRelease(1), std::optional<std::size_t>(11));
    EXPECT_FALSE(turns.takeOrWait(1, 13)) << "still held while files wait";
    EXPECT_EQ(turns.nextOrRelease(1), std::optional<std::size_t>(12));
    EXPECT_EQ(turns.nextOrRelease(1), std::optional<std::size_t>(13));
    EXPECT_EQ(turns.nextOrRelease(1), std::nullopt);
    EXPECT_TRUE(turns.takeOrWait(1, 14)) << "free again";
    EXPECT_EQ(turns.nextOrRelease(3), std::nullopt);

    EXPECT_EQ(asked, (std::vector<dev_t>{1, 2, 3}));
}

}  // namespace
