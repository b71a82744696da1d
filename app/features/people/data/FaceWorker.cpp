/*
 * Runs the face engine on a detached thread, fed by a queue and answering through callbacks on the
 * main thread. The thread builds the engine, reports ready or an initialization error, then takes
 * photos in order until killed. The handle, the thread and the posted reports share one Shared
 * block, so the handle can go while a photo is still being worked on. While the engine analyzes
 * one photo, the next may already be decoding.
 */
#include "app/features/people/data/FaceWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "app/features/people/data/FacePhoto.h"
#include "base/MainThread.h"

namespace bn {

struct FaceWorker::Shared {
    FaceWorker::Events events;  // only used on the main thread
    // Atomic because reports and the photo loop read it without the mutex; kill still sets it
    // under the mutex, so a thread about to wait cannot miss the wake-up.
    std::atomic<bool> killed = false;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<qint64, QByteArray>> queue;
    bool finished = false;
    mutable std::condition_variable finishedChanged;

    // Runs `report` on the main thread unless the worker was killed by then.
    void post(std::function<void(const FaceWorker::Events&)> report, const std::shared_ptr<Shared>& self)
    {
        postToMain([self, report = std::move(report)] {
            // Checked when the report runs, not when it is posted, so a kill on the main thread
            // also silences reports already queued.
            if (!self->killed.load())
                report(self->events);
        });
    }
};

namespace {

void run(const std::shared_ptr<FaceWorker::Shared>& shared, const FaceEngineFactory& factory,
         const FaceModelPaths& paths)
{
    std::unique_ptr<FaceEngine> engine;
    try {
        engine = factory(paths);
    } catch (...) {
        engine.reset();
    }
    if (!engine) {
        shared->post([](const FaceWorker::Events& e) { e.initializationError(); }, shared);
        return;
    }
    shared->post([](const FaceWorker::Events& e) { e.ready(); }, shared);
    // The next photo decodes on its own thread while the engine works on the
    // current one: decoding a large photo costs about as much as detection.
    struct Pending {
        qint64 id;
        std::future<std::optional<cv::Mat>> photo;
    };
    const auto take = [&shared](bool wait) -> std::optional<Pending> {
        std::unique_lock lock(shared->mutex);
        if (wait)
            shared->wake.wait(lock, [&] { return shared->killed.load() || !shared->queue.empty(); });
        if (shared->killed.load() || shared->queue.empty())
            return std::nullopt;
        auto [id, bytes] = std::move(shared->queue.front());
        shared->queue.pop_front();
        lock.unlock();
        // Decoded here after all when no thread can be started.
        return Pending{id, std::async(std::launch::async | std::launch::deferred,
                                      [bytes = std::move(bytes)] { return preparePhoto(bytes); })};
    };
    std::optional<Pending> current;
    for (;;) {
        if (!current && !(current = take(true)))
            break;
        // With A and B queued, A is decoded first, then B starts decoding while the engine
        // analyzes A. B becomes `current` once A's reply is posted.
        const std::optional<cv::Mat> photo = current->photo.get();
        std::optional<Pending> next = take(false);
        if (shared->killed.load())
            break;
        // A photo that could not be decoded still gets a reply, with nullopt.
        auto faces = photo ? analyzePrepared(*engine, *photo) : std::nullopt;
        shared->post([id = current->id,
                      faces = std::move(faces)](const FaceWorker::Events& e) mutable { e.reply(id, std::move(faces)); },
                     shared);
        current = std::move(next);
    }
}

}  // namespace

std::shared_ptr<FaceWorker> FaceWorker::spawn(FaceEngineFactory factory, FaceModelPaths paths, Events events)
{
    auto shared = std::make_shared<Shared>();
    shared->events = std::move(events);
    std::thread([shared, factory = std::move(factory), paths = std::move(paths)] {
        run(shared, factory, paths);
        // The engine was destroyed when run returned, so `finished` also means that it is gone.
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->finishedChanged.notify_all();
    }).detach();
    return std::shared_ptr<FaceWorker>(new FaceWorker(std::move(shared)));
}

FaceWorker::~FaceWorker() { kill(); }

void FaceWorker::send(qint64 id, QByteArray image)
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->killed.load())
        return;
    shared_->queue.emplace_back(id, std::move(image));
    shared_->wake.notify_one();
}

void FaceWorker::kill()
{
    std::lock_guard lock(shared_->mutex);
    shared_->killed.store(true);
    // Waiting photos are dropped without a reply. One already in the engine runs to its end, but
    // the reply it posts afterwards is dropped.
    shared_->queue.clear();
    shared_->wake.notify_all();
}

bool FaceWorker::waitFinished(int ms) const
{
    std::unique_lock lock(shared_->mutex);
    return shared_->finishedChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return shared_->finished; });
}

}  // namespace bn
