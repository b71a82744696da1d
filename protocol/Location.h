#pragma once
// One folder grant as the host reports it ("grantAccess" reply, "load"
// locations).
#include <string>

#include "engine/Value.h"
#include "protocol/Decoded.h"

namespace protocol {

namespace location_kind {
inline constexpr const char* developer = "developer";  // the home folder
inline constexpr const char* projects = "projects";    // the default of "grantAccess"
inline constexpr const char* files = "files";
inline constexpr const char* applications = "applications";
inline constexpr const char* downloads = "downloads";
}  // namespace location_kind

namespace location_key {
inline constexpr const char* id = "id";
inline constexpr const char* kind = "kind";
inline constexpr const char* path = "path";
inline constexpr const char* available = "available";
}  // namespace location_key

struct Location {
    std::string id;          // the grant's identifier
    std::string kind;        // one of location_kind
    std::string path;        // absolute
    bool available = false;  // the grant can be used now

    // {"id", "kind", "path", "available"}, in this order.
    engine::Value toValue() const;
    // "id", "kind" and "path" must be text; "available" is true only for the
    // boolean true.
    static Decoded<Location> fromValue(const engine::Value& map);

    bool operator==(const Location&) const = default;
};

}  // namespace protocol
