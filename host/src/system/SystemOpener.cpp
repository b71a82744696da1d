/*
 * Maps a tool name to something that can be opened, a folder URI or an installed program, and
 * provides an opener that records requests instead of acting on them. Program lookup is passed in,
 * so the mapping can be run without searching PATH.
 */
#include "host/src/system/SystemOpener.h"

#include <QStandardPaths>
#include <QString>

#include "base/UserFolders.h"
#include "host/src/storage/HostPaths.h"
#include "protocol/SystemMethods.h"

namespace bnhost {

ProgramFinder defaultProgramFinder()
{
    // findExecutable gives an empty string when nothing is found, which systemTargetFor reads as
    // not installed.
    return [](const std::string& name) {
        return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
    };
}

std::optional<SystemTarget> systemTargetFor(const std::string& tool, const std::string& home,
                                            const ProgramFinder& findProgram)
{
    if (tool == protocol::system_tool::trash)
        return SystemTarget{tool, SystemTarget::Kind::folder, "trash:///"};
    // Without a known download folder the home folder itself is opened.
    if (tool == protocol::system_tool::downloads)
        return SystemTarget{tool, SystemTarget::Kind::folder,
                            fileUri(bn::fs::UserFolders::read(home)[bn::fs::UserFolder::download].value_or(home))};
    // An empty finder is skipped, since calling it would throw. The list is in order of
    // preference: with filelight and gnome-disks installed, filelight is taken.
    if (tool == protocol::system_tool::storage && findProgram) {
        for (const char* name : {"baobab", "filelight", "gnome-disks"}) {
            const std::string program = findProgram(name);
            if (!program.empty())
                return SystemTarget{tool, SystemTarget::Kind::application, program};
        }
    }
    return std::nullopt;
}

void RecordingSystemOpener::open(const SystemTarget& target, Done done)
{
    Request request{"open", target, {}};
    // Recorded before `done` runs, so the callback already finds the request in the list.
    requests.push_back(request);
    if (onRequest)
        onRequest(request);
    done(answer);
}

void RecordingSystemOpener::reveal(const std::string& path, Done done)
{
    Request request{"reveal", {}, path};
    requests.push_back(request);
    if (onRequest)
        onRequest(request);
    done(answer);
}

}  // namespace bnhost
