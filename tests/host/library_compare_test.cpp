// The duplicate check's reads of many library files: part and whole digests,
// what a part read tells apart, and the files that cannot be read as listed.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "host/src/library/ContentCompare.h"
#include "library_fixture.h"

namespace {

using namespace library_test;
using bnhost::LibraryError;
using bnhost::library::ContentComparer;
using protocol::ComparedFile;

class LibraryCompareTest : public LibraryFixture {
protected:
    std::string doc(const std::string& name) { return home + "/Documents/" + name; }

    // `size` bytes of a pattern, with `mark` written at `at` (none when at < 0).
    void writePattern(const std::string& path, std::size_t size, std::int64_t at = -1, char mark = '!')
    {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
        if (at >= 0)
            data[static_cast<std::size_t>(at)] = mark;
        write(path, data);
        // An old modification time, so any later write moves it even within
        // one tick of the system's coarse clock.
        setTimes(path, now - kDayMs, now - kDayMs);
    }

    std::vector<ComparedFile> compare(const std::vector<std::string>& paths, bool whole)
    {
        std::vector<protocol::SentLibraryEntry> entries;
        for (const std::string& path : paths)
            entries.push_back(sent(rowOf(path)));
        return comparer().compare(entries, whole);
    }

    ContentComparer& comparer()
    {
        if (!comparer_)
            comparer_ = std::make_unique<ContentComparer>(scanner());
        return *comparer_;
    }

private:
    std::unique_ptr<ContentComparer> comparer_;
};

TEST_F(LibraryCompareTest, WhatAPartReadTellsApartAndWhatOnlyTheWholeDoes)
{
    constexpr std::size_t kMiB = 1024 * 1024;
    struct Case {
        const char* name;
        std::size_t size;
        std::int64_t differAt;  // where the second file differs from the first (-1: nowhere)
        bool partTellsApart;    // the part digests differ
        bool partIsWhole;       // a part read already covers the file
    };
    const Case cases[] = {
        {"small copies", 100, -1, false, true},
        {"small, equal size, other content", 100, 50, true, true},
        {"equal start, other end of a large file", 3 * kMiB, 3 * kMiB - 1, true, false},
        {"equal start and end, other middle", 3 * kMiB, kMiB + 5, false, false},
        {"equal start, other middle of a mid-size file", 200 * 1024, 100 * 1024, false, false},
        {"other start", 200 * 1024, 3, true, false},
        {"large copies", 2 * kMiB, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = doc(std::string(c.name) + "-a"), b = doc(std::string(c.name) + "-b");
        writePattern(a, c.size);
        writePattern(b, c.size, c.differAt);
        const bool copies = c.differAt < 0;

        const auto parts = compare({a, b}, false);
        ASSERT_EQ(parts.size(), 2u);
        for (const ComparedFile& part : parts) {
            EXPECT_TRUE(part.error.empty()) << part.error;
            EXPECT_EQ(part.digest.size(), 64u);
            EXPECT_EQ(part.whole, c.partIsWhole);
        }
        EXPECT_EQ(parts[0].digest != parts[1].digest, c.partTellsApart);

        const auto wholes = compare({a, b}, true);
        ASSERT_EQ(wholes.size(), 2u);
        EXPECT_TRUE(wholes[0].whole && wholes[1].whole);
        EXPECT_EQ(wholes[0].digest == wholes[1].digest, copies) << "only the whole content proves equality";
        if (c.partIsWhole) {
            EXPECT_EQ(wholes[0].digest, parts[0].digest);
        }
    }
}

TEST_F(LibraryCompareTest, WholeDigestsAreTheSha256OfTheContentAndLargeReadsStopEarlyOnlyOnRequest)
{
    const std::string abc = doc("abc");
    write(abc, "abc");
    const auto answers = compare({abc}, false);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (ComparedFile{"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", true, {}}));

    // A part read of a large file reads its start and end only.
    const std::string big = doc("big");
    writePattern(big, 8 * 1024 * 1024);
    const std::int64_t before = comparer().bytesRead();
    compare({big}, false);
    EXPECT_EQ(comparer().bytesRead() - before, 2 * ContentComparer::kPartBytes);
}

TEST_F(LibraryCompareTest, FilesThatCannotBeReadAsListedAreAnsweredWithTheirErrorAndTheRestGoOn)
{
    const std::string kept = doc("kept"), gone = doc("gone"), touched = doc("touched"), linked = doc("linked"),
                      rewritten = doc("rewritten");
    for (const std::string& path : {kept, gone, touched, linked, rewritten}) {
        write(path, "same bytes");
        setTimes(path, now - kDayMs, now - kDayMs);
    }
    const std::string app = home + "/Applications/Tool.app";
    makeApp(app);
    const std::string throughLink = doc("sub/inner");
    write(throughLink, "same bytes");
    std::vector<protocol::SentLibraryEntry> entries;
    for (const std::string& path : {kept, gone, touched, linked, rewritten})
        entries.push_back(sent(rowOf(path)));
    entries.push_back(sent(rowOf(app, true)));
    entries.push_back(sent(rowOf(throughLink)));
    // The folder on the way is now a link to a folder with the same file.
    ASSERT_EQ(::rename(doc("sub").c_str(), doc("moved").c_str()), 0);
    link(doc("moved"), doc("sub"));

    ::unlink(gone.c_str());
    setTimes(touched, now - kDayMs, now - 2 * kDayMs);
    ::unlink(linked.c_str());
    write(base + "/outside", "same bytes");
    link(base + "/outside", linked);
    {
        std::ofstream out(rewritten, std::ios::binary | std::ios::in);
        out << "SAME";
    }
    const auto answers = comparer().compare(entries, true);
    ASSERT_EQ(answers.size(), 7u);
    EXPECT_TRUE(answers[0].error.empty());
    EXPECT_FALSE(answers[1].error.empty()) << "deleted";
    EXPECT_EQ(answers[2].error, "changed") << "touched";
    EXPECT_EQ(answers[3].error, "access") << "now a link to a file outside the grant";
    EXPECT_EQ(answers[4].error, "changed") << "rewritten in place, same size";
    EXPECT_EQ(answers[5].error, "changed") << "an application is never hashed";
    EXPECT_EQ(answers[6].error, "access") << "a link on the way";
    for (std::size_t i = 1; i < answers.size(); ++i)
        EXPECT_TRUE(answers[i].digest.empty());
}

TEST_F(LibraryCompareTest, AFileChangedBetweenThePartAndTheWholeReadIsNotDigested)
{
    const std::string a = doc("a"), b = doc("b");
    writePattern(a, 300 * 1024);
    writePattern(b, 300 * 1024);
    const std::vector<protocol::SentLibraryEntry> entries{sent(rowOf(a)), sent(rowOf(b))};
    const auto parts = comparer().compare(entries, false);
    ASSERT_EQ(parts[0].digest, parts[1].digest);
    writePattern(b, 300 * 1024, 150 * 1024);  // same size, new content and times
    const auto wholes = comparer().compare(entries, true);
    EXPECT_TRUE(wholes[0].error.empty());
    EXPECT_EQ(wholes[1].error, "changed");
}

TEST_F(LibraryCompareTest, AStopRequestEndsTheCallWithoutAnswers)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(doc("f" + std::to_string(i)));
        write(paths.back(), "content");
    }
    std::vector<protocol::SentLibraryEntry> entries;
    for (const std::string& path : paths)
        entries.push_back(sent(rowOf(path)));
    stop.set(true);
    EXPECT_EQ(libraryError([&] { comparer().compare(entries, true); }), LibraryError::cancelled);
    stop.set(false);
    EXPECT_EQ(comparer().compare(entries, true).size(), 8u);
}

