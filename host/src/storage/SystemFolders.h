#pragma once
// The folders of the operating system that no grant may cover and no removal
// may reach: exactly "/", /home, /media, /mnt and /run/media, and everything in
// /etc, /proc, /sys, /run, /boot, /lib*, /usr, /var/lib, /var/log, /var/cache
// and /snap.
#include <string_view>

namespace bnhost {

// For a clean absolute path (anything else answers true: refused).
bool isSystemFolder(std::string_view path);

}  // namespace bnhost
