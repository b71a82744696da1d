#pragma once
// The channels between the app library and the host.
namespace protocol {

// Every channel name starts with this.
inline constexpr const char* kChannelPrefix = "app.brightnook/";

inline constexpr const char* kDesktopChannel = "app.brightnook/desktop";    // method channel
inline constexpr const char* kMediaChannel = "app.brightnook/media";        // method channel
inline constexpr const char* kSystemChannel = "app.brightnook/system";      // method channel
inline constexpr const char* kContactsChannel = "app.brightnook/contacts";  // method channel, served by a phone host
inline constexpr const char* kScanProgressChannel = "app.brightnook/scan_progress";  // event channel

}  // namespace protocol
