#pragma once
// The error codes of the host's error replies. The message beside a code is
// English text for the user; the app decides by the code alone.
namespace protocol::error_code {

inline constexpr const char* busy = "busy";                    // another desktop operation is running
inline constexpr const char* access = "access";                // the system refused (permissions)
inline constexpr const char* unavailable = "unavailable";      // contents or access changed; anything else
inline constexpr const char* changed = "changed";              // the item changed since the scan
inline constexpr const char* cancelled = "cancelled";          // the operation was stopped
inline constexpr const char* unsupported = "unsupported";      // the item cannot be handled safely
inline constexpr const char* conflict = "conflict";            // something already exists at the place
inline constexpr const char* wrongLocation = "wrongLocation";  // the picked folder breaks the kind's rule
inline constexpr const char* denied = "denied";                // the grant could not be saved
inline constexpr const char* gone = "gone";                    // the item to put back is no longer in the Trash

}  // namespace protocol::error_code
