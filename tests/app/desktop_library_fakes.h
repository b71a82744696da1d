/*
 * Stands in for the host behind the desktop library controller, so that tests can drive loads,
 * scans, duplicate checks and removals without real files. A test fills in the fake gateway's
 * answers and errors, then works through the fixture, which builds the container on first use and
 * gives the same gateway to both library providers. Since answers arrive only once the event loop
 * turns, a test has to await an operation before it looks at the outcome. Answers to loads and
 * scans can also be held back until release(). The builders put entries in one fixed folder, so a
 * name is enough to derive a path.
 */
#pragma once
// Fakes for the desktop library controller tests: a library gateway that
// answers on a later event loop turn and records what it was asked, entry
// and scan builders, and a fixture with the controller in a container.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "app/features/file_library/application/DesktopLibraryController.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/StorageService.h"
#include "tests/app/build_cache_fakes.h"

namespace bntest {

// Path, identity and file id all derive from the name, so entries with different names count as
// different files unless a test passes the same fileId to both.
inline bn::EntryPtr libraryEntry(const std::string& name, std::int64_t bytes, std::string fileId = {},
                                 std::string stamp = "s1")
{
    auto e = std::make_shared<bn::DesktopFileEntry>();
    e->root = "/home/ada";
    e->path = "/home/ada/Documents/" + name;
    e->name = name;
    e->bytes = bytes;
    e->identity = "id:" + name;
    e->stamp = std::move(stamp);
    e->fileId = fileId.empty() ? "1:" + name : std::move(fileId);
    e->created = e->modified = QDateTime(QDate(2025, 1, 1), QTime(8, 0));
    e->canTrash = true;
    e->complete = true;
    return e;
}

// Changes a copy, so an entry that a scan already shares stays as it was.
inline bn::EntryPtr changed(const bn::EntryPtr& entry, const std::function<void(bn::DesktopFileEntry&)>& change)
{
    auto copy = std::make_shared<bn::DesktopFileEntry>(*entry);
    change(*copy);
    return copy;
}

inline bn::ScanPtr libraryScan(std::vector<bn::EntryPtr> entries, std::vector<bn::DuplicateGroup> groups = {},
                               bool checked = false, std::int64_t skipped = 0)
{
    return std::make_shared<const bn::DesktopLibraryScan>(
        std::move(entries), std::move(groups), QDateTime(QDate(2026, 3, 1), QTime(9, 0)), checked, true, skipped);
}

inline std::string docPath(const std::string& name) { return "/home/ada/Documents/" + name; }

// Repeats one character to the 64 that the duplicate check expects. The character has to be a
// digit or a lower-case letter from a to f to look like a real hex digest.
inline std::string digestOf(char c) { return std::string(64, c); }

class FakeLibraryGateway : public bn::DesktopLibraryGateway, public bn::PermanentDesktopLibraryGateway {
public:
    // load
    bn::DesktopLibrarySetup setup;
    std::optional<bn::Error> loadError;
    bool holdLoad = false;  // keep the load's answer until release()
    // scan: the walk's answer, or an error
    std::variant<bn::ScanPtr, bn::Error> walk = bn::ScanPtr();
    bool holdScan = false;  // keep the scan's answer until release()
    std::optional<bn::Error> saveError;
    // A plain false is an answer in its own right and reaches the caller as a value, while an
    // error fails the future.
    std::variant<bool, bn::Error> grantAnswer = true;
    std::optional<bn::Error> beginError;
    std::map<std::string, std::variant<std::string, bn::Error>> hashes;  // by path; default: an error
    // Part digests by path: a file listed here is answered in part when the
    // call does not ask for whole reads; any other file is answered whole.
    std::map<std::string, std::string> parts;
    std::set<std::string> wholeAsPart;               // paths whose whole reads are answered as parts (a host fault)
    std::optional<bn::Error> compareError;           // fails every compare call
    std::map<std::string, bn::Error> removalErrors;  // by path; default: token "undo:" + path
    std::set<std::string> emptyTokens;               // paths whose move leaves nothing to undo
    std::set<std::string> failingRestores;           // tokens
    std::set<std::string> emptiedRestores;           // tokens no longer in the Trash
    bn::Result<bool> revealAnswer = true;
    std::function<void(const std::string&)> onHash;    // called as each hash is asked
    std::function<void(const std::string&)> onRemove;  // called as each removal is asked