// Threads of this process now.
int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Identities are the request's word, not the system's: thousands of entries
// naming invented devices start no reader of their own (the readers are the
// process's few), and each is answered as a file whose identity changed.
TEST_F(LibraryCompareTest, InventedDevicesInTheEntriesStartNoThreads)
{
    constexpr int kFiles = 10;
    constexpr int kEntries = 3000;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back(doc("f" + std::to_string(i)));
        writePattern(paths.back(), 20 * 1024, i);
    }
    std::vector<protocol::SentLibraryEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
        protocol::LibraryEntry row = scanner().row(paths[i % kFiles], home, false);
        if (i >= kFiles)  // the same file on a device of the request's own
            row.identity = std::to_string(100000 + i) + row.identity.substr(row.identity.find(':'));
        entries.push_back(sent(row.toValue()));
    }

    const int before = threadCount();
    std::atomic<bool> done = false;
    std::atomic<int> peak = 0;
    std::thread watch([&] {
        while (!done)
            peak = std::max(peak.load(), threadCount());
    });
    const auto answers = comparer().compare(entries, true);
    done = true;
    watch.join();

    // The watching thread is one of them.
    EXPECT_LE(peak - before, int(bnhost::library::maxReaders()) + 1);
    ASSERT_EQ(answers.size(), std::size_t(kEntries));
    for (int i = 0; i < kEntries; ++i) {
        SCOPED_TRACE(i);
        if (i < kFiles) {
            EXPECT_TRUE(answers[i].error.empty()) << answers[i].error;
            EXPECT_EQ(answers[i].digest.size(), 64u);
        } else {
            EXPECT_EQ(answers[i].error, "changed");
        }
    }
}

