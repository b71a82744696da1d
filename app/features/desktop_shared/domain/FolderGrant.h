#pragma once
// One folder grant as the host reports it.
#include <string>

#include "app/core/utils/Result.h"
#include "engine/Value.h"
#include "protocol/Location.h"

namespace bn {

struct FolderGrant {
    std::string id;          // the grant's identifier
    std::string path;        // absolute
    std::string kind;        // "developer" (the home folder), "projects", "files", "applications", "downloads"
    bool available = false;  // the grant can be used now

    static FolderGrant from(const protocol::Location& location);
    // Reads a location map (protocol::Location): "id", "path" and "kind" must
    // be text (else a Type error); "available" is true only for the boolean true.
    static Result<FolderGrant> fromMap(const engine::Value& map);

    bool operator==(const FolderGrant&) const = default;
};

}  // namespace bn
