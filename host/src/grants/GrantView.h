#pragma once
// What the folder and library checks need to know of the folder grants: the
// home folder and the grants that are usable now (as the last reload left
// them). GrantStore implements it; tests use a fake.
#include <optional>
#include <string>
#include <vector>

namespace bnhost {

struct ActiveGrant {
    std::string id;
    std::string kind;  // "developer", "projects", "files", "applications", "downloads"
    std::string path;  // resolved folder: absolute, links resolved, no trailing "/"
};

class GrantView {
public:
    virtual ~GrantView() = default;
    // The home folder with links resolved, no trailing "/".
    virtual std::string home() const = 0;
    // Usable grants in stored order.
    virtual std::vector<ActiveGrant> activeGrants() const = 0;
    // The strongest kind of the active grants whose folder is exactly `path`
    // (developer, applications, downloads, files, projects), or nullopt.
    virtual std::optional<std::string> kindFor(const std::string& path) const = 0;
};

}  // namespace bnhost
