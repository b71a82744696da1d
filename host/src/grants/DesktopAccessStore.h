#pragma once
// The folder grants the user picked, kept across runs in the host's settings
// file under "brightnook.desktop.locations.v1", and which of them are usable
// now. Not thread-safe: the bridge's busy gate keeps the main thread and the
// worker apart (home() alone may be read at any time).
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Location.h"
#include "host/src/grants/GrantView.h"
#include "host/src/grants/SettingsFile.h"

namespace bnhost {

class DesktopAccessStore : public GrantView {
public:
    static constexpr const char* kKey = "brightnook.desktop.locations.v1";

    // homeOverride replaces the account's home folder (tests, hostctl);
    // settingsPath replaces configHome() + "/BrightNook/settings.json".
    // Nothing is read until the first reload().
    explicit DesktopAccessStore(std::optional<std::string> homeOverride = std::nullopt,
                                std::optional<std::string> settingsPath = std::nullopt);

    // Re-reads the records, decides which are usable and writes them back.
    // A settings file that exists but cannot be read or parsed gives no
    // records and is never written during this run.
    void reload();

    // One location per record, in stored order.
    std::vector<protocol::Location> locations() const;

    // Stores the folder picked for `kind` and returns its location.
    // Throws DesktopFailure(wrongLocation) for a folder outside the kind's
    // rule, DesktopFailure(denied) when the stored grant is not usable, and
    // the system's error when the folder cannot be read for its bookmark.
    protocol::Location grant(const std::string& pickedPath, const std::string& kind);
    // An active grant that may serve `kind` (home rule first), or nullopt.
    // May turn a home-folder grant into a "developer" grant.
    std::optional<protocol::Location> existingGrant(const std::string& kind);
    // Removes every record with this id, writes and reloads.
    void forget(const std::string& id);

    // GrantView
    std::string home() const override { return home_; }
    std::vector<ActiveGrant> activeGrants() const override;
    std::optional<std::string> kindFor(const std::string& path) const override;

    const std::string& settingsPath() const { return file_.path(); }
    // False once the settings file was found unreadable or unparsable.
    bool settingsUsable() const { return !broken_; }

    static bool isKind(const std::string& kind);

private:
    using Record = nlohmann::ordered_json;

    void activate(Record& record);
    bool meetsRule(const std::string& kind, const std::string& folder) const;
    bool covers(const std::string& requested, const Record& record) const;
    void writeRecords();
    protocol::Location location(const Record& record) const;
    std::optional<protocol::Location> locationOf(const std::string& id) const;
    std::string homeChild(const char* name) const;

    std::string home_;
    SettingsFile file_;
    std::vector<Record> records_;
    std::map<std::string, std::string> active_;  // grant id -> resolved folder
    bool broken_ = false;
};

}  // namespace bnhost
