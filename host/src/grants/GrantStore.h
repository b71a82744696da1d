#pragma once
// The folder grants the user picked, kept across runs in the host's settings
// file under "brightnook.desktop.locations.v1", and which of them are usable
// now. Not thread-safe: the bridge uses it on its worker only (home() alone
// may be read at any time, from any thread).
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/src/grants/GrantView.h"
#include "host/src/grants/SettingsFile.h"
#include "protocol/Location.h"

namespace bnhost {

class GrantStore : public GrantView {
public:
    static constexpr const char* kKey = "brightnook.desktop.locations.v1";

    // homeOverride replaces the account's home folder (tests, hostctl);
    // settingsPath replaces configHome() + "/BrightNook/settings.json".
    // Nothing is read until the first reload().
    explicit GrantStore(std::optional<std::string> homeOverride = std::nullopt,
                        std::optional<std::string> settingsPath = std::nullopt);

    // Re-reads the records and decides which are usable; writes them back
    // (under the settings lock) only when a usable record's path or bookmark
    // changed. A settings file that exists but cannot be read or parsed, or
    // whose grant list is not a list of objects, gives no records and is never
    // written during this run.
    void reload();

    // One location per record, in stored order.
    std::vector<protocol::Location> locations() const;

    // Stores the folder picked for `kind` and returns its location.
    // Throws HostFailure(wrongLocation) for a folder outside the kind's
    // rule or a system folder, HostFailure(denied) when the grant would not
    // be usable (then nothing is stored) or could not be saved, and the
    // system's error when the folder cannot be read for its bookmark.
    // Every change is applied to the records on disk under the settings lock,
    // so a change another running copy made meanwhile is kept.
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
    // While it is not usable, or since a change could not be saved because
    // the settings file is a link to nothing: one sentence for the user that
    // names the file, says what happened and what to do.
    std::optional<std::string> settingsNotice() const;

    static bool isKind(const std::string& kind);

private:
    using Record = nlohmann::ordered_json;

    // Applies `change` to the records on disk under the settings lock (it
    // answers false to write nothing), decides which are usable and takes
    // them as the current records. False when the file is unreadable (then
    // the store is broken for the run) or could not be written.
    bool update(const std::function<bool(std::vector<Record>&)>& change);
    void readWithoutWriting();
    void markBroken();
    static bool isRecordList(const nlohmann::ordered_json& list);
    // The resolved folder of a record whose bookmark, kind and folder are usable now.
    std::optional<std::string> usableFolder(const Record& record) const;
    void activate(Record& record, std::map<std::string, std::string>& active) const;
    bool meetsRule(const std::string& kind, const std::string& folder) const;
    bool covers(const std::string& requested, const Record& record) const;
    protocol::Location location(const Record& record) const;
    std::optional<protocol::Location> locationOf(const std::string& id) const;
    // The home's Downloads folder (the XDG one) with links resolved is `folder`.
    bool isDownloadsFolder(const std::string& folder) const;
    // A folder of the home named "Applications" in any letter case can be read.
    bool homeApplicationsReadable() const;

    std::string home_;
    SettingsFile file_;
    std::vector<Record> records_;
    std::map<std::string, std::string> active_;  // grant id -> resolved folder
    bool broken_ = false;
    std::optional<std::string> writeProblem_;  // cleared by the next change written
};

}  // namespace bnhost
