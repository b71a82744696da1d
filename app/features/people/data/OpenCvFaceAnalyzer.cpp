/*
 * Finds faces by handing photos to a background worker and matching its replies to waiting
 * promises by number. The first detect begins a start, which copies the models and spawns the
 * worker; requests made meanwhile wait on ready_ and are sent once it completes. A sent request
 * stays in pending_ until its reply, and close() fails both groups. Alive tokens guard the
 * callbacks that may come after this object has gone.
 */
#include "app/features/people/data/OpenCvFaceAnalyzer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/features/people/data/FaceWorker.h"
#include "app/features/people/data/OpenCvFaceEngine.h"

namespace bn {

namespace {

Error closedError() { return Error::format(kFaceReviewClosed); }

}  // namespace

OpenCvFaceAnalyzer::OpenCvFaceAnalyzer(std::shared_ptr<engine::AssetBundle> assets, Options options)
    : assets_(std::move(assets)),
      options_(std::move(options))
{
    if (!options_.engine)
        options_.engine = &OpenCvFaceEngine::load;
    if (options_.temporaryRoot.isEmpty())
        options_.temporaryRoot = QDir::tempPath();
}

OpenCvFaceAnalyzer::~OpenCvFaceAnalyzer() { close(); }

Future<std::vector<DetectedFace>> OpenCvFaceAnalyzer::detect(QByteArray image)
{
    if (closed_)
        return Future<std::vector<DetectedFace>>::ready(closedError());
    // Requests that arrive during a start share its ready_; failStart clears the flag, so the next
    // request can try again.
    if (!starting_) {
        starting_ = true;
        start();
    }
    Promise<std::vector<DetectedFace>> faces;
    ready_->future().then([this, faces, image = std::move(image), token = alive_.token()](const Result<void>& ready) {
        if (!ready)
            return void(faces.complete(ready.error()));
        // The token is tested first because closed_ is a member and may be read only while the
        // object lives.
        if (!token.alive() || closed_)
            return void(faces.complete(closedError()));
        const qint64 id = nextId_++;
        // Registered before sending, so the reply finds its promise.
        pending_.emplace(id, faces);
        worker_->send(id, image);
    });
    return faces.future();
}

Future<void> OpenCvFaceAnalyzer::start()
{
    ready_.emplace();
    const Future<void> ready = ready_->future();
    auto paths = copyModels();
    if (!paths) {
        failStart(paths.error());
        return ready;
    }
    const auto token = alive_.token();
    FaceWorker::Events events;
    events.ready = [this, token] {
        if (token.alive())
            finishStart();
    };
    events.initializationError = [this, token] {
        if (token.alive())
            failStart(Error::format(kFaceModelsCouldNotLoad));
    };
    events.reply = [this, token](qint64 id, std::optional<std::vector<DetectedFace>> faces) {
        if (token.alive())
            takeReply(id, std::move(faces));
    };
    worker_ = FaceWorker::spawn(options_.engine, std::move(paths).value(), std::move(events));
    // The limit of this start; a later start or an earlier end makes it moot.
    QTimer::singleShot(options_.readyLimit, &timerContext_, [this, run = ++startRun_] {
        // If start 1 fails and start 2 begins within the limit, the first timer compares run 1
        // with startRun_ 2 and does nothing.
        if (run == startRun_ && ready_ && !ready_->isCompleted())
            failStart(Error::io(QStringLiteral("Face models did not load in time")));
    });
    return ready;
}

Result<FaceModelPaths> OpenCvFaceAnalyzer::copyModels()
{
    models_ =
        std::make_unique<QTemporaryDir>(options_.temporaryRoot + QStringLiteral("/brightnook-face-models-XXXXXX"));
    if (!models_->isValid())
        return Error::io(QStringLiteral("The face models could not be copied: %1").arg(models_->errorString()));
    QStringList paths;
    // The order of this list decides the result: the detector becomes paths[0], the recogniser
    // paths[1].
    for (const QString& name : {kFaceDetectorModel, kFaceRecognizerModel}) {
        const auto bytes = assets_ ? assets_->load(kFaceModelFolder + name) : std::nullopt;
        if (!bytes)
            return Error::io(QStringLiteral("The face model %1 is missing").arg(name));
        QFile file(models_->filePath(name));
        // Checking the written count and flushing make a full disk fail here, not later as a
        // cut-off model in the worker.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(*bytes) != bytes->size()
            || !file.flush())
            return Error::io(QStringLiteral("The face model %1 could not be copied: %2").arg(name, file.errorString()));
        paths.append(file.fileName());
    }
    return FaceModelPaths{paths[0], paths[1]};
}

void OpenCvFaceAnalyzer::finishStart()
{
    models_.reset();  // the worker has loaded the models
    if (ready_)
        ready_->complete(ok());
}

void OpenCvFaceAnalyzer::failStart(const Error& error)
{
    if (worker_)
        worker_->kill();
    worker_.reset();
    models_.reset();
    // Cleared before the waiters are told, so a detect made from their callbacks begins a new
    // start.
    starting_ = false;
    if (ready_)
        ready_->complete(error);
}

void OpenCvFaceAnalyzer::takeReply(qint64 id, std::optional<std::vector<DetectedFace>> faces)
{
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    const auto promise = it->second;
    // Taken out before completing, so a callback may call detect or close without disturbing this
    // entry.
    pending_.erase(it);
    if (!faces)
        promise.complete(Error::format(kFaceImageNotAnalyzed));
    else
        promise.complete(std::move(*faces));
}

void OpenCvFaceAnalyzer::close()
{
    if (closed_)
        return;
    closed_ = true;
    if (worker_)
        worker_->kill();
    models_.reset();
    if (ready_)
        ready_->complete(closedError());
    // Completed from a local map, because the callbacks may call back into this object while the
    // loop runs.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, promise] : pending)
        promise.complete(closedError());
}

}  // namespace bn
