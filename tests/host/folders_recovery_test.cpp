// What a removal left when its process ended at some step is settled at the
// next start: every item is back at its place, in the Trash with its info
// file, or gone by a finished deletion, and nothing stays under a hidden name.
#include <fcntl.h>
#include <stdio.h>

#include <functional>

#include "base/PercentEncoding.h"
#include "host/src/folders/FreedesktopTrash.h"
#include "host/src/folders/RemovalJournal.h"
#include "host/src/folders/RemovalRecovery.h"
#include "tests/host/folders_fixture.h"

namespace {

using bnhost::ItemType;
using bnhost::RemovalJournal;
using bnhost::RemovalRecord;

class RemovalRecoveryTest : public folders_test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        folder = home + "/proj";
        trash = data + "/Trash";
        mkdirs(folder);
        mkdirs(trash + "/files");
        mkdirs(trash + "/info");
    }

    static bn::fs::FileIdentity identityOf(const std::string& path)
    {
        const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(AT_FDCWD, path);
        EXPECT_TRUE(id) << path;
        return id.value_or(bn::fs::FileIdentity{});
    }

    // Entries under the home whose names the user would not see as ours.
    std::vector<std::string> hidden() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
            if (entry.path().filename().string().starts_with(".brightnook-removing-"))
                found.push_back(entry.path().filename().string());
        return found;
    }

    void writeInfo(const std::string& name, const std::string& path)
    {
        write(trash + "/info/" + name + ".trashinfo",
              bnhost::FreedesktopTrash::infoText(bn::percentEncodePath(path), 0));
    }

    static void move(const std::string& from, const std::string& to)
    {
        ASSERT_EQ(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE), 0) << from;
    }

    std::string folder;
    std::string trash;
    RemovalJournal journal{""};
};

