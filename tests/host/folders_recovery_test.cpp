// What a removal left when its process ended at some step is settled at the
// next start: every item is back at its place, in the Trash with its info
// file, or gone by a finished deletion, and nothing stays under a hidden name.
// A record the recovery cannot prove it made is never carried out: it is set
// aside and reported, and every item it names stays as it is.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "base/Paths.h"
#include "base/PercentEncoding.h"
#include "host/src/folders/FreedesktopTrash.h"
#include "host/src/folders/RemovalJournal.h"
#include "host/src/folders/RemovalRecovery.h"
#include "tests/host/folders_fixture.h"

namespace {

using bnhost::ItemType;
using bnhost::RecoveryProblem;
using bnhost::RecoveryReport;
using bnhost::RemovalJournal;
using bnhost::RemovalRecord;

// The tests play the process that ended. They make a record, move the files by hand as far as that
// process got, write the record to the journal and then run the recovery. The Trash folders exist
// from the start, so a test can put entries in them directly.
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
        // The journal is bound to the data folder only here, once TempHome::SetUp has run.
        journal = RemovalJournal(data);
    }

    static bn::fs::FileIdentity identityOf(const std::string& path)
    {
        const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(AT_FDCWD, path);
        // A missing item is reported as a failure, but the function still has to return something,
        // so the caller goes on with a default identity.
        EXPECT_TRUE(id) << path;
        return id.value_or(bn::fs::FileIdentity{});
    }

    // A record as this version writes it for the item at `path`, made under
    // the home's grant.
    RemovalRecord recordOf(RemovalRecord::Kind kind, const std::string& path, ItemType type) const
    {
        RemovalRecord r;
        r.kind = kind;
        r.id = bnhost::freshRemovalId();
        r.root = home;
        std::tie(r.parent, r.name) = bn::splitParent(path);
        r.type = type;
        // The identity is read from the disk now, so the item has to exist and the record has to
        // be made before the item is moved.
        r.item = identityOf(path);
        if (kind == RemovalRecord::Kind::deletion) {
            // The staged name follows from the identifier. That link is what lets the recovery
            // tell a name the program made from any other name in a record.
            r.staged = bnhost::stagingNameFor(r.id);
        } else {
            r.trashDir = trash;
            // The plain name is enough because these tests do not make name clashes in the Trash;
            // a numbered name would differ from r.name.
            r.trashName = r.name;
        }
        return r;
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

    // Writes the info file for a Trash entry. Without an id it looks like one made by the user's
    // own trashing, which the recovery must not claim.
    void writeInfo(const std::string& name, const std::string& path, const std::string& id = {})
    {
        // The fixed time 0 makes the text repeatable, so a test can compare the whole file with a
        // second call of infoText.
        write(trash + "/info/" + name + ".trashinfo",
              bnhost::FreedesktopTrash::infoText(bn::percentEncodePath(path), 0, id));
    }

    static void move(const std::string& from, const std::string& to)
    {
        // RENAME_NOREPLACE makes a clash fail instead of overwriting a victim. The assertion
        // leaves only this helper: the test goes on, marked as failed.
        ASSERT_EQ(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE), 0) << from;
    }

    // Returns the key of the record, which is its file name in the journal folder and keeps that
    // name in set-aside. On failure the key is empty.
    std::string begin(const RemovalRecord& record) const
    {
        const auto key = journal.begin(record);
        EXPECT_TRUE(bnhost::succeeded(key));
        return bnhost::succeeded(key) ? std::get<std::string>(key) : std::string();
    }

    // Home is the only grant passed on, so whatever lies outside it counts as not granted,
    // whatever root a record claims.
    RecoveryReport recover() const { return bnhost::recoverRemovals(journal, {home}); }

    // Refused and unreadable records are moved here, out of the reach of pending().
    std::string setAsideFolder() const { return journal.folder() + "/set-aside"; }

    std::string folder;
    std::string trash;
    RemovalJournal journal{""};
};

