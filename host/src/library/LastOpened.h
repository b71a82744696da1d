#pragma once
// When the user last opened an item: the later of the desktop's recent-files
// list ($XDG_DATA_HOME/recently-used.xbel, the visited and modified times of
// the item's file URI) and the item's access time, which is ignored on
// mounts with "noatime". A time at or before 1970 or after `now` counts as
// none.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "host/src/library/BoundedXml.h"
#include "host/src/library/ItemStatus.h"

namespace bnhost::library {

// The replaceable source of last-used times (tests use a fake).
class LastUsedSource {
public:
    virtual ~LastUsedSource() = default;
    // Called before each operation: picks up a changed recent-files list.
    // A stop request ends the reading; the list is then read again next time.
    virtual void refresh(const StopCheck& /*stopped*/) {}
    // Milliseconds since 1970, or none. `path` names the item, `status` is the
    // status whose access time counts (for an application, its executable's).
    virtual std::optional<std::int64_t> lastUsed(const std::string& path, const std::optional<ItemStatus>& status) = 0;
};

class DesktopLastUsed : public LastUsedSource {
public:
    // `dataHome`: the folder that holds recently-used.xbel.
    explicit DesktopLastUsed(std::string dataHome);

    void refresh(const StopCheck& stopped) override;
    std::optional<std::int64_t> lastUsed(const std::string& path, const std::optional<ItemStatus>& status) override;

    // The later of the visited and modified times of each file:// bookmark of
    // an xbel document, by local path (percent-decoded bytes); none when a
    // stop was requested. A document over kRecentLimits gives no times.
    // Exposed for tests.
    static std::optional<std::unordered_map<std::string, std::int64_t>> parseRecentFiles(const std::string& xbel,
                                                                                         const StopCheck& stopped = {});
    static constexpr XmlLimits kRecentLimits{.maxAttributes = 64, .maxElements = 1'000'000, .maxDepth = 64};

private:
    std::string file_;
    std::string fileIdentity_;
    std::unordered_map<std::string, std::int64_t> recent_;
    std::map<std::uint64_t, bool> noatime_;  // mount id -> mounted with noatime
};

// The later of two optional times, and the rule that keeps only times after
// 1970 and not after `now`.
std::optional<std::int64_t> laterOf(std::optional<std::int64_t> a, std::optional<std::int64_t> b);
std::optional<std::int64_t> plausibleOpened(std::optional<std::int64_t> ms, std::int64_t nowMs);

}  // namespace bnhost::library
