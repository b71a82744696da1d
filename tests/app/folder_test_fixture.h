#pragma once
// A temporary folder tree for the folder scanner tests.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/Paths.h"

namespace bntest {

class FolderTree {
public:
    FolderTree()
    {
        char* resolved = ::realpath(dir_.path().toLocal8Bit().constData(), nullptr);
        root_ = resolved ? resolved : "";
        std::free(resolved);
    }

    // Removes the tree itself: names need not be UTF-8, which QTemporaryDir
    // cannot remove.
    ~FolderTree()
    {
        if (!root_.empty())
            ::nftw(
                root_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 32,
                FTW_DEPTH | FTW_PHYS);
    }

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return relative.empty() ? root_ : root_ + "/" + relative; }

    // Creates the folder and its parents.
    std::string folder(const std::string& relative) const
    {
        std::string current = root_;
        std::size_t start = 0;
        while (start < relative.size()) {
            std::size_t end = relative.find('/', start);
            if (end == std::string::npos)
                end = relative.size();
            current += "/" + relative.substr(start, end - start);
            ::mkdir(current.c_str(), 0755);
            start = end + 1;
        }
        return current;
    }

    // Writes a file (parents created).
    std::string file(const std::string& relative, const std::string& content = "x") const
    {
        const auto slash = relative.rfind('/');
        if (slash != std::string::npos)
            folder(relative.substr(0, slash));
        const std::string p = path(relative);
        std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
        return p;
    }

    std::string symlink(const std::string& relative, const std::string& target) const
    {
        const auto slash = relative.rfind('/');
        if (slash != std::string::npos)
            folder(relative.substr(0, slash));
        const std::string p = path(relative);
        EXPECT_EQ(::symlink(target.c_str(), p.c_str()), 0) << p;
        return p;
    }

    // A Flutter project at `relative` (pubspec with the flutter sdk).
    std::string flutterProject(const std::string& relative) const
    {
        file(relative + "/pubspec.yaml", "name: app\ndependencies:\n  flutter:\n    sdk: flutter\n");
        return path(relative);
    }

private:
    QTemporaryDir dir_;
    std::string root_;
};

// Runs `check` where file permissions apply: in-process for a normal user, or
// as "nobody" in a child process when the tests run as root. The tree must be
// readable by others. Returns what `check` answered.
inline bool runWithPermissions(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bntest
