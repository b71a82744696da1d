#include "app/features/people/data/FaceWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/features/people/data/FacePhoto.h"
#include "base/MainThread.h"

namespace bn {

struct FaceWorker::Shared {
    FaceWorker::Events events;  // only used on the main thread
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
    for (;;) {
        std::pair<qint64, QByteArray> request;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->killed.load() || !shared->queue.empty(); });
            if (shared->killed.load())
                break;
            request = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        auto faces = analyzePhoto(*engine, request.second);
        request.second = QByteArray();
        shared->post([id = request.first, faces = std::move(faces)](const FaceWorker::Events& e) mutable {
            e.reply(id, std::move(faces));
        }, shared);
    }
}

}  // namespace

std::shared_ptr<FaceWorker> FaceWorker::spawn(FaceEngineFactory factory, FaceModelPaths paths, Events events)
{
    auto shared = std::make_shared<Shared>();
    shared->events = std::move(events);
    std::thread([shared, factory = std::move(factory), paths = std::move(paths)] {
        run(shared, factory, paths);
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->finishedChanged.notify_all();
    }).detach();
    return std::shared_ptr<FaceWorker>(new FaceWorker(std::move(shared)));
}

FaceWorker::~FaceWorker()
{
    kill();
}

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
    shared_->queue.clear();
    shared_->wake.notify_all();
}

bool FaceWorker::waitFinished(int ms) const
{
    std::unique_lock lock(shared_->mutex);
    return shared_->finishedChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return shared_->finished; });
}

}  // namespace bn
