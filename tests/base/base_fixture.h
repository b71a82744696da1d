/*
 * Gives each test its own temporary folder, deleted together with the fixture object, and short
 * helpers that write, read and check files in it.
 */
#pragma once
// A temporary folder (its real path, links resolved) for the base tests.
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace base_test {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = std::filesystem::canonical(dir.path().toStdString()).string();
    }

    static void write(const std::string& path, const std::string& text = "x") { bntest::writeFile(path, text); }
    static std::string read(const std::string& path) { return bntest::readFile(path); }

    static mode_t modeOf(const std::string& path)
    {
        struct stat st {};
        // lstat looks at a link itself, and the mask drops the file type but keeps the permission,
        // set-id and sticky bits. A path that cannot be examined gives 0.
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    QTemporaryDir dir;
    std::string root;
};

}  // namespace base_test
