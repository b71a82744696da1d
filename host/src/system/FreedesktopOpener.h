#pragma once
// Opens folders through the file manager's D-Bus interface
// (org.freedesktop.FileManager1), falling back to gio/xdg-open, and starts
// applications directly. Programs get an argument vector, never a shell.
#include <QString>

#include "host/src/system/SystemOpener.h"

namespace bnhost {

class FreedesktopOpener : public SystemOpener {
public:
    // `folderOpener`: the program that opens a folder or the Trash when no
    // file manager answers on the bus, called as `folderOpener open URI`.
    explicit FreedesktopOpener(QString folderOpener = QStringLiteral("gio")) : folderOpener_(std::move(folderOpener)) {}

    void open(const SystemTarget& target, Done done) override;
    bool reveal(const std::string& path) override;

private:
    QString folderOpener_;
};

}  // namespace bnhost
