// The one table of system folders that grants, build-cache removals and the
// library all refuse, with the user's removable volumes let through.
#include <gtest/gtest.h>

#include "host/src/storage/SystemFolders.h"

namespace {

// The user name is fixed to "ada", so rows of one shape differ only by folder name:
// /run/media/ada/USB passes, /run/media/bob/USB does not. The "adam" row shows that a name must
// match as a whole folder, not as a prefix, and /binaries and /devices show the same for /bin and
// /dev.
TEST(SystemFolders, RefusedAndAllowedPaths)
{
    const struct {
        const char* path;
        bool refused;
    } cases[] = {
        // Exactly these.
        {"/", true},
        {"/home", true},
        {"/mnt", true},
        {"/media", true},
        {"/media/ada", true},
        {"/run/media", true},
        {"/run/media/ada", true},
        {"/Volumes", true},
        {"/private/var", true},
        // Everything under these.
        {"/etc/ssh", true},
        {"/proc/1", true},
        {"/sys/class", true},
        {"/run/user/1000", true},
        {"/run/media/bob/USB", true},
        {"/run/media/adam/USB", true},
        {"/boot/efi", true},
        {"/lib64/x", true},
        {"/libexec", true},
        {"/usr/local/share", true},
        {"/bin", true},
        {"/sbin/init", true},
        {"/dev/shm", true},
        {"/var/lib/apt", true},
        {"/var/log/syslog", true},
        {"/var/cache/x", true},
        {"/snap/core", true},
        {"/System/Library", true},
        {"/private/etc/hosts", true},
        // Not clean: refused.
        {"/media/ada/USB/", true},
        {"relative", true},
        // The user's volumes and ordinary places.
        {"/media/ada/USB", false},
        {"/media/ada/USB/photos", false},
        {"/run/media/ada/USB", false},
        {"/run/media/ada/USB/photos", false},
        {"/media/usb0", false},
        {"/mnt/data", false},
        {"/home/ada", false},
        {"/var/tmp/x", false},
        {"/srv/share", false},
        {"/binaries", false},
        {"/devices", false},
    };
    // The loop goes on after a mismatch, so the streamed path is what tells the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(bnhost::isSystemFolder(c.path, "ada"), c.refused) << c.path;
}

// Path and user name agree here, as in the allowed rows above, yet the answer must be a refusal.
// For example, ".." gives /run/media/../USB, which resolves to /run/USB.
TEST(SystemFolders, UserNamesThatCouldReachFurtherAreNoException)
{
    for (const char* user : {"", ".", "..", "a/b"})
        EXPECT_TRUE(bnhost::isSystemFolder(std::string("/run/media/") + user + "/USB", user)) << user;
}

}  // namespace
