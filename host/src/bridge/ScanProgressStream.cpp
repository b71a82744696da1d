/*
 * Forwards progress to the current listener. The sink and the latest map have no lock; send() may
 * run on any thread because it touches them only in a call queued to this object's thread.
 */
#include "host/src/bridge/ScanProgressStream.h"

#include <QMetaObject>

namespace bnhost {

std::optional<engine::MethodError> ScanProgressStream::onListen(const engine::Value&,
                                                                std::shared_ptr<engine::EventSink> events)
{
    sink_ = std::move(events);
    if (sink_ && latest_)
        sink_->success(*latest_);
    return std::nullopt;
}

std::optional<engine::MethodError> ScanProgressStream::onCancel(const engine::Value&)
{
    // The latest map is kept, so a listener that comes back starts from it.
    sink_.reset();
    return std::nullopt;
}

void ScanProgressStream::send(const engine::Value& progress)
{
    // Queued to this object: dropped when the stream has gone.
    QMetaObject::invokeMethod(
        this,
        [this, progress] {
            latest_ = progress;
            if (sink_)
                sink_->success(progress);
        },
        Qt::QueuedConnection);
}

}  // namespace bnhost