// A Trash move that ended after each of its steps.
TEST_F(RemovalRecoveryTest, TrashMoveEndedAtAnyStep)
{
    struct Case {
        const char* name;
        // Leaves what the process left.
        std::function<void(RemovalRecord&)> leave;
        std::function<void()> check;
    };
    const std::string item = folder + "/a.txt";
    const std::string inTrash = trash + "/files/a.txt";
    const std::string info = trash + "/info/a.txt.trashinfo";
    const auto inPlace = [&] {
        EXPECT_EQ(read(item), "doc");
        EXPECT_FALSE(exists(info));
    };
    // Compares the info file byte for byte: the recovery must leave the file of a finished move as
    // it was, identifier included.
    const auto trashed = [&](const std::string& id) {
        EXPECT_FALSE(exists(item));
        EXPECT_EQ(read(inTrash), "doc");
        EXPECT_EQ(read(info), bnhost::FreedesktopTrash::infoText(bn::percentEncodePath(item), 0, id));
    };
    // The checks capture this by reference and read it when they run, so it must be filled in
    // before c.check().
    std::string id;
    const Case cases[] = {
        {"journaled, nothing else", [](RemovalRecord&) {}, inPlace},
        {"info file written under its draft name",
         [&](RemovalRecord& r) {
             // The text is incomplete on purpose, as after a write cut short. Only the draft name,
             // built from the record's identifier, tells whose file it is.
             write(trash + "/info/" + bnhost::FreedesktopTrash::infoDraftName(r.id), "[Trash Info]\n");
         },
         [&] {
             inPlace();
             EXPECT_TRUE(std::filesystem::is_empty(trash + "/info"));
         }},
        {"info file reserved", [&](RemovalRecord& r) { writeInfo("a.txt", item, r.id); }, inPlace},
        {"moved into the Trash",
         [&](RemovalRecord& r) {
             // The info file comes before the move, as in a real removal, so an item in the Trash
             // is never without its origin.
             writeInfo("a.txt", item, r.id);
             move(item, inTrash);
         },
         [&] { trashed(id); }},
        {"moved by an earlier version, whose records and info files had no identifier",
         [&](RemovalRecord& r) {
             // Without an identifier, the recovery has to recognise the move by the item's
             // identity and the path in the info file.
             r.id.clear();
             r.root.clear();
             writeInfo("a.txt", item);
             move(item, inTrash);
         },
         [&] { trashed(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(item, "doc");
        RemovalRecord record = recordOf(RemovalRecord::Kind::trash, item, ItemType::file);
        c.leave(record);
        // Read after leave, since one case clears the identifier and the expected info text must
        // then lack it too.
        id = record.id;
        begin(record);
        const RecoveryReport report = recover();
        // A clean settlement is silent: a problem is reported only for what could not be settled
        // or was refused.
        EXPECT_TRUE(report.problems.empty());
        c.check();
        EXPECT_TRUE(journal.pending().empty());
        EXPECT_TRUE(hidden().empty());
        // Each case starts from empty places. Depending on the case some of these are already
        // gone, and removing a missing path is not an error.
        std::filesystem::remove(item);
        std::filesystem::remove(inTrash);
        std::filesystem::remove(info);
    }
}

// A permanent deletion that ended after each of its steps: finished, since
// the staged item is the reviewed one.
TEST_F(RemovalRecoveryTest, DeletionEndedAtAnyStep)
{
    const std::string build = folder + "/build";
    struct Case {
        const char* name;
        std::function<void(RemovalRecord&)> leave;
        std::function<void()> check;
    };
    const auto gone = [&] { EXPECT_FALSE(exists(build)); };
    // With nothing under the staged name the deletion never began, so the folder stays complete
    // and only the record goes. Once the item is staged, the deletion is carried through.
    const Case cases[] = {
        {"journaled, not yet staged", [](RemovalRecord&) {}, [&] { EXPECT_EQ(read(build + "/sub/b.txt"), "b"); }},
        {"staged", [&](RemovalRecord& r) { move(build, folder + "/" + r.staged); }, gone},
        {"staged and half deleted",
         [&](RemovalRecord& r) {
             // Removing an entry changes what the folder holds but not its inode, so the
             // half-deleted folder still matches the recorded identity.
             move(build, folder + "/" + r.staged);
             std::filesystem::remove(folder + "/" + r.staged + "/a.txt");
         },
         gone},
        {"staged by an earlier version, whose records had no identifier",
         [&](RemovalRecord& r) {
             r.id.clear();
             r.root.clear();
             // The staged name has the right form, but its identifier appears nowhere in the
             // record, so it cannot be derived and compared.
             r.staged = bnhost::stagingNameFor(bnhost::freshRemovalId());
             move(build, folder + "/" + r.staged);
         },
         gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(build + "/a.txt", "a");
        write(build + "/sub/b.txt", "b");
        RemovalRecord record = recordOf(RemovalRecord::Kind::deletion, build, ItemType::folder);
        c.leave(record);
        begin(record);
        const RecoveryReport report = recover();
        EXPECT_EQ(report.unresolved, 0);
        EXPECT_TRUE(report.problems.empty());
        c.check();
        EXPECT_TRUE(journal.pending().empty());
        EXPECT_TRUE(hidden().empty());
        // Needed after the case that keeps the folder, so that the next one gets a fresh identity
        // for a fresh folder.
        std::filesystem::remove_all(build);
    }
}

// Records from a restored or copied data folder, another version or another
// program: nothing they name is touched, and each is set aside and reported
// with the item and where it is.
TEST_F(RemovalRecoveryTest, RecordsItCannotProveAreSetAsideWithEveryItemUntouched)
{
    // It lies beside the home, not below it, so the grant passed to recover() does not cover it.
    const std::string outside = base + "/outside";  // no grant holds it
    const std::string downloads = home + "/Downloads";
    const std::string fake = home + "/fake";  // a folder with files/ and info/, no Trash
    mkdirs(outside);
    mkdirs(downloads);
    struct Case {
        const char* name;
        // Makes the victims (path, content) and the record.
        std::function<RemovalRecord(std::vector<std::pair<std::string, std::string>>&)> make;
        // Left empty where the path contains a random staged name; the last victim's path is then
        // expected instead.
        std::string where;  // where the report says the item is
    };
    // Writes a file and remembers its text, so that one loop can later prove every one of them
    // unchanged.
    const auto victim = [&](std::vector<std::pair<std::string, std::string>>& victims, const std::string& path,
                            const std::string& text) {
        write(path, text);
        victims.emplace_back(path, text);
    };
    const Case cases[] = {
        {"a deletion of a file outside every grant, with its identity",
         [&](auto& victims) {
             victim(victims, outside + "/hostname", "host");
             RemovalRecord r = recordOf(RemovalRecord::Kind::deletion, outside + "/hostname", ItemType::file);
             // The staged name is the file's own name. Carried out as written, the record would
             // delete a file that was never staged, although its identity matches.
             r.staged = "hostname";
             return r;
         },
         outside + "/hostname"},
        {"a deletion of a whole folder outside every grant",
         [&](auto& victims) {
             victim(victims, outside + "/keep/inner.txt", "inner");
             RemovalRecord r = recordOf(RemovalRecord::Kind::deletion, outside + "/keep", ItemType::folder);
             // The same for a folder, where the damage would reach everything below it.
             r.staged = "keep";
             return r;
         },
         outside + "/keep"},
        {"an earlier version's deletion outside every grant",
         [&](auto& victims) {
             victim(victims, outside + "/passwd", "users");
             RemovalRecord r = recordOf(RemovalRecord::Kind::deletion, outside + "/passwd", ItemType::file);
             // Dropping the identifier and root must not get the record past the check: the grants
             // are consulted without them as well.
             r.id.clear();
             r.root.clear();
             r.staged = "passwd";
             return r;
         },
         outside + "/passwd"},
        {"a deletion made under a grant that is gone",
         [&](auto& victims) {
             // The staged name depends on the identifier, which exists only once a record does.
             // The record is therefore made for the folder first and then pointed at the file.
             RemovalRecord r = recordOf(RemovalRecord::Kind::deletion, outside, ItemType::folder);
             // The record names its own root and everything in it agrees, but that root is not
             // among the grants of this start.
             r.root = outside;
             r.parent = outside;
             r.name = "old.txt";
             r.type = ItemType::file;
             victim(victims, outside + "/" + r.staged, "old");
             r.item = identityOf(outside + "/" + r.staged);
             return r;
         },
         ""},
        {"a deletion inside the grant whose staged name it did not make",
         [&](auto& victims) {
             victim(victims, folder + "/notes.txt", "notes");
             RemovalRecord r = recordOf(RemovalRecord::Kind::deletion, folder + "/notes.txt", ItemType::file);
             // Grant and identity are both right here. What fails is the staged name, which is not
             // the one that belongs to the record's identifier.
             r.staged = "notes.txt";
             return r;
         },
         folder + "/notes.txt"},
        {"a deletion whose staged item is not the one it recorded",
         [&](auto& victims) {
             victim(victims, folder + "/other.txt", "other");
             RemovalRecord r = recordOf(RemovalRecord::Kind::deletion, folder + "/other.txt", ItemType::file);
             // The recorded item stays at other.txt, while the staged name holds a different file.
             // Name and identifier fit, so only the identity can reveal that this file is not the
             // reviewed one.
             r.name = "renamed.txt";
             victim(victims, folder + "/" + r.staged, "someone's");
             return r;
         },
         ""},
        {"a Trash record whose Trash is an ordinary folder",
         [&](auto& victims) {
             // This file exists only to give the record an identity.
             write(folder + "/a.txt", "reviewed");
             RemovalRecord r = recordOf(RemovalRecord::Kind::trash, folder + "/a.txt", ItemType::file);
             // The folder has the layout and even a fitting info file with the right identifier,
             // so the record is refused for the place alone.
             r.trashDir = fake;
             victim(victims, fake + "/files/a.txt", "kept in fake");
             victim(victims, fake + "/info/a.txt.trashinfo",
                    bnhost::FreedesktopTrash::infoText(bn::percentEncodePath(folder + "/a.txt"), 0, r.id));
             // Removed only after the victims are written: a freed inode number could be given to
             // the next new file, which would then match the record by accident. The free place
             // would also let a wrong restore succeed.
             std::filesystem::remove(folder + "/a.txt");  // its place is free
             return r;
         },
         fake + "/files/a.txt"},
        {"a Trash record whose Trash is an ordinary folder, with an info file alone",
         [&](auto& victims) {
             // The item never left its place, so what is at risk is the info file, which a
             // recovery would normally clear away as an unused reservation.
             victim(victims, folder + "/b.txt", "b");
             RemovalRecord r = recordOf(RemovalRecord::Kind::trash, folder + "/b.txt", ItemType::file);
             r.trashDir = fake;
             victim(victims, fake + "/info/b.txt.trashinfo",
                    bnhost::FreedesktopTrash::infoText(bn::percentEncodePath(folder + "/b.txt"), 0, r.id));
             return r;
         },
         folder + "/b.txt"},
        {"a Trash record naming an entry the user trashed themselves",
         [&](auto& victims) {
             // Again a file that only lends its identity; the photo in the Trash is another one
             // with the same name and origin.
             write(downloads + "/photo.jpg", "another photo");
             RemovalRecord r = recordOf(RemovalRecord::Kind::trash, downloads + "/photo.jpg", ItemType::file);
             victim(victims, trash + "/files/photo.jpg", "photo");
             // No identifier is passed, so the info file does not carry the record's and belongs
             // to the user.
             victim(victims, trash + "/info/photo.jpg.trashinfo",
                    bnhost::FreedesktopTrash::infoText(bn::percentEncodePath(downloads + "/photo.jpg"), 0));
             std::filesystem::remove(downloads + "/photo.jpg");  // its place is free
             return r;
         },
         trash + "/files/photo.jpg"},
        {"a Trash record naming the user's info file whose entry is gone",
         [&](auto& victims) {
             victim(victims, downloads + "/song.mp3", "song");
             RemovalRecord r = recordOf(RemovalRecord::Kind::trash, downloads + "/song.mp3", ItemType::file);
             // Without the check of the identifier, this would look like a reservation whose move
             // never came, and the user's info file would be removed.
             victim(victims, trash + "/info/song.mp3.trashinfo",
                    bnhost::FreedesktopTrash::infoText(bn::percentEncodePath(downloads + "/song.mp3"), 0));
             return r;
         },
         downloads + "/song.mp3"},
    };
    std::vector<std::pair<std::string, std::string>> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> victims;
        const RemovalRecord record = c.make(victims);
        const std::string key = begin(record);
        const RecoveryReport report = recover();
        // Checked before the report, because untouched files matter more than the message about
        // them.
        for (const auto& [path, text] : victims)
            EXPECT_EQ(read(path), text) << path;
        ASSERT_EQ(report.problems.size(), 1u);
        const RecoveryProblem& problem = report.problems.front();
        EXPECT_EQ(problem.kind, RecoveryProblem::Kind::refused);
        EXPECT_EQ(problem.item, record.name);
        // An item still at its place is reported there; one in the Trash or under a staged name is
        // reported at that path.
        EXPECT_EQ(problem.where, c.where.empty() ? victims.back().first : c.where);
        EXPECT_EQ(problem.record, setAsideFolder() + "/" + key);
        EXPECT_FALSE(problem.reason.empty());
        EXPECT_TRUE(exists(problem.record));
        EXPECT_TRUE(journal.pending().empty());
        // The victims are kept on disk from case to case, at distinct paths, so that the final
        // checks run with all of them present.
        all.insert(all.end(), victims.begin(), victims.end());
    }
    // Nor does a later start, nor the search for older set-aside items,
    // which leaves the staging names of set-aside records alone.
    EXPECT_TRUE(recover().problems.empty());
    // This search brings back items under staging names. One victim in the granted folder has such
    // a name, and only its set-aside record keeps it from being renamed.
    bnhost::recoverSetAside(journal, {home});
    for (const auto& [path, text] : all)
        EXPECT_EQ(read(path), text) << path;
}

// A record file that cannot be read is set aside and reported, with the
// reason for the log; a link is not followed.
TEST_F(RemovalRecoveryTest, UnreadableRecordsAreSetAsideAndReported)
{
    // The files are written straight into the folder, without begin(), which would accept only a
    // proper record.
    mkdirs(journal.folder());
    write(folder + "/a.txt");
    // A record that could be read. The large file and the link both lead to it, so they are
    // refused for their size and their type, not for their content.
    const std::string valid = recordOf(RemovalRecord::Kind::trash, folder + "/a.txt", ItemType::file).toJson();
    struct Case {
        const char* file;
        std::function<void(const std::string& path)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"cut.removal", [](const std::string& p) { write(p, "{\"kind\": \"dele"); }, "not a removal record"},
        {"empty.removal", [](const std::string& p) { write(p, ""); }, "empty"},
        {"huge.removal", [&](const std::string& p) { write(p, std::string(70 * 1024, ' ') + valid); }, "larger than"},
        {"folder.removal", [](const std::string& p) { mkdirs(p); }, "not a regular file"},
        {"fifo.removal", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"link.removal",
         [&](const std::string& p) {
             write(base + "/elsewhere.removal", valid);
             link(base + "/elsewhere.removal", p);
         },
         "symbolic link"},
    };
    for (const Case& c : cases)
        c.make(journal.folder() + "/" + c.file);
    // A record write cut short leaves its temporary file; the next start drops it.
    write(journal.folder() + "/.y.removal.Ab12.writing", "{\"kind\"");

    const RecoveryReport report = recover();
    // Exactly one problem for each case, so the leftover temporary file adds none.
    EXPECT_EQ(report.problems.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string kept = setAsideFolder() + "/" + c.file;
        // Looked up by its path, since the order of the problems follows the folder listing and is
        // not fixed.
        const auto it = std::find_if(report.problems.begin(), report.problems.end(),
                                     [&](const RecoveryProblem& p) { return p.record == kept; });
        ASSERT_NE(it, report.problems.end());
        EXPECT_EQ(it->kind, RecoveryProblem::Kind::unreadable);
        EXPECT_NE(it->reason.find(c.reason), std::string::npos) << it->reason;
        EXPECT_TRUE(exists(kept));
    }
    EXPECT_TRUE(journal.pending().empty());
    EXPECT_FALSE(exists(journal.folder() + "/.y.removal.Ab12.writing"));
    // The file named by the readable record is unchanged, which shows that neither the large file
    // nor the link was acted on.
    EXPECT_EQ(read(folder + "/a.txt"), "x");

    // Each text breaks one rule of the format: it is no object, its parent is relative, its name
    // climbs out of the parent, it has an identifier without a root, its identifier is too short,
    // or its root is relative.
    for (const char* text : {"", "[]", R"({"kind": "deletion", "parent": "relative", "name": "a", "type": "file",
                                 "device": 1, "inode": 2, "staged": "s"})",
                             R"({"kind": "deletion", "parent": "/p", "name": "../a", "type": "file",
                                 "device": 1, "inode": 2, "staged": "s"})",
                             R"({"kind": "deletion", "id": "0123456789abcdef0123456789abcdef", "parent": "/p",
                                 "name": "a", "type": "file", "device": 1, "inode": 2, "staged": "s"})",
                             R"({"kind": "deletion", "id": "0123", "root": "/p", "parent": "/p", "name": "a",
                                 "type": "file", "device": 1, "inode": 2, "staged": "s"})",
                             R"({"kind": "deletion", "id": "0123456789abcdef0123456789abcdef", "root": "p",
                                 "parent": "/p", "name": "a", "type": "file", "device": 1, "inode": 2,
                                 "staged": "s"})"})
        EXPECT_FALSE(RemovalRecord::fromJson(text)) << text;
}

