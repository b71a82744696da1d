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
    // file manager answers on the bus, called as `folderOpener open URI`;
    // `revealer`: the one that opens an item's folder instead, called as
    // `revealer URI` (both answer by their exit status).
    explicit FreedesktopOpener(QString folderOpener = QStringLiteral("gio"),
                               QString revealer = QStringLiteral("xdg-open"))
        : folderOpener_(std::move(folderOpener)),
          revealer_(std::move(revealer))
    {}

    void open(const SystemTarget& target, Done done) override;
    void reveal(const std::string& path, Done done) override;

private:
    QString folderOpener_;
    QString revealer_;
};

}  // namespace bnhost
