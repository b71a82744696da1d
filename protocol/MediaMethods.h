#pragma once
// The methods of the media channel and the keys of their replies.
namespace protocol {

namespace media_method {
inline constexpr const char* storage = "storage";                // -> {capacity, available, label}
inline constexpr const char* localStatePath = "localStatePath";  // -> absolute path (text)
}  // namespace media_method

namespace storage_key {
inline constexpr const char* capacity = "capacity";
inline constexpr const char* available = "available";
inline constexpr const char* allocatable = "allocatable";  // optional
inline constexpr const char* label = "label";              // optional
}  // namespace storage_key

}  // namespace protocol
