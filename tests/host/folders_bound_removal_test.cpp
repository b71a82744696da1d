// Removals act only on the folder the app reviewed: bound to the identity it
// measured, also while another process keeps swapping names next to it.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/fanotify.h>

#include <atomic>
#include <functional>
#include <thread>

#include "host/src/folders/BuildCacheFolderOperations.h"
#include "host/src/folders/FolderAuthorization.h"
#include "host/src/folders/FreedesktopTrash.h"
#include "tests/host/folders_fixture.h"

namespace {

using bnhost::BuildCacheFolderOperations;
using bnhost::FolderAuthorization;
using bnhost::FolderError;
using protocol::FolderItem;

template <typename T>
FolderError errorOf(const bnhost::FolderResult<T>& r)
{
    const FolderError* e = bnhost::failureOf(r);
    return e ? *e : FolderError{FolderError::Kind::system, -1};
}

protocol::ItemIdentity measured(const std::string& path)
{
    const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(AT_FDCWD, path);
    EXPECT_TRUE(id) << path;
    protocol::ItemIdentity identity{id->dev, id->ino, std::nullopt, 0};
    if (id->birth) {
        identity.birthSeconds = id->birth->seconds;
        identity.birthNanoseconds = id->birth->nanoseconds;
    }
    return identity;
}

// Keeps exchanging two names of one folder until stopped (or a bound number of
// rounds has passed), the way a hostile process next to the host would.
class Renamer {
public:
    Renamer(const std::string& folder, std::string a, std::string b)
        : dir_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
          a_(std::move(a)),
          b_(std::move(b))
    {
        thread_ = std::thread([this] {
            for (long round = 0; round < 5'000'000 && !stop_.load(); ++round) {
                ::renameat2(dir_.get(), a_.c_str(), dir_.get(), b_.c_str(), RENAME_EXCHANGE);
                rounds_.store(round + 1);
            }
        });
        // The swapping is under way before the caller goes on.
        while (rounds_.load() < 100 && !thread_done())
            std::this_thread::yield();
    }
    ~Renamer()
    {
        stop_ = true;
        thread_.join();
    }

private:
    bool thread_done() const { return rounds_.load() >= 5'000'000; }

    bn::fs::UniqueFd dir_;
    std::string a_, b_;
    std::atomic<bool> stop_{false};
    std::atomic<long> rounds_{0};
    std::thread thread_;
};

class BoundRemovalTest : public folders_test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        project = home + "/proj";
        write(project + "/pubspec.yaml");
        write(home + "/outside/keep.txt", "keep");
        authorization.emplace(grants, "");
        operations.emplace(*authorization);
    }

    // A fresh reviewed folder at project/build, and the item the app would send.
    FolderItem reviewed()
    {
        std::filesystem::remove_all(project + "/build");
        write(project + "/build/reviewed.txt", "reviewed");
        FolderItem item{home, project + "/build", project, "Flutter build"};
        item.identity = measured(item.path);
        return item;
    }

    // Entries the host set aside and left behind.
    std::vector<std::string> hiddenLeftovers() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(project))
            if (entry.path().filename().string().starts_with(".brightnook-removing-"))
                found.push_back(entry.path().string());
        return found;
    }

    std::string trashFiles() const { return data + "/Trash/files"; }

    std::string project;
    std::optional<FolderAuthorization> authorization;
    std::optional<BuildCacheFolderOperations> operations;
};

TEST_F(BoundRemovalTest, FolderSwappedAfterTheReviewIsRefusedAndLeftAlone)
{
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "trash" : "delete");
        const FolderItem item = reviewed();
        // Another real folder took the reviewed one's place.
        std::filesystem::rename(project + "/build", project + "/old");
        write(project + "/build/other.txt", "other");
        const FolderError e = toTrash ? errorOf(operations->trash(item)) : errorOf(operations->deletePermanently(item));
        EXPECT_EQ(e, FolderError::changed());
        EXPECT_EQ(read(project + "/build/other.txt"), "other");
        EXPECT_EQ(read(project + "/old/reviewed.txt"), "reviewed");
        EXPECT_FALSE(exists(trashFiles() + "/build"));
        EXPECT_TRUE(hiddenLeftovers().empty());
        std::filesystem::remove_all(project + "/old");
    }
}

