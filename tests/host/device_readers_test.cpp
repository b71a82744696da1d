// Whole reads on a spinning disk: a file the page cache holds is read without
// waiting for the disk's turn; one that must come from the disk waits for the
// turn and holds it until the file is read.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "host/src/library/DeviceReaders.h"

namespace {

using bnhost::library::TurnTakingRead;
using bnhost::library::wholeInPageCache;

constexpr std::size_t kSize = 3 * 1024 * 1024 + 17;
constexpr std::size_t kChunk = 1024 * 1024;

class TurnTakingReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("file.bin")).toStdString();
        content.resize(kSize);
        for (std::size_t i = 0; i < kSize; ++i)
            content[i] = static_cast<char>(i * 31 + i / 4096);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.data(), kSize), static_cast<ssize_t>(kSize));
        ::fsync(fd);
        ::close(fd);
    }

    // Whether another thread could take the turn now.
    bool turnFree()
    {
        return std::async(std::launch::async,
                          [this] {
                              if (!turn.try_lock())
                                  return false;
                              turn.unlock();
                              return true;
                          })
            .get();
    }

    // Reads the whole file through `read`; `afterFirst` runs after the first chunk.
    template <class F>
    std::string readAll(TurnTakingRead& read, F afterFirst)
    {
        std::string got;
        std::string buffer(kChunk, '\0');
        for (bool first = true;; first = false) {
            const long n = read.next(reinterpret_cast<unsigned char*>(buffer.data()), kChunk);
            EXPECT_GE(n, 0);
            if (n <= 0)
                break;
            got.append(buffer.data(), static_cast<std::size_t>(n));
            if (first)
                afterFirst();
        }
        return got;
    }

    QTemporaryDir dir;
    std::string path;
    std::string content;
    std::mutex turn;
};

TEST_F(TurnTakingReadTest, ACachedFileSkipsTheTurnAndADiskReadHoldsItToTheEnd)
{
    {
        // Just written: in the page cache. The turn is held elsewhere and the
        // read still goes through without it.
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(bnhost::library::wholeInPageCache(fd, kSize));
        std::unique_lock<std::mutex> elsewhere(turn);
        TurnTakingRead read(fd, kSize, &turn);
        EXPECT_EQ(readAll(read, [] {}), content);
        ::close(fd);
    }

    // Dropped from the cache: the read must wait for the turn, and holds it
    // while it reads the rest.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (bnhost::library::wholeInPageCache(fd, kSize)) {
        ::close(fd);
        GTEST_SKIP() << "this file system keeps the file in memory";
    }
    bool heldDuringRead = false;
    {
        TurnTakingRead read(fd, kSize, &turn);
        EXPECT_EQ(readAll(read, [&] { heldDuringRead = !turnFree(); }), content);
        EXPECT_TRUE(heldDuringRead);
    }
    EXPECT_TRUE(turnFree()) << "the turn is released with the read";
    ::close(fd);
}

TEST_F(TurnTakingReadTest, WithoutATurnEveryChunkIsReadAtOnce)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    TurnTakingRead read(fd, kSize, nullptr);
    EXPECT_EQ(readAll(read, [] {}), content);
    ::close(fd);
}

// The residency check asks one window of the file at a time: each window is
// asked (a page missing in any of them, the short last one included, is
// seen) whatever the window's size.
TEST_F(TurnTakingReadTest, EveryWindowOfTheFileIsAsked)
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
            if (offset != c.dropped)
                ASSERT_GT(::pread(fd, buffer.data(), page, offset), 0);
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

}  // namespace
