/*
 * Lets a test decide what the build-cache code is told and when. The gateway keeps one setup that
 * grants, forgets and saves change and that loads give back, and it records the requests it gets.
 * Its answers arrive through the event loop, and removal answers can also be held back and
 * released one by one. Starting a walk stores its callbacks as a run and returns a handle; the
 * test then drives the latest run until that handle is destroyed. Run and handle share two flags,
 * which carry cancelling and destruction from the handle to the run.
 */
#pragma once
// Fakes for the build-cache tests: a desktop gateway that answers on a later
// event loop turn, a folder walk the test finishes by hand, a presence check
// with a fixed set of missing paths and a counting storage service.
#include <QCoreApplication>
#include <QMetaObject>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/core/state/ProviderContainer.h"
#include "app/features/build_caches/application/BuildCacheController.h"
#include "app/services/LocalDataProviders.h"
#include "app/services/StorageService.h"
#include "tests/support/TestSupport.h"

namespace bntest {

// Queued on the application object, so the function runs when the event loop next turns and not
// inside this call. An application object must exist, and the loop must be run for anything to
// happen.
inline void later(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// A future that completes with `result` on a later event loop turn, as the
// host's answers do.
template <class T>
bn::Future<T> answerLater(bn::Result<T> result)
{
    bn::Promise<T> promise;
    // The copy in the closure shares its state with the promise whose future is returned, so
    // completing it later reaches the caller.
    later([promise, result = std::move(result)] { promise.complete(result); });
    return promise.future();
}

inline bn::FolderGrant location(const std::string& id, const std::string& path, const std::string& kind,
                                bool available = true)
{
    return bn::FolderGrant{id, path, kind, available};
}

// The project is the path up to its last slash: root "/h" with "a/build" gives the path
// "/h/a/build" and the project "/h/a". The stamp contains the size, so 5 bytes give "sig:1:5:0"
// and the same folder with another size gets another stamp.
inline bn::GeneratedFolder folder(const std::string& root, const std::string& relative, std::int64_t bytes,
                                  std::string kind = "Flutter build", bool complete = true)
{
    bn::GeneratedFolder f;
    f.root = root;
    f.path = root + "/" + relative;
    f.project = f.path.substr(0, f.path.rfind('/'));
    f.kind = std::move(kind);
    f.stamp = "sig:1:" + std::to_string(bytes) + ":0";
    f.bytes = bytes;
    f.files = 3;
    f.complete = complete;
    return f;
}

// One way a removal request ends.
struct RemovalAnswer {
    // A text is the undo token of a success. An entry whose outcome is left alone answers "token",
    // not the "undo:" form used for paths without an entry.
    std::variant<std::string, bn::FolderRemovalRefusal, bn::Error> outcome = std::string("token");
};

class FakeBuildCacheGateway : public bn::BuildCacheGateway, public bn::PermanentBuildCacheGateway {
public:
    // What the fake host has stored. Tests fill it before a load; grant, forget and saveScan
    // change it.
    bn::DesktopSetup setup;
    std::optional<bn::Error> loadError;
    std::optional<bn::Error> saveError;
    // What "grantAccess" gives: a location (added to the grants), none (panel closed) or an error.
    std::variant<std::optional<bn::FolderGrant>, bn::Error> grantAnswer = std::optional<bn::FolderGrant>();
    std::map<std::string, RemovalAnswer> removals;  // by path; default: token "undo:" + path
    std::set<std::string> failingRestores;          // tokens whose restore fails
    std::set<std::string> emptiedRestores;          // tokens no longer in the Trash
    // Read when a request arrives. Switching it off later does not free answers already held;
    // those still need releaseOne().
    bool holdRemovals = false;                      // keep removal answers until release()

    int loads = 0;
    std::vector<bool> grants;  // the developer flag of each request
    std::vector<std::vector<bn::GeneratedFolder>> saves;
    std::vector<std::string> removed;  // paths sent to trash / deletePermanently, in order
    std::vector<std::string> permanentlyRemoved;
    std::vector<std::string> restores;  // tokens, in order
    // Held answers in the order of their requests, the oldest in front.
    std::deque<std::function<void()>> held;

    bn::Future<bn::DesktopSetup> load() override
    {
        // Counts failed loads too.
        ++loads;
        if (loadError)
            return answerLater<bn::DesktopSetup>(*loadError);
        // The setup is copied now, so a change made before the answer arrives does not show in it.
        return answerLater<bn::DesktopSetup>(setup);
    }
    // Answers the notice that `load` gives too.
    bn::Future<std::optional<QString>> settingsNotice() override
    {
        return answerLater<std::optional<QString>>(setup.settingsNotice);
    }
    bn::Future<std::optional<bn::FolderGrant>> grant(bool developer) override
    {
        grants.push_back(developer);
        if (auto* error = std::get_if<bn::Error>(&grantAnswer))
            return answerLater<std::optional<bn::FolderGrant>>(*error);
        // An error has returned above, and a closed panel gives an empty optional; in both cases
        // the stored locations stay as they were.
        auto granted = std::get<0>(grantAnswer);
        if (granted)
            setup.locations.push_back(*granted);
        return answerLater<std::optional<bn::FolderGrant>>(granted);
    }
    bn::Future<void> forget(const std::string& id) override
    {
        // An unknown id removes nothing and still succeeds.
        std::erase_if(setup.locations, [&](const bn::FolderGrant& l) { return l.id == id; });
        return answerLater<void>(bn::ok());
    }
    bn::Future<void> saveScan(const std::vector<bn::GeneratedFolder>& folders, const QDateTime& scannedAt) override
    {
        // Recorded before the error check, so a failed save is listed as well, while the stored
        // scan keeps its old folders and time.
        saves.push_back(folders);
        if (saveError)
            return answerLater<void>(*saveError);
        setup.folders = folders;
        setup.scannedAt = scannedAt;
        return answerLater<void>(bn::ok());
    }
    bn::Future<bn::RemovalResult<std::string>> trash(const bn::GeneratedFolder& folder) override
    {
        // Listed when requested, whatever the outcome. The folder also stays in the setup, so a
        // new load returns it until a scan without it is saved.
        removed.push_back(folder.path);
        return answer<std::string>(folder, [](const std::string& token) { return bn::Result<std::string>(token); });
    }
    bn::Future<void> restore(const std::string& token) override
    {
        restores.push_back(token);
        // Checked before the failing tokens: a token in both sets answers "gone", not "conflict".
        if (emptiedRestores.count(token) != 0)
            return answerLater<void>(
                bn::Error::host("gone", "This item is no longer in the Trash, so it cannot be put back."));
        if (failingRestores.count(token) != 0)
            return answerLater<void>(bn::Error::host("conflict", "Exists"));
        return answerLater<void>(bn::ok());
    }
    bn::Future<bn::RemovalResult<void>> deletePermanently(const bn::GeneratedFolder& folder) override
    {
        // Goes into both lists, so the shared one shows the order across both ways of removing and
        // the other tells which were permanent.
        removed.push_back(folder.path);
        permanentlyRemoved.push_back(folder.path);
        return answer<void>(folder, [](const std::string&) { return bn::Result<void>(bn::ok()); });
    }

    // Lets the next held removal answer.
    void releaseOne()
    {
        if (held.empty())
            return;
        // Taken off the queue before it runs, so whatever the answer sets off finds the queue
        // without it.
        auto next = std::move(held.front());
        held.pop_front();
        next();
    }

private:
    // Shared by both ways of removing. The planned outcome is fixed when the request is made;
    // `success` turns the token into the result type, which for a permanent removal means dropping
    // it. A refusal travels in its own form, while an error counts as an answer.
    template <class T, class Success>
    bn::Future<bn::RemovalResult<T>> answer(const bn::GeneratedFolder& folder, Success success)
    {
        bn::Promise<bn::RemovalResult<T>> done;
        RemovalAnswer planned;
        planned.outcome = "undo:" + folder.path;
        // An entry for the exact path replaces the default, which for "/h/a/build" is the token
        // "undo:/h/a/build".
        if (auto it = removals.find(folder.path); it != removals.end())
            planned = it->second;
        auto deliver = [done, planned, success] {
            if (auto* token = std::get_if<std::string>(&planned.outcome))
                done.complete(bn::RemovalResult<T>::answered(success(*token)));
            else if (auto* refusal = std::get_if<bn::FolderRemovalRefusal>(&planned.outcome))
                done.complete(bn::RemovalResult<T>::refusedWith(*refusal));
            else
                done.complete(bn::RemovalResult<T>::answered(std::get<bn::Error>(planned.outcome)));
        };
        if (holdRemovals)
            held.push_back(deliver);
        else
            later(deliver);
        return done.future();
    }
};

// A folder walk that the test finishes by hand.
class FakeFolderScanRunner : public bn::FolderScanRunner {
public:
    // One started walk. The flags are shared pointers because the handle belongs to the caller and
    // may be destroyed while the run stays in the list.
    struct Run {
        std::vector<bn::FolderGrant> locations;
        bn::FolderScanRunner::ProgressCallback onProgress;
        bn::FolderScanRunner::FinishedCallback onFinished;
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    };
    std::vector<Run> runs;

    std::unique_ptr<bn::FolderScanHandle> start(std::vector<bn::FolderGrant> locations,
                                                bn::FolderScanRunner::ProgressCallback onProgress,
                                                bn::FolderScanRunner::FinishedCallback onFinished) override
    {
        runs.push_back({std::move(locations), std::move(onProgress), std::move(onFinished)});
        return std::make_unique<Handle>(runs.back().cancelled, runs.back().alive);
    }

    // Needs at least one started walk, and so do progress(), complete() and finish(), which go
    // through it. Earlier runs are reached through the list.
    Run& last() { return runs.back(); }
    void progress(std::vector<std::string> paths, std::int64_t checked)
    {
        // Once the caller has destroyed its handle, its callbacks must not be called, since what
        // they refer to may be gone.
        if (*last().alive)
            last().onProgress(bn::FolderScanProgress{"Scanning build caches", std::move(paths), checked});
    }
    // Ends the walk as its handle demands: after a cancel the status is Cancelled and the folders
    // are left out, though the skipped paths and the walked count are still passed on.
    void complete(std::vector<bn::GeneratedFolder> folders, std::vector<std::string> skipped = {}, int walked = 1)
    {
        bn::FolderScanOutcome outcome;
        outcome.status =
            *last().cancelled ? bn::FolderScanOutcome::Status::Cancelled : bn::FolderScanOutcome::Status::Completed;
        if (!*last().cancelled)
            outcome.folders = std::move(folders);
        outcome.skipped = std::move(skipped);
        outcome.startFoldersWalked = walked;
        finish(outcome);
    }
    // Passes the outcome on as given, without looking at the cancelled flag, so a test can send
    // any status.
    void finish(const bn::FolderScanOutcome& outcome)
    {
        if (*last().alive)
            last().onFinished(outcome);
    }

private:
    class Handle : public bn::FolderScanHandle {
    public:
        Handle(std::shared_ptr<bool> cancelled, std::shared_ptr<bool> alive)
            : cancelled_(std::move(cancelled)),
              alive_(std::move(alive))
        {}
        ~Handle() override { *alive_ = false; }
        // Sets the flag and nothing more: the run stays open until the test finishes it, as a walk
        // needs time to notice a cancel.
        void cancel() override { *cancelled_ = true; }

    private:
        std::shared_ptr<bool> cancelled_;
        std::shared_ptr<bool> alive_;
    };
};

class FakePathPresence : public bn::PathPresence {
public:
    std::set<std::string> missing;
    void findMissing(std::vector<std::string> paths, std::function<void(std::set<std::string>)> done) override
    {
        // Worked out at the call, so changing `missing` before the answer arrives has no effect on
        // it. Paths that were not asked about are left out.
        std::set<std::string> gone;
        for (const auto& path : paths) {
            if (missing.count(path))
                gone.insert(path);
        }
        later([done, gone] { done(gone); });
    }
};

// Counts storage readings, so a test sees the snapshot being read again.
class CountingStorageService : public bn::StorageService {
public:
    int reads = 0;
    bn::Future<bn::StorageSnapshot> readStorage() override
    {
        ++reads;
        // Ready at once, unlike the answers of the other fakes.
        return bn::Future<bn::StorageSnapshot>::ready(bn::StorageSnapshot{});
    }
};

}  // namespace bntest
