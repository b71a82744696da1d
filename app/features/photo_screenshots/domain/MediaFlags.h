#pragma once
// The review categories that need no host work: screenshots, screen
// recordings and older photos, each a test on one item.
#include "app/services/media/MediaRecords.h"

namespace bn {

// A library image the host flagged as a screenshot, or whose folder or name says so.
bool isScreenshot(const MediaItem& item);
// A library video the host flagged, or whose name and path say so.
bool isScreenRecording(const MediaItem& item);
// A dated library photo (not a screenshot) more than 365 days older than `nowSecs`.
bool isOlderPhoto(const MediaItem& item, qint64 nowSecs);

}  // namespace bn
