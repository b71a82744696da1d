// Whole reads on a spinning disk: a file the page cache holds is read without
// waiting for the disk's turn; one that must come from the disk waits for the
// turn and holds it until the file is read.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <future>
#include <string>
#include <thread>

#include "host/src/library/DeviceReaders.h"

namespace {

using bnhost::library::TurnTakingRead;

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

}  // namespace
