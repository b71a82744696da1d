#pragma once
// The one method of the system channel: "open" {tool} -> bool (opened).
namespace protocol {

namespace system_method {
inline constexpr const char* open = "open";
}  // namespace system_method

namespace system_key {
inline constexpr const char* tool = "tool";
}  // namespace system_key

namespace system_tool {
inline constexpr const char* trash = "trash";
inline constexpr const char* downloads = "downloads";
inline constexpr const char* storage = "storage";
}  // namespace system_tool

}  // namespace protocol
