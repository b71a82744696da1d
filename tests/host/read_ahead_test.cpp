// A whole read split between the holder of a disk's turn, which reads files
// ahead one after another, and hashing threads that digest behind it: the
// digests are those of one pass over each file, whatever the sizes against
// the buffer and the window, and a stop ends both sides.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/src/library/HashedRead.h"
#include "host/src/library/ReadAhead.h"

namespace {

using bnhost::LibraryError;
using bnhost::library::ReadAhead;

constexpr std::int64_t kChunk = 4096;

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string patterned(std::int64_t size, int seed)
{
    std::string data(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 131 + i / 977 + static_cast<std::size_t>(seed) * 17) & 0xFF);
    return data;
}

std::string sha256Hex(const std::string& data)
{
    return QCryptographicHash::hash(QByteArrayView(data.data(), static_cast<qsizetype>(data.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

class ReadAheadTest : public ::testing::Test {
protected:
    int writeFile(const std::string& data)
    {
        const std::string path = dir.filePath(QString::number(files_++)).toStdString();
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(::write(out, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        ::close(out);
        const int fd = ::open(path.c_str(), O_RDONLY);
        fds_.push_back(fd);
        return fd;
    }

    void TearDown() override
    {
        for (int fd : fds_)
            ::close(fd);
    }

    struct Digest {
        std::optional<LibraryError> problem;
        std::string hex;
    };

    // Reads the files ahead one after another, as a turn's holder does, each
    // digested on its own thread meanwhile.
    std::vector<Digest> readAndDigest(const std::vector<int>& fds, const std::vector<std::int64_t>& sizes,
                                      std::int64_t window, std::vector<std::optional<std::int64_t>>& read)
    {
        ReadAhead ahead(window, [this] { return stop.load(); });
        std::vector<ReadAhead::File> progress(fds.size());
        std::vector<Digest> digests(fds.size());
        std::vector<std::thread> hashers;
        for (std::size_t i = 0; i < fds.size(); ++i)
            hashers.emplace_back([&, i] {
                std::vector<unsigned char> buffer(kChunk);
                const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
                EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
                digests[i].problem =
                    bnhost::library::digestReadAhead(fds[i], context.get(), buffer, ahead, progress[i]);
                unsigned char digest[EVP_MAX_MD_SIZE];
                unsigned length = 0;
                if (!digests[i].problem && EVP_DigestFinal_ex(context.get(), digest, &length) == 1)
                    digests[i].hex = bnhost::library::hexText(digest, length);
            });
        std::vector<unsigned char> buffer(kChunk);
        read.clear();
        for (std::size_t i = 0; i < fds.size(); ++i)
            read.push_back(bnhost::library::readAheadWhole(fds[i], sizes[i], buffer, ahead, progress[i]));
        for (std::thread& hasher : hashers)
            hasher.join();
        return digests;
    }

    QTemporaryDir dir;
    std::atomic<bool> stop = false;

private:
    int files_ = 0;
    std::vector<int> fds_;
};

TEST_F(ReadAheadTest, DigestsAreThoseOfOnePassAcrossBufferAndWindowBoundaries)
{
    const std::int64_t sizes[] = {
        0, 1, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk, 3 * kChunk + 1, 10 * kChunk - 1, 10 * kChunk + 7};
    // Below one buffer (one read at a time), a few buffers, more than every file.
    const std::int64_t windows[] = {kChunk / 2, 3 * kChunk, 64 * kChunk};
    for (const std::int64_t window : windows) {
        SCOPED_TRACE("window " + std::to_string(window));
        std::vector<int> fds;
        std::vector<std::string> contents;
        for (const std::int64_t size : sizes) {
            contents.push_back(patterned(size, static_cast<int>(fds.size())));
            fds.push_back(writeFile(contents.back()));
        }
        std::vector<std::optional<std::int64_t>> read;
        const auto digests = readAndDigest(fds, {std::begin(sizes), std::end(sizes)}, window, read);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            SCOPED_TRACE("size " + std::to_string(sizes[i]));
            EXPECT_EQ(read[i], std::optional(sizes[i]));
            EXPECT_FALSE(digests[i].problem);
            EXPECT_EQ(digests[i].hex, sha256Hex(contents[i]));
        }
    }
}

// A file that shrank after its size was taken: the reader reads what there
// is, the digest covers exactly that, and the caller's status check after
// the read tells the change. A file that grew is read up to the size taken.
TEST_F(ReadAheadTest, TheReadEndsAtTheSizeTakenOrAtTheFilesEnd)
{
    const std::string content = patterned(5 * kChunk + 3, 1);
    const int fd = writeFile(content);
    struct Case {
        const char* name;
        std::int64_t sizeTaken;
        std::int64_t expectRead;
    };
    const Case cases[] = {
        {"file larger than its size taken", 2 * kChunk + 1, 3 * kChunk},
        {"file smaller than its size taken", 9 * kChunk, 5 * kChunk + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
        std::vector<std::optional<std::int64_t>> read;
        const auto digests = readAndDigest({fd}, {c.sizeTaken}, 3 * kChunk, read);
        EXPECT_EQ(read[0], std::optional(c.expectRead));
        EXPECT_EQ(digests[0].hex, sha256Hex(content.substr(0, static_cast<std::size_t>(c.expectRead))));
    }
}

TEST_F(ReadAheadTest, AStopEndsTheReaderAndEveryDigest)
{
    std::vector<int> fds;
    std::vector<std::int64_t> sizes;
    for (int i = 0; i < 3; ++i) {
        sizes.push_back(40 * kChunk);
        fds.push_back(writeFile(patterned(sizes.back(), i)));
    }
    // A window of one buffer, and a stop requested after a few reads.
    std::atomic<int> reads = 0;
    ReadAhead ahead(kChunk, [&] { return ++reads > 20 || stop.load(); });
    std::vector<ReadAhead::File> progress(fds.size());
    std::vector<std::optional<LibraryError>> problems(fds.size());
    std::vector<std::thread> hashers;
    for (std::size_t i = 0; i < fds.size(); ++i)
        hashers.emplace_back([&, i] {
            std::vector<unsigned char> buffer(kChunk);
            const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
            EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
            problems[i] = bnhost::library::digestReadAhead(fds[i], context.get(), buffer, ahead, progress[i]);
        });
    std::vector<unsigned char> buffer(kChunk);
    std::optional<std::int64_t> last = 0;
    for (std::size_t i = 0; i < fds.size() && last; ++i)
        last = bnhost::library::readAheadWhole(fds[i], sizes[i], buffer, ahead, progress[i]);
    for (std::thread& hasher : hashers)
        hasher.join();
    EXPECT_FALSE(last) << "the reader saw the stop";
    for (const auto& problem : problems)
        EXPECT_EQ(problem, LibraryError::cancelled) << "also the files never read ahead";
}

}  // namespace
