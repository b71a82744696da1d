#pragma once
// Opens folders through the file manager's D-Bus interface
// (org.freedesktop.FileManager1), falling back to gio/xdg-open, and starts
// applications directly. Programs get an argument vector, never a shell.
#include "host/src/system/SystemOpener.h"

namespace bnhost {

class DesktopSystemOpener : public SystemOpener {
public:
    void open(const SystemTarget& target, Done done) override;
    bool reveal(const std::string& path) override;
};

}  // namespace bnhost