// A record whose staged item can be neither removed nor put back stays for
// the next start, and the report says where the item is.
TEST_F(RemovalRecoveryTest, ARecordThatCannotBeSettledIsReportedAndKept)
{
    // The folder is separate so that it alone can be made immutable; the journal must stay
    // writable.
    const std::string sub = folder + "/sub";
    write(sub + "/a.txt", "a");
    RemovalRecord record = recordOf(RemovalRecord::Kind::deletion, sub + "/a.txt", ItemType::file);
    // Staged before the folder is locked, since an immutable folder allows no renames.
    move(sub + "/a.txt", sub + "/" + record.staged);
    const std::string key = begin(record);
    if (!makeImmutable(sub))
        GTEST_SKIP() << "no immutable folders here";

    const RecoveryReport report = recover();
    // The record counts as unresolved, unlike a refused one, because a later start can still
    // finish it.
    EXPECT_EQ(report.unresolved, 1);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].kind, RecoveryProblem::Kind::unsettled);
    EXPECT_EQ(report.problems[0].item, "a.txt");
    EXPECT_EQ(report.problems[0].where, sub + "/" + record.staged);
    // The path is in the journal folder itself, not in set-aside, so the record is still pending.
    EXPECT_EQ(report.problems[0].record, journal.folder() + "/" + key);
    EXPECT_EQ(journal.pending().records.size(), 1u);

    // Once the obstacle is gone, the kept record alone is enough for the next recovery to finish
    // the deletion.
    std::system(("chattr -i '" + sub + "'").c_str());
    EXPECT_TRUE(recover().problems.empty());
    EXPECT_FALSE(exists(sub + "/" + record.staged));
    EXPECT_TRUE(journal.pending().empty());
}

