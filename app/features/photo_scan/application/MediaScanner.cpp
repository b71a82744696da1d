/*
 * Chains the gateway's replies into one promise: each reply merges its items into a shared
 * ScanWork, then asks for the next page or hands over to the next stage when its kind is done. The
 * first error, cancel or stuck listing completes the promise and ends the chain, so the items
 * gathered so far give no result. The item callback gets each non-empty page as it came, repeats
 * included; only the final result has one entry per uri.
 */
#include "app/features/photo_scan/application/MediaScanner.h"

#include <QHash>

#include "app/core/utils/ByteFormat.h"

namespace bn {

namespace {

const QString kReadingStage = QStringLiteral("Reading accessible photos and videos");

// Items by uri in first-seen order; a repeat replaces the earlier item in place.
struct ScanWork {
    MediaItems items;
    QHash<QString, std::size_t> index;
    qint64 skipped = 0;
    int stalePages = 0;

    // True when some uri was new.
    bool put(const MediaItems& page)
    {
        // With a in slot 0 and b in slot 1, a page of [b, c] replaces slot 1, appends c as slot 2
        // and returns true; a page of only a and b returns false.
        bool added = false;
        for (const MediaItem& item : page) {
            if (auto it = index.find(item.uri); it != index.end()) {
                items[*it] = item;
            } else {
                // The size before the push is the new item's slot, so the index entry has to be
                // written first.
                index.insert(item.uri, items.size());
                items.push_back(item);
                added = true;
            }
        }
        return added;
    }
};

}  // namespace

Future<ScanResultPtr> MediaScanner::scan(const QString& token, CancelCheck cancel, qint64 minimum,
                                         ItemsCallback onItems, ProgressCallback onProgress)
{
    // The callbacks hold copies of this pointer, the gateway and the promise rather than the
    // scanner, since replies arrive after scan has returned.
    auto work = std::make_shared<ScanWork>();
    auto gateway = gateway_;
    Promise<ScanResultPtr> promise;

    auto finish = [=] {
        gateway->documents().then([=](const Result<MediaItems>& documents) {
            if (!documents) {
                promise.complete(documents.error());
                return;
            }
            if (cancel()) {
                promise.complete(scanCancelled());
                return;
            }
            work->put(documents.value());
            if (!documents->empty() && onItems)
                onItems(documents.value());
            ScanResult::Fields fields;
            // Has to run before the items are moved out below; an empty library counts as checked.
            fields.sizesChecked =
                std::all_of(work->items.begin(), work->items.end(), [](const MediaItem& i) { return i.sizeKnown; });
            fields.items = std::move(work->items);
            fields.minimum = minimum;
            fields.skipped = work->skipped;
            promise.complete(ScanResult::make(std::move(fields)));
        });
    };

    // Pages one kind; `next` runs once the kind is done. Each page request
    // goes out from the previous reply's callback; the gateway delivers
    // replies later on the event loop, so the stack does not grow with the pages.
    using KindStep = std::function<void(MediaKind, qint64, std::function<void()>)>;
    auto pageKind = std::make_shared<KindStep>();
    *pageKind = [=, weakPageKind = std::weak_ptr<KindStep>(pageKind)](MediaKind kind, qint64 after,
                                                                      std::function<void()> next) {
        if (cancel()) {
            promise.complete(scanCancelled());
            return;
        }
        // The step refers to itself weakly, as a strong reference would be a cycle that is never
        // freed; the pending reply holds this strong one.
        auto self = weakPageKind.lock();
        gateway->page(token, kind, after).then([=](const Result<MediaPage>& page) {
            if (!page) {
                promise.complete(page.error());
                return;
            }
            if (cancel()) {
                promise.complete(scanCancelled());
                return;
            }
            const bool added = work->put(page->items);
            if (!page->items.empty() && onItems)
                onItems(page->items);
            if (onProgress)
                onProgress(kReadingStage, qint64(work->items.size()), std::nullopt);
            work->skipped = saturatingAdd(work->skipped, page->skipped);
            if (page->done) {
                next();
                return;
            }
            work->stalePages = added ? 0 : work->stalePages + 1;
            // The cursor must grow strictly: a reply of 50 to a request after 50 fails. A last
            // page returns above, so it needs neither a larger cursor nor a new item.
            if (page->after <= after || work->stalePages >= kMaxStalePages) {
                promise.complete(Error::format(kNotAdvancedMessage));
                return;
            }
            (*self)(kind, page->after, next);
        });
    };

    (*pageKind)(MediaKind::Image, 0, [=] { (*pageKind)(MediaKind::Video, 0, finish); });
    return promise.future();
}

}  // namespace bn
