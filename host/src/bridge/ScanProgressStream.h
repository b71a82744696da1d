#pragma once
// The stream handler of "app.brightnook/scan_progress": keeps the listener's
// sink, delivers every progress map on the main thread in the order sent,
// remembers the latest map and replays it at once to a new listener.
#include <QObject>
#include <memory>

#include "engine/EventChannel.h"

namespace bnhost {

class ScanProgressStream : public QObject, public engine::StreamHandler {
    Q_OBJECT
public:
    ScanProgressStream() = default;

    std::optional<engine::MethodError> onListen(const engine::Value& arguments,
                                                std::shared_ptr<engine::EventSink> events) override;
    std::optional<engine::MethodError> onCancel(const engine::Value& arguments) override;

    // Any thread: hands the map to the main thread and returns at once.
    void send(const engine::Value& progress);

    // Main thread.
    const std::optional<engine::Value>& latest() const { return latest_; }
    bool listening() const { return static_cast<bool>(sink_); }

private:
    std::shared_ptr<engine::EventSink> sink_;
    std::optional<engine::Value> latest_;
};

}  // namespace bnhost
