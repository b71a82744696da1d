#pragma once
// The face worker: one background thread that loads the models, then
// analyses the photos it is sent one at a time, in arrival order. What it
// reports reaches the main thread through queued calls.
//
//   auto worker = FaceWorker::spawn(factory, paths, events);  // events run on the main thread
//   worker->send(id, bytes);   // the bytes are shared, not copied
//   worker->kill();            // nothing is reported any more; the thread
//                              // ends after the photo in hand, unjoined
//
// The thread owns the pipeline and every photo it prepared; it releases them when it ends.
#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/features/people/application/DetectedFace.h"
#include "app/features/people/data/FacePipeline.h"

namespace bn {

class FaceWorker {
public:
    struct Events {
        std::function<void()> ready;                // once, after the models loaded
        std::function<void()> initializationError;  // once, instead, when they did not; the worker then ends
        // One per request: the faces, or nullopt when the photo failed.
        std::function<void(qint64 id, std::optional<std::vector<DetectedFace>> faces)> reply;
    };

    static std::shared_ptr<FaceWorker> spawn(FacePipelineFactory factory, FaceModelPaths paths, Events events);
    ~FaceWorker();

    void send(qint64 id, QByteArray image);
    // Main thread: stops reporting at once (even what is already queued),
    // drops the requests not yet started and lets the thread end.
    void kill();
    // Tests: waits until the thread has ended; false after `ms`.
    bool waitFinished(int ms) const;

    struct Shared;  // the state the thread and the main thread share

private:
    explicit FaceWorker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};

}  // namespace bn