// A Trash move that ended after each of its steps.
TEST_F(RemovalRecoveryTest, TrashMoveEndedAtAnyStep)
{
    struct Case {
        const char* name;
        // Leaves what the process left; the record names a.txt.
        std::function<void(RemovalRecord&)> leave;
        std::function<void()> check;
    };
    const std::string item = folder + "/a.txt";
    const std::string inTrash = trash + "/files/a.txt";
    const std::string info = trash + "/info/a.txt.trashinfo";
    const Case cases[] = {
        {"journaled, nothing else", [](RemovalRecord&) {},
         [&] {
             EXPECT_EQ(read(item), "doc");
             EXPECT_FALSE(exists(info));
         }},
        {"info file reserved", [&](RemovalRecord&) { writeInfo("a.txt", item); },
         [&] {
             EXPECT_EQ(read(item), "doc");
             EXPECT_FALSE(exists(info));
         }},
        {"moved into the Trash",
         [&](RemovalRecord&) {
             writeInfo("a.txt", item);
             move(item, inTrash);
         },
         [&] {
             EXPECT_FALSE(exists(item));
             EXPECT_EQ(read(inTrash), "doc");
             EXPECT_EQ(read(info), bnhost::FreedesktopTrash::infoText(bn::percentEncodePath(item), 0));
         }},
        {"another file moved in its place",
         [&](RemovalRecord& r) {
             writeInfo("a.txt", item);
             r.item.ino += 1;  // the reviewed one was another file
             move(item, inTrash);
         },
         [&] {
             EXPECT_EQ(read(item), "doc");
             EXPECT_FALSE(exists(inTrash));
             EXPECT_FALSE(exists(info));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal = RemovalJournal(data);
        write(item, "doc");
        RemovalRecord record{RemovalRecord::Kind::trash, folder, "a.txt", ItemType::file,
                             identityOf(item),           trash,  "a.txt"};
        c.leave(record);
        ASSERT_TRUE(bnhost::succeeded(journal.begin(record)));
        bnhost::recoverRemovals(journal);
        c.check();
        EXPECT_TRUE(journal.pending().empty());
        EXPECT_TRUE(hidden().empty());
        std::filesystem::remove(item);
        std::filesystem::remove(inTrash);
        std::filesystem::remove(info);
    }
}

// A permanent deletion that ended after each of its steps: finished when the
// staged item is the reviewed one, put back otherwise.
TEST_F(RemovalRecoveryTest, DeletionEndedAtAnyStep)
{
    const std::string staged = ".brightnook-removing-0123456789abcdef0123456789abcdef";
    const std::string build = folder + "/build";
    struct Case {
        const char* name;
        std::function<void(RemovalRecord&)> leave;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"journaled, not yet staged", [](RemovalRecord&) {}, [&] { EXPECT_EQ(read(build + "/sub/b.txt"), "b"); }},
        {"staged", [&](RemovalRecord&) { move(build, folder + "/" + staged); }, [&] { EXPECT_FALSE(exists(build)); }},
        {"staged and half deleted",
         [&](RemovalRecord&) {
             move(build, folder + "/" + staged);
             std::filesystem::remove(folder + "/" + staged + "/a.txt");
         },
         [&] { EXPECT_FALSE(exists(build)); }},
        {"another folder staged",
         [&](RemovalRecord& r) {
             r.item.ino += 1;
             move(build, folder + "/" + staged);
         },
         [&] { EXPECT_EQ(read(build + "/sub/b.txt"), "b"); }},
        {"another folder staged, its name taken meanwhile",
         [&](RemovalRecord& r) {
             r.item.ino += 1;
             move(build, folder + "/" + staged);
             write(build + "/new.txt", "new");
         },
         [&] {
             EXPECT_EQ(read(build + "/new.txt"), "new");
             EXPECT_EQ(read(build + " (not removed)/sub/b.txt"), "b");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal = RemovalJournal(data);
        write(build + "/a.txt", "a");
        write(build + "/sub/b.txt", "b");
        RemovalRecord record{RemovalRecord::Kind::deletion, folder, "build", ItemType::folder, identityOf(build)};
        record.staged = staged;
        c.leave(record);
        ASSERT_TRUE(bnhost::succeeded(journal.begin(record)));
        const bnhost::RecoveryCount count = bnhost::recoverRemovals(journal);
        EXPECT_EQ(count.unresolved, 0);
        c.check();
        EXPECT_TRUE(journal.pending().empty());
        EXPECT_TRUE(hidden().empty());
        std::filesystem::remove_all(build);
        std::filesystem::remove_all(build + " (not removed)");
    }
}

// Items an older version set aside and never brought back: under their names
// where an orphan info file still tells them, else under a visible name.
TEST_F(RemovalRecoveryTest, ItemsSetAsideByAnOlderVersionComeBack)
{
    journal = RemovalJournal(data);
    const std::string deep = folder + "/deep/er";
    write(folder + "/.brightnook-removing-{aaaa}/notes.txt", "notes");
    writeInfo("build", folder + "/build");  // reserved, the move never came
    write(deep + "/.brightnook-removing-{bbbb}", "unknown");
    const std::string other = home + "/other";
    write(other + "/.brightnook-removing-{cccc}", "taken");
    write(other + "/report.pdf", "new");
    writeInfo("report.pdf", other + "/report.pdf");

    const bnhost::RecoveryCount count = bnhost::recoverSetAside(journal, {home});
    EXPECT_EQ(count.putBack, 3);
    EXPECT_EQ(read(folder + "/build/notes.txt"), "notes");
    EXPECT_FALSE(exists(trash + "/info/build.trashinfo"));
    EXPECT_EQ(read(deep + "/Recovered item"), "unknown");
    EXPECT_EQ(read(other + "/report.pdf"), "new");
    EXPECT_EQ(read(other + "/report.pdf (not removed)"), "taken");
    EXPECT_FALSE(exists(trash + "/info/report.pdf.trashinfo"));
    EXPECT_TRUE(hidden().empty());

    // Searched once: a later start does not walk the folder again.
    write(folder + "/.brightnook-removing-{dddd}", "later");
    EXPECT_EQ(bnhost::recoverSetAside(journal, {home}).putBack, 0);
}

// A journal record that is not ours to read is left alone.
TEST_F(RemovalRecoveryTest, UnreadableRecordsAreSkipped)
{
    journal = RemovalJournal(data);
    mkdirs(journal.folder());
    for (const char* text : {"", "[]", R"({"kind": "deletion", "parent": "relative", "name": "a", "type": "file",
                                 "device": 1, "inode": 2, "staged": "s"})",
                             R"({"kind": "deletion", "parent": "/p", "name": "../a", "type": "file",
                                 "device": 1, "inode": 2, "staged": "s"})"})
        EXPECT_FALSE(RemovalRecord::fromJson(text)) << text;
    write(journal.folder() + "/x.removal", "{");
    EXPECT_TRUE(journal.pending().empty());
    // A record write cut short leaves its temporary file; the next start drops it.
    write(journal.folder() + "/.y.removal.Ab12.writing", "{\"kind\"");
    bnhost::recoverRemovals(journal);
    EXPECT_FALSE(exists(journal.folder() + "/.y.removal.Ab12.writing"));
    EXPECT_TRUE(exists(journal.folder() + "/x.removal"));
}

}  // namespace
