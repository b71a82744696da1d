#pragma once
// The methods of the contacts channel, their argument keys and the keys of
// the "scan" reply. Only a phone host serves this channel; a desktop host
// answers every call as not implemented.
namespace protocol {

namespace contacts_method {
inline constexpr const char* access = "access";  // -> access text
inline constexpr const char* scan = "scan";      // {request} -> {access, items: [ContactItem]}
inline constexpr const char* open = "open";      // {id} -> null, once the host has shown the contact
}  // namespace contacts_method

namespace contacts_key {
inline constexpr const char* request = "request";  // scan: true only after the app's own consent dialog
inline constexpr const char* id = "id";            // open
inline constexpr const char* access = "access";    // scan reply
inline constexpr const char* items = "items";      // scan reply
}  // namespace contacts_key

// The access texts the app itself knows; a host may send others.
namespace contacts_access {
inline constexpr const char* notDetermined = "notDetermined";  // the app's own: before the first answer
inline constexpr const char* full = "full";
inline constexpr const char* limited = "limited";
inline constexpr const char* denied = "denied";
inline constexpr const char* unsupported = "unsupported";
}  // namespace contacts_access

}  // namespace protocol
