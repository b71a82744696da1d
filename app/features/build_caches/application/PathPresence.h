#pragma once
// Which of a list of paths no longer exist (nothing there, links not
// followed). A failing check counts as present. `done` runs once on the UI thread.
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace bn {

class PathPresence {
public:
    virtual ~PathPresence() = default;
    virtual void findMissing(std::vector<std::string> paths, std::function<void(std::set<std::string>)> done) = 0;
};

}  // namespace bn
