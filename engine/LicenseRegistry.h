#pragma once
// Licence entries collected lazily from registered sources.
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

struct LicenseEntry {
    QStringList packages;
    QString text;  // line breaks kept
};

// A source yields entries through `emit`; emit returns false when the
// listener cancelled, and the source then stops early. `done` is called when
// the source has finished (it may finish asynchronously).
using LicenseEmit = std::function<bool(const LicenseEntry&)>;
using LicenseSource = std::function<void(LicenseEmit emit, std::function<void()> done)>;

class LicenseRegistry {
public:
    static LicenseRegistry& instance();
    void addSource(LicenseSource source);
    // Runs the sources registered now, in order, each after the previous one
    // called done; onDone runs after the last. onEntry returns false to cancel:
    // the running source's emit returns false, no later source runs and onDone
    // is not called. Entries arrive on the thread the source emits from.
    void collect(std::function<bool(const LicenseEntry&)> onEntry, std::function<void()> onDone);
    void reset();  // tests

private:
    std::mutex mutex_;
    std::vector<LicenseSource> sources_;
};

}  // namespace engine
