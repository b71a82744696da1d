#pragma once
// The host's progress events of the desktop library scan, as one app-wide
// feed of ScanActivity values.
//
//   auto feed = container.read(desktopScanActivityProvider);   // shared_ptr<const DesktopScanActivityFeedState>
//   container.watch(desktopScanActivityProvider, this, [this](const auto& s) { if (s->latest) show(*s->latest); });
//
// Created on first use: asks scanProgressSourceProvider's source whether
// progress is available and, only when the answer is the boolean true, listens
// to its events and publishes every map event as the latest activity (other
// events are ignored). A map event that cannot be read sets
// `error` and the feed goes on; the next readable event clears it. A host
// without the method or the channel, or a host error (from the question or
// from the stream), ends the feed quietly; any other failure of the question
// ends it with `error` set.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/core/state/ProviderContainer.h"
#include "app/features/desktop_shared/application/ScanActivity.h"
#include "app/features/file_library/application/ScanProgressSource.h"
#include "engine/EventChannel.h"

namespace bn {

struct DesktopScanActivityFeedState {
    std::optional<ScanActivity> latest;  // the newest event read
    std::uint64_t received = 0;          // events read so far
    bool listening = false;              // the event stream is open
    bool ended = false;                  // no more values will come
    QString error;                       // why the last event was unreadable, or why the feed ended
};

class DesktopScanActivityFeed : public Notifier<DesktopScanActivityFeedState> {
public:
    explicit DesktopScanActivityFeed(std::shared_ptr<ScanProgressSource> source);

protected:
    void onDispose() override;

private:
    void startListening();
    void endQuietly();
    void endWith(const QString& error);

    std::shared_ptr<ScanProgressSource> source_;
    std::unique_ptr<engine::EventSubscription> subscription_;
};

extern const NotifierProvider<DesktopScanActivityFeed> desktopScanActivityProvider;

}  // namespace bn