// On disks that spin, files that must come from the disk take turns: a
// reader that finds the turn taken leaves its file to the holder and goes
// on. Every file is still answered, as without turns, also a file that
// changed while it waited.
TEST_F(LibraryCompareTest, FilesWaitingForADiskTurnAreAllAnswered)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 64; ++i) {
        paths.push_back(doc("t" + std::to_string(i)));
        writePattern(paths.back(), 200 * 1024, i * 97);
    }
    std::vector<protocol::SentLibraryEntry> entries;
    for (const std::string& path : paths)
        entries.push_back(sent(rowOf(path)));
    comparer().setRotational([](dev_t) { return false; });
    const auto expected = comparer().compare(entries, true);

    // Every file out of the page cache, so each whole read needs the turn.
    const auto dropCache = [&] {
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    };
    std::atomic<int> asked = 0;
    comparer().setRotational([&asked](dev_t) {
        ++asked;
        return true;
    });
    dropCache();
    EXPECT_EQ(comparer().compare(entries, true), expected);
    EXPECT_EQ(asked, 1) << "one device, asked once";

    writePattern(paths[40], 200 * 1024, 5);
    dropCache();
    const auto again = comparer().compare(entries, true);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again[i], (i == 40 ? ComparedFile{{}, false, "changed"} : expected[i]));
    }
}

// In a spinning disk's turn, a whole read of more than a small file is read
// ahead by the turn's holder and digested by a hashing thread behind it (a
// small one the holder digests itself): the digests are those of the reads
// without turns, for sizes around the reads' buffer, and a file that changes
// while it is read ahead is answered "changed".
TEST_F(LibraryCompareTest, FilesReadAheadInADiskTurnAreDigestedAsInOnePass)
{
    constexpr std::int64_t kRead = ContentComparer::kReadSize;
    constexpr std::int64_t kFrom = ContentComparer::kReadAheadFrom;
    const std::int64_t sizes[] = {10 * 1024, kFrom, kFrom + 1, kRead - 1, kRead, kRead + 1, 3 * kRead + 5};
    std::vector<std::string> paths;
    for (const std::int64_t size : sizes) {
        paths.push_back(doc("r" + std::to_string(size)));
        writePattern(paths.back(), static_cast<std::size_t>(size), size / 3);
    }
    std::vector<protocol::SentLibraryEntry> entries;
    for (const std::string& path : paths)
        entries.push_back(sent(rowOf(path)));
    comparer().setRotational([](dev_t) { return false; });
    const auto expected = comparer().compare(entries, true);
    for (const ComparedFile& answer : expected)
        ASSERT_TRUE(answer.whole) << answer.error;

    const auto dropCache = [&] {
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    };
    comparer().setRotational([](dev_t) { return true; });
    std::vector<std::atomic<int>> readsAhead(paths.size());
    const auto count = [&](std::size_t entry, std::int64_t) { ++readsAhead[entry]; };
    comparer().setAfterReadAhead(count);
    dropCache();
    EXPECT_EQ(comparer().compare(entries, true), expected);
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(readsAhead[i] > 0, sizes[i] > kFrom) << sizes[i];

    const std::size_t changed = paths.size() - 1;
    struct Change {
        const char* name;
        std::function<void(const std::string&)> apply;
    };
    const Change changes[] = {
        {"rewritten ahead of the read",
         [&](const std::string& path) { writePattern(path, static_cast<std::size_t>(sizes[changed]), 2 * kRead + 7); }},
        {"grown", [&](const std::string& path) { std::ofstream(path, std::ios::binary | std::ios::app) << "more"; }},
        {"cut short", [&](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), kRead + 10), 0); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        writePattern(paths[changed], static_cast<std::size_t>(sizes[changed]), sizes[changed] / 3);
        entries[changed] = sent(rowOf(paths[changed]));
        comparer().setAfterReadAhead([&](std::size_t entry, std::int64_t bytesRead) {
            if (entry == changed && bytesRead == kRead)
                change.apply(paths[changed]);
        });
        dropCache();
        const auto answers = comparer().compare(entries, true);
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(answers[i], (i == changed ? ComparedFile{{}, false, "changed"} : expected[i])) << sizes[i];
    }
}

}  // namespace
