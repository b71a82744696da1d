// The desktop library's duplicate check: which files are compared, how the
// host's digests become groups, and how failures and stops end a run.
#include <gtest/gtest.h>

#include "app/features/file_library/application/DuplicateRounds.h"
#include "tests/app/desktop_library_fakes.h"

namespace {

using namespace bntest;
using bn::DuplicateGroup;
using bn::Error;

class LibraryComparisonTest : public LibraryFixture {};

TEST_F(LibraryComparisonTest, OnlySameSizeSingleLinkFilesAreHashedOncePerFile)
{
    const auto a = libraryEntry("a", 7), b = libraryEntry("b", 7);
    // Entries get "1:" plus their name as file id by default, so passing "1:a" makes this a second
    // path to a's file. Only the first path met is expected to be read.
    const auto sameFile = libraryEntry("a-again", 7, /*fileId=*/"1:a");
    const auto linked = changed(libraryEntry("linked", 7), [](auto& e) { e.links = 2; });
    const auto empty1 = libraryEntry("empty1", 0), empty2 = libraryEntry("empty2", 0);
    const auto app = changed(libraryEntry("Tool.app", 7), [](auto& e) { e.app = true; });
    const auto lonely = libraryEntry("lonely", 8);
    holding(libraryScan({a, sameFile, linked, empty1, b, empty2, app, lonely}));
    // Only a and b get a digest. Asking about any other entry would add its path to the hashed
    // list, and the fake would answer "changed", which counts as a failure in the final message.
    for (const auto& e : {a, b})
        gateway->hashes[e->path] = digestOf('1');

    std::set<qint64> totals;
    auto sub = library()->listen([&](const auto& s) {
        // Gathers the distinct totals published while busy. The single value 2 means the total
        // counts the candidates, not the eight entries in the scan.
        if (s->busy && s->total)
            totals.insert(*s->total);
    });
    auto compared = library()->checkDuplicates();
    // Read before the event loop turns, so the stage has to be set within the call itself, not
    // when the host first answers.
    EXPECT_EQ(state()->stage, "Comparing file contents");
    await(compared);
    EXPECT_EQ(totals, (std::set<qint64>{2}));
    EXPECT_EQ(gateway->begins, 1);
    EXPECT_EQ(gateway->hashed, (std::vector<std::string>{a->path, b->path}));
    EXPECT_EQ(state()->scan->groups(), (std::vector<DuplicateGroup>{{a->path, b->path}}));
    EXPECT_TRUE(state()->scan->duplicatesChecked());
    // Compares pointers: the scan handed to the host must be the very object now in the state.
    EXPECT_EQ(gateway->saves.back(), state()->scan);
    EXPECT_TRUE(state()->message.isEmpty());
}

TEST_F(LibraryComparisonTest, AllSizesDifferent_BeginsHashesNothingAndCountsAsCompared)
{
    // The scan starts with a group and is not yet marked as checked. Sizes 1 and 2 leave no
    // candidates, yet the run must still replace the old group with an empty list and set the
    // mark.
    holding(libraryScan({libraryEntry("a", 1), libraryEntry("b", 2)}, {{docPath("a"), docPath("b")}}));
    await(library()->checkDuplicates());
    EXPECT_EQ(gateway->begins, 1);
    EXPECT_TRUE(gateway->hashed.empty());
    EXPECT_TRUE(state()->scan->groups().empty());
    EXPECT_TRUE(state()->scan->duplicatesChecked());
}

TEST_F(LibraryComparisonTest, GroupsBySizeAndDigestInTheOrderKeysWereMet)
{
    // Sizes 5 and 6; within size 5 two digests.
    std::vector<bn::EntryPtr> entries;
    for (const char* name : {"p", "q", "r", "s", "t", "u"})
        entries.push_back(libraryEntry(name, std::string("pqr").find(name[0]) != std::string::npos ? 5 : 6));
    holding(libraryScan(entries));
    // Digest b occurs at both sizes. Keyed by size and digest, p and r meet under 5, s and t under
    // 6, and q and u stay alone. Keyed by digest only, p, r, s and t would fall into one group.
    gateway->hashes = {{docPath("p"), digestOf('b')}, {docPath("q"), digestOf('a')}, {docPath("r"), digestOf('b')},
                       {docPath("s"), digestOf('b')}, {docPath("t"), digestOf('b')}, {docPath("u"), digestOf('c')}};
    await(library()->checkDuplicates());
    EXPECT_EQ(state()->scan->groups(),
              (std::vector<DuplicateGroup>{{docPath("p"), docPath("r")}, {docPath("s"), docPath("t")}}))
        << "equal digests of different sizes are not duplicates; q is alone";
}

TEST_F(LibraryComparisonTest, AnswersOfTheWrongFormAndFailedFilesAreCountedNotGrouped)
{
    std::vector<bn::EntryPtr> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back(libraryEntry("f" + std::to_string(i), 4));
    // The file the scan had already skipped must stay counted: f0 to f4 add five failures, so the
    // new count is 6, while the message speaks only of this run's 5.
    holding(libraryScan(entries, {}, false, /*skipped=*/1));
    for (int i = 0; i < 10; ++i)
        gateway->hashes[docPath("f" + std::to_string(i))] = digestOf('e');
    // Each breaks the expected form in one way: upper case, one character short, one too many, and
    // a leading space. The last is still 64 characters long, so a check of the length alone would
    // accept it.
    const std::string wrong[] = {std::string(64, 'E'), std::string(63, 'e'), std::string(65, 'e'),
                                 " " + std::string(63, 'e')};
    for (int i = 0; i < 4; ++i)
        gateway->hashes[docPath("f" + std::to_string(i))] = wrong[i];
    gateway->hashes.erase(docPath("f4"));  // the host answers "changed"
    await(library()->checkDuplicates());
    ASSERT_EQ(state()->scan->groups().size(), 1u);
    EXPECT_EQ(state()->scan->groups()[0].size(), 5u);
    EXPECT_EQ(state()->scan->skipped(), 6);
    EXPECT_TRUE(state()->scan->duplicatesChecked());
    EXPECT_EQ(state()->message, "5 files could not be compared.");
}

TEST_F(LibraryComparisonTest, ARunThatDoesNotFinishKeepsThePreviousGroups)
{
    struct Case {
        const char* name;
        bool stop;
        std::optional<Error> beginError;
        std::optional<Error> hashError;
        QString message;
    };
    const Case cases[] = {
        {"stopped", true, std::nullopt, std::nullopt, "Comparison stopped. Previous results are still available."},
        {"another operation runs", false, std::nullopt, Error::host("busy", "Finish the current operation first."),
         "Comparison could not finish."},
        {"host stopped by itself", false, std::nullopt, Error::host("cancelled", "Stopped."),
         "Comparison could not finish."},
        {"begin failed", false, Error::host("unavailable", "No."), std::nullopt,
         "Comparison could not finish. Previous results are still available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the controller wired to the previous case's gateway, so that the next call to
        // library() builds a container around the one assigned below. Without the reset the old
        // controller would go on asking the old fake.
        container.reset();
        gateway = std::make_shared<FakeLibraryGateway>();
        // The old result groups only a and b, while all three files are given one digest below. A
        // run that published its own findings would therefore show a different group.
        const auto previous = libraryScan({libraryEntry("a", 3), libraryEntry("b", 3), libraryEntry("c", 3)},
                                          {{docPath("a"), docPath("b")}}, true);
        holding(previous);
        for (const char* n : {"a", "b", "c"})
            gateway->hashes[docPath(n)] = digestOf('1');
        // A busy or cancelled error on one file makes the fake refuse the whole compare call, so
        // the controller sees a failed call and not one failed file.
        if (c.hashError)
            gateway->hashes[docPath("b")] = *c.hashError;
        gateway->beginError = c.beginError;
        // The stop comes from inside the compare call, while b is being asked about. The fake
        // still delivers its good answers afterwards, and the controller must not publish them.
        if (c.stop)
            gateway->onHash = [this](const std::string& path) {
                if (path == docPath("b"))
                    library()->cancel();
            };
        await(library()->checkDuplicates());
        EXPECT_FALSE(state()->busy);
        EXPECT_EQ(state()->message, c.message);
        EXPECT_EQ(state()->scan, previous) << "no partial groups are published";
        EXPECT_TRUE(gateway->saves.empty());
        EXPECT_LE(gateway->compares.size(), 1u) << "nothing is asked after the run ended";
    }
}

TEST_F(LibraryComparisonTest, ProgressShowsTheCurrentFileAndCount)
{
    holding(libraryScan({libraryEntry("a", 3), libraryEntry("b", 3)}));
    gateway->hashes = {{docPath("a"), digestOf('1')}, {docPath("b"), digestOf('2')}};
    std::vector<std::pair<qint64, QStringList>> seen;
    auto sub = library()->listen([&](const auto& s) {
        if (s->busy && s->activity)
            seen.emplace_back(s->processed, s->activity->paths);
    });
    await(library()->checkDuplicates());
    ASSERT_FALSE(seen.empty());
    const QStringList last = seen.back().second;
    // The newest path is expected first. QStringList::value() gives an empty string past the end,
    // so a list that is too short fails the comparison instead of reading out of bounds.
    EXPECT_EQ(last.value(0).toStdString(), docPath("b"));
    EXPECT_EQ(last.value(1).toStdString(), docPath("a"));
    EXPECT_EQ(seen.back().first, 2);
}

TEST_F(LibraryComparisonTest, OnlyFilesWhosePartsAgreeAreReadWholeAndOnlyWholeDigestsMakeGroups)
{
    // Six large files of one size: a, b, c share their start and end, d and
    // e share theirs, f's is its own. Whole contents: a = b, c differs, d = e.
    std::vector<bn::EntryPtr> entries;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        entries.push_back(libraryEntry(name, 1 << 20));
    entries.push_back(libraryEntry("small1", 10));
    entries.push_back(libraryEntry("small2", 10));
    holding(libraryScan(entries));
    // The small files have no entry in parts, so the fake answers them whole in the first call.
    // Grouping by part digests alone would join c to a and b.
    gateway->parts = {{docPath("a"), digestOf('1')}, {docPath("b"), digestOf('1')}, {docPath("c"), digestOf('1')},
                      {docPath("d"), digestOf('2')}, {docPath("e"), digestOf('2')}, {docPath("f"), digestOf('3')}};
    gateway->hashes = {{docPath("a"), digestOf('a')},      {docPath("b"), digestOf('a')},
                       {docPath("c"), digestOf('c')},      {docPath("d"), digestOf('d')},
                       {docPath("e"), digestOf('d')},      {docPath("f"), digestOf('f')},
                       {docPath("small1"), digestOf('5')}, {docPath("small2"), digestOf('5')}};
    await(library()->checkDuplicates());

    ASSERT_EQ(gateway->compares.size(), 2u);
    EXPECT_FALSE(gateway->compares[0].second);
    EXPECT_EQ(gateway->compares[0].first.size(), 8u) << "every candidate once, in one call";
    EXPECT_TRUE(gateway->compares[1].second);
    // c is read whole because its part equals that of a and b. Only its whole digest then keeps it
    // out of their group.
    EXPECT_EQ(gateway->compares[1].first,
              (std::vector<std::string>{docPath("a"), docPath("b"), docPath("c"), docPath("d"), docPath("e")}))
        << "f's part is its own, and the small files were answered whole already";
    EXPECT_EQ(state()->scan->groups(),
              (std::vector<DuplicateGroup>{
                  {docPath("a"), docPath("b")}, {docPath("d"), docPath("e")}, {docPath("small1"), docPath("small2")}}));
    EXPECT_EQ(state()->processed, 0);
    EXPECT_TRUE(state()->message.isEmpty());
}

// The whole reads are asked for largest first, so the digest that bounds the
// check (the largest file's) starts at once and the smaller ones are hashed
// beside it.
TEST_F(LibraryComparisonTest, WholeReadsAreAskedForLargestFirst)
{
    struct File {
        const char* name;
        std::int64_t bytes;
        char content;  // copies of one size share it
    };
    // The sizes are mixed in the list, so asking in scan order would start with the 2 MiB mid1
    // instead of an 8 MiB file.
    const File files[] = {{"mid1", 2 << 20, 'b'}, {"small1", 1 << 20, 'c'}, {"big1", 8 << 20, 'a'},
                          {"mid2", 2 << 20, 'b'}, {"big2", 8 << 20, 'a'},   {"small2", 1 << 20, 'c'}};
    std::vector<bn::EntryPtr> entries;
    for (const File& file : files)
        entries.push_back(libraryEntry(file.name, file.bytes));
    holding(libraryScan(entries));
    for (const File& file : files) {
        // With one part digest for all, each file still has a partner of its own size, so all six
        // go on to the second call.
        gateway->parts[docPath(file.name)] = digestOf('0');
        gateway->hashes[docPath(file.name)] = digestOf(file.content);
    }
    await(library()->checkDuplicates());

    ASSERT_EQ(gateway->compares.size(), 2u);
    EXPECT_TRUE(gateway->compares[1].second);
    EXPECT_EQ(gateway->compares[1].first,
              (std::vector<std::string>{docPath("big1"), docPath("big2"), docPath("mid1"), docPath("mid2"),
                                        docPath("small1"), docPath("small2")}));
}

TEST_F(LibraryComparisonTest, FailuresOfEitherReadAndOfAWholeCallAreCounted)
{
    struct Case {
        const char* name;
        std::function<void(FakeLibraryGateway&)> arrange;
        std::vector<DuplicateGroup> groups;
        int failed;
    };
    // A failed file leaves the rest of the run going. The type error fails the whole call, so all
    // three files are counted, yet the run still finishes, unlike a refusal with busy or
    // cancelled, which keeps the previous scan.
    const Case cases[] = {
        {"a part read fails",
         [](auto& g) {
             // Both maps have to lose b. With only the part gone, the fake would fall back to the
             // digest in hashes and answer b whole, without a failure.
             g.parts.erase(docPath("b"));
             g.hashes.erase(docPath("b"));
         },
         {{docPath("a"), docPath("c")}},
         1},
        {"a whole read fails",
         [](auto& g) { g.hashes[docPath("c")] = Error::host("changed", "Changed."); },
         {{docPath("a"), docPath("b")}},
         1},
        {"a part where the whole was asked for",
         [](auto& g) { g.wholeAsPart = {docPath("a")}; },
         {{docPath("b"), docPath("c")}},
         1},
        {"the whole call fails",
         [](auto& g) { g.compareError = Error::type("The compare reply must be a list"); },
         {},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        container.reset();
        gateway = std::make_shared<FakeLibraryGateway>();
        holding(libraryScan({libraryEntry("a", 1 << 20), libraryEntry("b", 1 << 20), libraryEntry("c", 1 << 20)}));
        for (const char* n : {"a", "b", "c"}) {
            gateway->parts[docPath(n)] = digestOf('1');
            // The whole digests are all equal, so when a's whole read is answered as a part, only
            // the flag on that answer keeps a out of the group, not its digest.
            gateway->hashes[docPath(n)] = digestOf('2');
        }
        c.arrange(*gateway);
        await(library()->checkDuplicates());
        EXPECT_EQ(state()->scan->groups(), c.groups);
        EXPECT_EQ(state()->scan->skipped(), c.failed);
        EXPECT_TRUE(state()->scan->duplicatesChecked());
        EXPECT_EQ(state()->message, QString::number(c.failed) + " files could not be compared.");
    }
}

TEST_F(LibraryComparisonTest, ProgressIsPublishedPerCallNotPerFileAndGroupsOnce)
{
    // One call's worth of files and half as many again.
    const std::size_t count = bn::duplicate_rounds::kBatchFiles * 3 / 2;
    std::vector<bn::EntryPtr> entries;
    // Halving i gives neighbours one size: f0 and f1 get 100, f2 and f3 get 101. Every group is
    // thus a pair.
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back(libraryEntry("f" + std::to_string(i), static_cast<std::int64_t>(100 + i / 2)));
    holding(libraryScan(entries));
    for (const auto& e : entries)
        gateway->hashes[e->path] = digestOf(e->bytes % 2 ? 'a' : 'b');
    int busy = 0, withGroups = 0;
    auto sub = library()->listen([&](const auto& s) {
        busy += s->busy ? 1 : 0;
        // The conditional binds looser than &&, so this adds one for a state that is idle, has a
        // scan and shows groups. The loaded scan has none, so a count of one means the result was
        // published a single time.
        withGroups += !s->busy && s->scan && !s->scan->groups().empty() ? 1 : 0;
    });
    await(library()->checkDuplicates());
    EXPECT_EQ(gateway->compares.size(), 2u) << "the files in as few calls as their cap allows";
    EXPECT_LE(busy, 8) << "a bounded number of progress states, not two per file";
    EXPECT_EQ(withGroups, 1);
    EXPECT_EQ(state()->scan->groups().size(), count / 2);
}

}  // namespace
