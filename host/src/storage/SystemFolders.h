#pragma once
// The one table of the operating system's folders that no grant may cover,
// no build-cache removal may reach and the library never offers:
// - exactly "/", /home, /media, /mnt, /run/media, /media/USER and
//   /run/media/USER, and the macOS places /Users, /Volumes, /private and
//   /private/var;
// - everything in /etc, /proc, /sys, /run, /boot, /lib*, /usr, /bin, /sbin,
//   /dev, /var/lib, /var/log, /var/cache and /snap, and in /System, /Library,
//   /private/etc, /private/var/db and /private/var/root;
// except that a removable volume of the user, /run/media/USER/NAME and what
// is in it, may be used (USER: the account's name).
#include <string>
#include <string_view>

namespace bnhost {

// For a clean absolute path (anything else answers true: refused).
bool isSystemFolder(std::string_view path);
// The same for the account named `user`.
bool isSystemFolder(std::string_view path, std::string_view user);

// The name of the account the host runs as (user database, else $USER;
// "" when neither is known).
const std::string& accountName();

}  // namespace bnhost
