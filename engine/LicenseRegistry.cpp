/*
 * Runs licence sources one after another and passes their entries to a caller. Each run copies the
 * source list under the lock and then works without it, so a source or callback may call addSource
 * or reset without deadlock or effect on that run. A source's completion call starts the next one,
 * and the closures given to it keep the run alive until then.
 */
#include "engine/LicenseRegistry.h"

#include <memory>

namespace engine {

namespace {

// One collection run: walks the sources in order, one at a time.
struct Collection : std::enable_shared_from_this<Collection> {
    std::vector<LicenseSource> sources;
    std::function<bool(const LicenseEntry&)> onEntry;
    std::function<void()> onDone;
    std::size_t next = 0;
    bool cancelled = false;

    void runNext()
    {
        if (cancelled)
            return;
        if (next >= sources.size()) {
            if (onDone)
                onDone();
            return;
        }
        // Advanced before the call, because a source may report done at once and re-enter
        // runNext() from inside it.
        const LicenseSource& source = sources[next++];
        auto self = shared_from_this();
        // One flag per source: after its done, a source's late entries are refused even while the
        // next source is running.
        auto finished = std::make_shared<bool>(false);
        LicenseEmit emit = [self, finished](const LicenseEntry& entry) {
            if (self->cancelled || *finished)
                return false;
            if (self->onEntry && !self->onEntry(entry)) {
                // With three sources and a refusal during the second, its done still calls
                // runNext(), which returns at once, skipping the third and onDone.
                self->cancelled = true;
                return false;
            }
            return true;
        };
        // A source that reports done twice does not skip the next one.
        auto done = [self, finished] {
            if (*finished)
                return;
            *finished = true;
            self->runNext();
        };
        source(std::move(emit), std::move(done));
    }
};

}  // namespace

LicenseRegistry& LicenseRegistry::instance()
{
    static LicenseRegistry registry;
    return registry;
}

void LicenseRegistry::addSource(LicenseSource source)
{
    std::lock_guard lock(mutex_);
    sources_.push_back(std::move(source));
}

void LicenseRegistry::collect(std::function<bool(const LicenseEntry&)> onEntry, std::function<void()> onDone)
{
    auto collection = std::make_shared<Collection>();
    {
        std::lock_guard lock(mutex_);
        collection->sources = sources_;
    }
    collection->onEntry = std::move(onEntry);
    collection->onDone = std::move(onDone);
    collection->runNext();
}

void LicenseRegistry::reset()
{
    std::lock_guard lock(mutex_);
    sources_.clear();
}

}  // namespace engine