    int loads = 0, scans = 0, cancels = 0, begins = 0;
    std::vector<bn::ScanPtr> loadCurrents;
    std::vector<std::string> sessions;
    std::vector<bn::ScanPtr> saves;
    std::vector<std::pair<std::string, bool>> grants;
    std::vector<std::string> hashed;                                  // both methods, in order
    std::vector<std::pair<std::vector<std::string>, bool>> compares;  // paths and "whole" of each call
    std::vector<std::string> removed;                                 // paths, in order, both kinds
    std::vector<bn::DesktopLibraryRemovalTerms> terms;
    std::vector<std::string> restores;
    std::map<std::string, bn::DesktopFileEntry> restoredEntries;  // path -> what its restore answers
    // Answers kept back by holdLoad and holdScan, in the order they were asked for. Both kinds
    // share this queue, so release() lets go of them together.
    std::deque<std::function<void()>> held;

    void release()
    {
        // The queue is emptied before anything runs, because an answer may lead to a new load or
        // scan that is held in turn. Appending to the deque during the loop would invalidate its
        // iterators; this way the new answer waits for the next release().
        auto pending = std::move(held);
        held.clear();
        for (auto& f : pending)
            f();
    }

    bn::Future<bn::DesktopLibrarySetup> load(const bn::ScanPtr& current) override
    {
        ++loads;
        loadCurrents.push_back(current);
        bn::Promise<bn::DesktopLibrarySetup> done;
        // Copies the error and setup as they are at the time of the call, so changing them while
        // the answer is pending affects only later loads.
        std::function<void()> answer = [done, e = loadError, s = setup] {
            if (e)
                done.complete(*e);
            else
                done.complete(s);
        };
        if (holdLoad)
            held.push_back(answer);
        else
            later(answer);
        return done.future();
    }
    bn::Future<bn::ScanPtr> scan(const std::string& session) override
    {
        ++scans;
        sessions.push_back(session);
        bn::Promise<bn::ScanPtr> done;
        auto answer = [done, w = walk] {
            if (std::holds_alternative<bn::Error>(w))
                done.complete(std::get<bn::Error>(w));
            else
                done.complete(std::get<bn::ScanPtr>(w));
        };
        if (holdScan)
            held.push_back(answer);
        else
            later(answer);
        return done.future();
    }
    bn::Future<void> save(const bn::ScanPtr& scan) override
    {
        // Recorded before the error is looked at, so a save that fails still appears in saves.
        saves.push_back(scan);
        if (saveError)
            return answerLater<void>(*saveError);
        return answerLater<void>(bn::ok());
    }
    bn::Future<bool> grant(const std::string& kind, bool additional) override
    {
        grants.emplace_back(kind, additional);
        if (std::holds_alternative<bn::Error>(grantAnswer))
            return answerLater<bool>(std::get<bn::Error>(grantAnswer));
        return answerLater<bool>(std::get<bool>(grantAnswer));
    }
    bn::Future<void> cancel() override
    {
        // Only counts the call. Answers already pending or held are still delivered, which lets a
        // test see what the controller does with one that arrives after a stop.
        ++cancels;
        return answerLater<void>(bn::ok());
    }
    bn::Future<void> begin() override
    {
        ++begins;
        if (beginError)
            return answerLater<void>(*beginError);
        return answerLater<void>(bn::ok());
    }
    bn::Future<std::string> trash(const bn::DesktopFileEntry& entry, const bn::DesktopLibraryRemovalTerms& t) override
    {
        removed.push_back(entry.path);
        terms.push_back(t);
        // Runs before the error lookup, so the hook can still change removalErrors or emptyTokens
        // for this very call.
        if (onRemove)
            onRemove(entry.path);
        if (auto e = removalErrors.find(entry.path); e != removalErrors.end())
            return answerLater<std::string>(e->second);
        // An empty token stands for a move that cannot be undone. Otherwise the token carries the
        // path, which restore() later cuts out again.
        const std::string token = emptyTokens.count(entry.path) ? "" : "undo:" + entry.path;
        return answerLater<std::string>(token);
    }
    bn::Future<void> deletePermanently(const bn::DesktopFileEntry& entry,
                                       const bn::DesktopLibraryRemovalTerms& t) override
    {
        // Uses the same records and the same removalErrors as trash(), so removed alone does not
        // tell which of the two was called.
        removed.push_back(entry.path);
        terms.push_back(t);
        if (auto e = removalErrors.find(entry.path); e != removalErrors.end())
            return answerLater<void>(e->second);
        return answerLater<void>(bn::ok());
    }
    // Restores "undo:" + path as the entry at that path (bytes 1).
    bn::Future<bn::DesktopFileEntry> restore(const std::string& token) override
    {
        restores.push_back(token);
        if (failingRestores.count(token))
            return answerLater<bn::DesktopFileEntry>(bn::Error::host("conflict", "An item already exists there."));
        if (emptiedRestores.count(token))
            return answerLater<bn::DesktopFileEntry>(bn::Error::host("gone", "This item is no longer in the Trash."));
        // Drops the five characters of "undo:", so "undo:/home/ada/Documents/a" gives
        // "/home/ada/Documents/a". A token shorter than five characters would make substr throw.
        const std::string path = token.substr(5);
        // Rebuilt from the last part of the path, so the result matches the original path only for
        // files directly in the Documents folder. Others need an entry in restoredEntries.
        auto entry = *libraryEntry(path.substr(path.rfind('/') + 1), 1);
        entry.stamp = "restored";
        // Replaces the whole entry, including the "restored" stamp set just above.
        if (auto as = restoredEntries.find(path); as != restoredEntries.end())
            entry = as->second;
        return answerLater<bn::DesktopFileEntry>(entry);
    }
    bn::Future<bool> reveal(const bn::DesktopFileEntry&) override { return answerLater<bool>(revealAnswer); }
    // One call answers every file; a host error of "busy" or "cancelled" for
    // any of them fails the whole call, as the host would.
    bn::Future<std::vector<bn::ContentDigest>> compare(const std::vector<bn::EntryPtr>& entries, bool whole) override
    {
        std::vector<std::string> paths;
        std::vector<bn::ContentDigest> answers;
        // A refusal does not cut the loop short: each path is still recorded and each hook still
        // runs, and only the final answer changes.
        std::optional<bn::Error> refusal = compareError;
        for (const bn::EntryPtr& entry : entries) {
            paths.push_back(entry->path);
            hashed.push_back(entry->path);
            if (onHash)
                onHash(entry->path);
            const auto part = parts.find(entry->path);
            // Parts are looked up before hashes, so an error stored in hashes for a file listed
            // here does not show until the call that asks for whole reads.
            if (!whole && part != parts.end()) {
                answers.push_back({part->second, false, {}});
                continue;
            }
            const auto found = hashes.find(entry->path);
            if (found == hashes.end()) {
                answers.push_back({{}, false, "changed"});
            } else if (const auto* error = std::get_if<bn::Error>(&found->second)) {
                // Replaces any earlier refusal, compareError included, so the last such file
                // decides the error of the call.
                if (error->code == "busy" || error->code == "cancelled")
                    refusal = *error;
                answers.push_back({{}, false, error->code.toStdString()});
            } else {
                // The flag is true even when whole reads were not asked for, as for a small file
                // read completely in the first round. wholeAsPart turns it off only in a call that
                // did ask for them.
                answers.push_back(
                    {std::get<std::string>(found->second), !(whole && wholeAsPart.count(entry->path)), {}});
            }
        }
        compares.emplace_back(std::move(paths), whole);
        if (refusal)
            return answerLater<std::vector<bn::ContentDigest>>(*refusal);
        return answerLater<std::vector<bn::ContentDigest>>(answers);
    }
    // Asks about one file outside compare(): a missing digest fails the future here, whereas
    // compare() reports it inside that file's answer. The call shows up in hashed but not in
    // compares.
    bn::Future<std::string> hash(const bn::DesktopFileEntry& entry) override
    {
        hashed.push_back(entry.path);
        if (onHash)
            onHash(entry.path);
        auto found = hashes.find(entry.path);
        if (found == hashes.end())
            return answerLater<std::string>(bn::Error::host("changed", "The file changed."));
        if (const auto* error = std::get_if<bn::Error>(&found->second))
            return answerLater<std::string>(*error);
        return answerLater<std::string>(std::get<std::string>(found->second));
    }
};

class LibraryFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeLibraryGateway> gateway = std::make_shared<FakeLibraryGateway>();
    std::shared_ptr<CountingStorageService> storage = std::make_shared<CountingStorageService>();
    bn::LocalData initialData = bn::LocalData::defaults();
    std::unique_ptr<bn::ProviderContainer> container;
    // The overridden clock reads this member on each call, so a test can move time by assigning
    // it, even after the container exists.
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(9, 30));

    void makeContainer(std::vector<bn::Override> extra = {})
    {
        std::vector<bn::Override> overrides{
            bn::desktopLibraryGatewayProvider.overrideWithValue(gateway),
            bn::permanentDesktopLibraryGatewayProvider.overrideWithValue(gateway),
            bn::storageServiceProvider.overrideWithValue(storage),
            bn::initialLocalDataProvider.overrideWithValue(initialData),
            bn::desktopLibraryClockProvider.overrideWithValue([this] { return now; }),
        };
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        container = std::make_unique<bn::ProviderContainer>(overrides);
        container->read(bn::storageSnapshotProvider);
    }

    // Builds the container at the first call, so anything makeContainer() takes from the fixture,
    // such as a replaced gateway or initialData, has to be in place before that.
    std::shared_ptr<bn::DesktopLibraryController> library()
    {
        if (!container)
            makeContainer();
        return container->notifier(bn::desktopLibraryControllerProvider);
    }
    std::shared_ptr<const bn::DesktopLibraryState> state() { return library()->state(); }

    template <class T>
    void await(const bn::Future<T>& future)
    {
        // A failed ASSERT leaves only this function, so the calling test carries on after a
        // timeout. The extra event turns that follow let work queued by the finished operation
        // settle before the test looks at the state.
        ASSERT_TRUE(spinUntil([&] { return future.isReady(); })) << "the operation did not end";
        drainEvents(3);
    }

    // A controller holding `scan` (loaded from the host) with a files grant.
    void holding(bn::ScanPtr scan)
    {
        // The scan goes in through the gateway and a real load, so the controller reaches its
        // state by its usual path. A test that counts loads starts from 1 after this.
        gateway->setup.scan = std::move(scan);
        gateway->setup.locations = {location("g1", "/home/ada", "developer")};
        await(library()->load());
        ASSERT_TRUE(state()->scan);
    }

    std::vector<std::string> pathsOf(const bn::ScanPtr& scan)
    {
        std::vector<std::string> paths;
        for (const auto& e : scan->entries())
            paths.push_back(e->path);
        return paths;
    }
    // Uses the container directly, so unlike state() it needs one to have been built already.
    bn::LocalData localData() { return *container->read(bn::localDataProvider); }
};

}  // namespace bntest
