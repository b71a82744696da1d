/*
 * Gives each folder test its own home on disk and puts the process back as it was afterwards.
 * SetUp creates the folders, redirects the environment and fills the fake grants; the helpers that
 * mount or lock something note the path, and TearDown undoes those before it deletes the tree. A
 * derived fixture that overrides SetUp must call this one first.
 */
#pragma once
// A temporary home folder with XDG_DATA_HOME and XDG_CONFIG_HOME inside it
// (so the home's user-dirs.dirs is the one read), fake grants and small file
// helpers for the folder tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/src/grants/GrantView.h"
#include "tests/support/TestFiles.h"

namespace folders_test {

class FakeGrants : public bnhost::GrantView {
public:
    std::string homePath;
    std::vector<bnhost::ActiveGrant> grants;

    std::string home() const override { return homePath; }
    std::vector<bnhost::ActiveGrant> activeGrants() const override { return grants; }
    // Matches the whole path only: with a grant on /a, asking for /a/b gives nullopt. If a path
    // was granted twice, the first entry wins.
    std::optional<std::string> kindFor(const std::string& path) const override
    {
        for (const auto& g : grants)
            if (g.path == path)
                return g.kind;
        return std::nullopt;
    }
    void grant(const std::string& path, const std::string& kind = "projects")
    {
        grants.push_back({std::to_string(grants.size() + 1), kind, path});
    }
    void forget(const std::string& path)
    {
        // Drops every entry with this path, also repeated ones; an unknown path changes nothing.
        std::erase_if(grants, [&](const bnhost::ActiveGrant& g) { return g.path == path; });
    }
};

class TempHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/bn-folders-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // /tmp may itself be a link on some systems. Tests expect paths that run through links to
        // be refused, so the base must be resolved first.
        base = std::filesystem::canonical(pattern).string();
        home = base + "/home";
        data = home + "/.local/share";
        config = home + "/.config";
        std::filesystem::create_directories(data);
        // The value is copied before setenv below, which may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            savedXdg = old;
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            savedConfig = old;
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        grants.homePath = home;
        grants.grant(home, "developer");
    }

    void TearDown() override
    {
        // An empty optional means the variable was not set before, so it is unset again and not
        // left as an empty string.
        if (savedXdg)
            ::setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        if (savedConfig)
            ::setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // Newest first, so a mount inside another goes before its parent. This must come before
        // remove_all, which would otherwise walk into the mounts and fail on the mount points.
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
            std::system(("umount -l '" + *it + "' 2>/dev/null").c_str());
        // An immutable file cannot be deleted even by root, so the flag has to go before the tree
        // does.
        for (const std::string& p : immutable)
            std::system(("chattr -i '" + p + "' 2>/dev/null").c_str());
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }

    static void mkdirs(const std::string& path) { std::filesystem::create_directories(path); }

    static void write(const std::string& path, const std::string& text = "x") { bntest::writeFile(path, text); }
    static std::string read(const std::string& path) { return bntest::readFile(path); }

    static bool exists(const std::string& path)
    {
        // lstat looks at the name itself, so a link counts as existing even when its target is
        // gone.
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }

    static void link(const std::string& target, const std::string& at)
    {
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    }

    // chattr +i; false when the file system or the user cannot do it.
    bool makeImmutable(const std::string& path)
    {
        if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0)
            return false;
        // Noted only after chattr worked, so TearDown has nothing to undo for a failed attempt.
        immutable.push_back(path);
        return true;
    }

    // A small tmpfs at `path`; false when mounting is not allowed here.
    bool mountTmpfs(const std::string& path)
    {
        mkdirs(path);
        // The 4 MiB limit lets a test fill the file system with little data. Whatever the folder
        // held before is hidden while the mount lasts.
        if (std::system(("mount -t tmpfs -o size=4m bnfolders '" + path + "' 2>/dev/null").c_str()) != 0)
            return false;
        mounts.push_back(path);
        return true;
    }

    // A ramfs at `path`, a file system that keeps no birth times; false when
    // mounting is not allowed here.
    bool mountRamfs(const std::string& path)
    {
        mkdirs(path);
        if (std::system(("mount -t ramfs bnfolders '" + path + "' 2>/dev/null").c_str()) != 0)
            return false;
        mounts.push_back(path);
        return true;
    }

    std::string base;
    std::string home;
    std::string data;
    std::string config;
    FakeGrants grants;
    std::optional<std::string> savedXdg;
    std::optional<std::string> savedConfig;
    // Kept in the order of mounting, which TearDown relies on when it goes backwards.
    std::vector<std::string> mounts;
    std::vector<std::string> immutable;
};

}  // namespace folders_test