// The listing of the journal stops after as many records as a run may leave;
// other files in the folder do not count towards it.
TEST_F(RemovalRecoveryTest, OtherFilesDoNotHideRecords)
{
    // tmpfs lists the newest entries first: the record comes last.
    if (!mountTmpfs(journal.folder()))
        GTEST_SKIP() << "no tmpfs here";
    write(folder + "/a.txt", "doc");
    const RemovalRecord record = recordOf(RemovalRecord::Kind::trash, folder + "/a.txt", ItemType::file);
    // The state of a removal that reserved its info file and ended before the move. Settling it
    // removes that file, which shows that the record was really read.
    writeInfo("a.txt", folder + "/a.txt", record.id);
    begin(record);
    // Written after the record, so that a listing with the newest first has to pass all of them
    // before it reaches the record.
    for (int i = 0; i < 10'000; ++i)
        write(journal.folder() + "/other-" + std::to_string(i), "");

    recover();
    EXPECT_TRUE(journal.pending().empty());
    EXPECT_FALSE(exists(trash + "/info/a.txt.trashinfo"));
}

// Items an older version set aside and never brought back: under their names
// where an orphan info file still tells them, else under a visible name.
TEST_F(RemovalRecoveryTest, ItemsSetAsideByAnOlderVersionComeBack)
{
    // The hidden prefix and 32 equal hex digits: the form of a staging name, with a different
    // letter for each item so that the checks can tell them apart.
    const auto staged = [](char digit) { return ".brightnook-removing-" + std::string(32, digit); };
    const std::string deep = folder + "/deep/er";
    // The staged item is a folder. The info file beside it names a path in the same parent and has
    // no entry in the Trash, which is how the name build is found again.
    write(folder + "/" + staged('a') + "/notes.txt", "notes");
    writeInfo("build", folder + "/build");  // reserved, the move never came
    // No info file names a path in this folder, so nothing tells the old name.
    write(deep + "/" + staged('b'), "unknown");
    const std::string other = home + "/other";
    // Here the old name is known, but a newer file has taken it.
    write(other + "/" + staged('c'), "taken");
    write(other + "/report.pdf", "new");
    writeInfo("report.pdf", other + "/report.pdf");
    // Names the program never made stay as they are.
    const std::string foreign[] = {
        ".brightnook-removing-notes",
        ".brightnook-removing-{0123456789abcdef0123456789abcdef}",
        ".brightnook-removing-0123456789ABCDEF0123456789ABCDEF",
        ".brightnook-removing-0123456789abcdef0123456789abcde",
        ".brightnook-removing-0123456789abcdef0123456789abcdef0",
        ".brightnook-removing-",
    };
    // Each name misses the form in one way: other letters, braces, capitals, 31 digits, 33 digits,
    // or none. The content repeats the name, so a mix-up of two files would show.
    for (const std::string& name : foreign)
        write(other + "/" + name, name);

    const RecoveryReport report = bnhost::recoverSetAside(journal, {home});
    // One for each staged item: the folder, the nameless one and the one whose place was taken.
    EXPECT_EQ(report.putBack, 3);
    EXPECT_EQ(read(folder + "/build/notes.txt"), "notes");
    // The info file has served its purpose and would otherwise list something the Trash does not
    // hold.
    EXPECT_FALSE(exists(trash + "/info/build.trashinfo"));
    EXPECT_EQ(read(deep + "/Recovered item"), "unknown");
    // The newer file keeps the name; the returning item gets an addition to its own.
    EXPECT_EQ(read(other + "/report.pdf"), "new");
    EXPECT_EQ(read(other + "/report.pdf (not removed)"), "taken");
    EXPECT_FALSE(exists(trash + "/info/report.pdf.trashinfo"));
    for (const std::string& name : foreign)
        EXPECT_EQ(read(other + "/" + name), name);

    // Searched once: a later start does not walk the folder again.
    write(folder + "/" + staged('d'), "later");
    // Even a name of the right form is left alone now, because the first run noted that this grant
    // had been searched.
    EXPECT_EQ(bnhost::recoverSetAside(journal, {home}).putBack, 0);
    EXPECT_TRUE(exists(folder + "/" + staged('d')));
}

// A granted folder deeper than the search goes is searched once all the same.
TEST_F(RemovalRecoveryTest, AGrantDeeperThanTheSearchIsSearchedOnce)
{
    std::string deepest = folder;
    // 70 levels below the granted folder, so the walk stops before it reaches the bottom.
    for (int level = 0; level < 70; ++level)
        deepest += "/d";
    mkdirs(deepest);
    EXPECT_EQ(bnhost::recoverSetAside(journal, {folder}).putBack, 0);

    // Placed directly in the granted folder, where a second search would meet it at once. That it
    // stays hidden proves that no search took place, although the first one could not cover the
    // full depth.
    const std::string later = folder + "/.brightnook-removing-" + std::string(32, 'e');
    write(later, "later");
    EXPECT_EQ(bnhost::recoverSetAside(journal, {folder}).putBack, 0);
    EXPECT_TRUE(exists(later));
}

}  // namespace