TEST_F(BoundRemovalTest, MalformedOrForeignIdentityIsRefused)
{
    FolderItem item = reviewed();
    item.identity->inode += 1;
    EXPECT_EQ(errorOf(operations->deletePermanently(item)), FolderError::changed());
    item = reviewed();
    if (!item.identity->birthSeconds)
        GTEST_SKIP() << "no birth times here";
    // Same device and inode, another birth: the inode number was given again.
    item.identity->birthNanoseconds = (item.identity->birthNanoseconds + 1) % 1'000'000'000;
    EXPECT_EQ(errorOf(operations->trash(item)), FolderError::changed());
    EXPECT_EQ(read(project + "/build/reviewed.txt"), "reviewed");
}

// A real folder and a link swapped with the reviewed one in a loop during
// many removals: nothing but the reviewed folder is ever removed or trashed.
TEST_F(BoundRemovalTest, RenamerSwappingNamesNeverRedirectsARemoval)
{
    struct Case {
        const char* name;
        bool toTrash;
        bool swapWithLink;
    };
    const Case cases[] = {
        {"delete, swapped with a folder", false, false},
        {"trash, swapped with a folder", true, false},
        {"delete, swapped with a link", false, true},
        {"trash, swapped with a link", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(project + "/decoy");
        if (c.swapWithLink)
            link(home + "/outside", project + "/decoy");
        else
            write(project + "/decoy/decoy.txt", "decoy");
        int removed = 0;
        for (int round = 0; round < 40; ++round) {
            const FolderItem item = reviewed();
            bool ok = false;
            {
                Renamer renamer(project, "build", "decoy");
                ok = c.toTrash ? bnhost::succeeded(operations->trash(item))
                               : bnhost::succeeded(operations->deletePermanently(item));
            }
            removed += ok ? 1 : 0;
            // The decoy is whole, under one of the two names.
            const bool decoyInPlace =
                c.swapWithLink ? std::filesystem::is_symlink(project + "/decoy") : exists(project + "/decoy/decoy.txt");
            const std::string decoyAt = decoyInPlace ? "/decoy" : "/build";
            if (c.swapWithLink) {
                ASSERT_TRUE(std::filesystem::is_symlink(project + decoyAt));
            } else {
                ASSERT_EQ(read(project + decoyAt + "/decoy.txt"), "decoy") << "round " << round;
                ASSERT_EQ(std::distance(std::filesystem::directory_iterator(project + decoyAt),
                                        std::filesystem::directory_iterator()),
                          1);
            }
            ASSERT_EQ(read(home + "/outside/keep.txt"), "keep");
            ASSERT_TRUE(hiddenLeftovers().empty()) << hiddenLeftovers().front();
            if (!decoyInPlace) {
                ASSERT_EQ(::renameat2(AT_FDCWD, (project + "/build").c_str(), AT_FDCWD, (project + "/decoy").c_str(),
                                      exists(project + "/decoy") ? RENAME_EXCHANGE : 0),
                          0);
            }
            // An "ok" removal took the reviewed folder; a refusal left it in place.
            EXPECT_EQ(exists(project + "/build/reviewed.txt"), !ok) << "round " << round;
        }
        // Every Trash entry is a real folder that was reviewed.
        if (c.toTrash && exists(trashFiles())) {
            for (const auto& entry : std::filesystem::directory_iterator(trashFiles())) {
                ASSERT_FALSE(entry.is_symlink()) << entry.path();
                ASSERT_EQ(read(entry.path().string() + "/reviewed.txt"), "reviewed") << entry.path();
            }
        }
        RecordProperty(std::string(c.name) + " removed", removed);
    }
}

TEST_F(BoundRemovalTest, TrashRefusesAFolderHoldingAMount)
{
    const FolderItem item = reviewed();
    const std::string mounted = project + "/build/data";
    if (!mountTmpfs(mounted))
        GTEST_SKIP() << "cannot mount here";
    write(mounted + "/mounted.txt", "mounted");
    EXPECT_EQ(errorOf(operations->trash(item)), FolderError::unavailable());
    EXPECT_EQ(read(mounted + "/mounted.txt"), "mounted");
    EXPECT_EQ(read(project + "/build/reviewed.txt"), "reviewed");
    EXPECT_TRUE(hiddenLeftovers().empty());
    EXPECT_FALSE(exists(trashFiles() + "/build"));
    EXPECT_FALSE(exists(data + "/Trash/info/build.trashinfo"));
}

// A deletion that stops half-way while something made a new folder at the
// item's name (a build watcher, say): what is left goes beside it under a
// visible name, and the error says where.
TEST_F(BoundRemovalTest, WhatADeletionLeftGoesBesideANewItemAndIsNamed)
{
    const FolderItem item = reviewed();
    // The only way down is one folder holding a file nobody may delete.
    write(item.path + "/sub/locked", "locked");
    std::filesystem::remove(item.path + "/reviewed.txt");
    if (!makeImmutable(item.path + "/sub/locked"))
        GTEST_SKIP() << "cannot make a file immutable here";
    // When the deletion opens that folder, the watcher makes a new build folder
    // first; the deletion goes on when it is done.
    const int fan = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
    if (fan < 0)
        GTEST_SKIP() << "no fanotify here";
    const bn::fs::UniqueFd fanFd(fan);
    if (::fanotify_mark(fan, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD, (item.path + "/sub").c_str()) != 0)
        GTEST_SKIP() << "no open permission events on folders here";
    int done[2];
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    const bn::fs::UniqueFd doneRead(done[0]), doneWrite(done[1]);
    std::thread watcher([&] {
        pollfd fds[2] = {{fan, POLLIN, 0}, {done[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN)) {
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t n = ::read(fan, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (!exists(project + "/build"))
                    write(project + "/build/new.txt", "new");
                const fanotify_response allow{event->fd, FAN_ALLOW};
                EXPECT_EQ(::write(fan, &allow, sizeof allow), static_cast<ssize_t>(sizeof allow));
                ::close(event->fd);
            }
        }
    });
    const bnhost::FolderResult<std::monostate> removed = operations->deletePermanently(item);
    EXPECT_EQ(::write(done[1], "x", 1), 1);
    watcher.join();

    const std::string beside = project + "/build (not removed)";
    EXPECT_EQ(errorOf(removed), FolderError::leftAt(beside, EPERM));
    EXPECT_EQ(read(project + "/build/new.txt"), "new");
    EXPECT_EQ(read(beside + "/sub/locked"), "locked");
    EXPECT_TRUE(hiddenLeftovers().empty());
}

// A full disk is when deletions matter most: the removal's record cannot be
// written, and the deletion still goes.
TEST_F(BoundRemovalTest, ADeletionGoesOnWhenTheDataFolderIsFull)
{
    const FolderItem item = reviewed();
    if (!mountTmpfs(data))
        GTEST_SKIP() << "cannot mount here";
    {
        std::ofstream filler(data + "/filler", std::ios::binary);
        const std::string megabyte(1 << 20, 'x');
        for (int i = 0; i < 8 && filler; ++i)
            filler.write(megabyte.data(), static_cast<std::streamsize>(megabyte.size()));
    }
    EXPECT_TRUE(bnhost::succeeded(operations->deletePermanently(item)));
    EXPECT_FALSE(exists(item.path));
    EXPECT_TRUE(hiddenLeftovers().empty());
}

// Undo puts back only the entry it moved, while its info file still says so.
TEST_F(BoundRemovalTest, RestoreRefusesAnEntryThatIsNoLongerTheTrashedOne)
{
    const bnhost::FreedesktopTrash trash(data);
    const std::string info = data + "/Trash/info/build.trashinfo";
    struct Case {
        const char* name;
        std::function<void(bnhost::TrashRecord&)> change;
    };
    const Case cases[] = {
        {"an inode number given again (other birth time)",
         [](bnhost::TrashRecord& r) {
             if (!r.item.birth)
                 GTEST_SKIP() << "no birth times here";
             r.item.birth->nanoseconds = (r.item.birth->nanoseconds + 1) % 1'000'000'000;
         }},
        {"info file rewritten for another path",
         [&](bnhost::TrashRecord&) { write(info, bnhost::FreedesktopTrash::infoText("/elsewhere/build", 0)); }},
        {"info file gone", [&](bnhost::TrashRecord&) { std::filesystem::remove(info); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderItem item = reviewed();
        bn::fs::UniqueFd parent(::open(project.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        auto moved = trash.moveToTrash(parent.get(), "build", item.path, item.root,
                                       bnhost::fileIdentityOf(*item.identity), bnhost::ItemType::folder);
        ASSERT_TRUE(bnhost::succeeded(moved));
        bnhost::TrashRecord record = std::get<bnhost::TrashRecord>(moved);
        c.change(record);
        if (IsSkipped())
            return;
        EXPECT_EQ(errorOf(trash.restore(record, parent.get(), "build")), FolderError::changed());
        EXPECT_FALSE(exists(project + "/build"));
        EXPECT_EQ(read(record.filesPath() + "/reviewed.txt"), "reviewed");
        std::filesystem::remove_all(data + "/Trash");
    }
}

}  // namespace
