// The home, configuration and data folders from the environment and the
// user database.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "base/FolderNames.h"
#include "base/UserFolders.h"
#include "tests/base/base_fixture.h"

namespace {

// Sets or unsets environment variables for one test, restoring them after.
class EnvScope {
public:
    ~EnvScope()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    void set(const char* name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class UserFoldersTest : public base_test::TempFolder {
protected:
    static std::string accountHome()
    {
        const passwd* entry = ::getpwuid(::getuid());
        return entry && entry->pw_dir ? entry->pw_dir : "/";
    }
};

TEST_F(UserFoldersTest, HomeIsAnExistingAbsoluteHomeVariableElseTheAccount)
{
    const std::string account = accountHome();
    const struct {
        std::optional<std::string> home;
        std::string expected;
    } cases[] = {
        {root, root},  {root + "//", root},     {root + "/missing", account}, {"relative/home", account},
        {"", account}, {std::nullopt, account},
    };
    for (const auto& c : cases) {
        EnvScope env;
        env.set("HOME", c.home);
        EXPECT_EQ(bn::fs::homeFolder(), c.expected) << c.home.value_or("(unset)");
    }
}

TEST_F(UserFoldersTest, XdgFoldersWhenAbsoluteElseBelowTheHome)
{
    const struct {
        const char* variable;
        std::string (*folder)();
        const char* fallback;
    } kinds[] = {
        {"XDG_CONFIG_HOME", &bn::fs::configHome, "/.config"},
        {"XDG_DATA_HOME", &bn::fs::dataHome, "/.local/share"},
    };
    for (const auto& kind : kinds) {
        const struct {
            std::optional<std::string> value;
            std::string expected;
        } cases[] = {
            {"/somewhere/else/", "/somewhere/else"},
            {"relative/xdg", root + kind.fallback},
            {"", root + kind.fallback},
            {std::nullopt, root + kind.fallback},
        };
        for (const auto& c : cases) {
            EnvScope env;
            env.set("HOME", root);
            env.set(kind.variable, c.value);
            EXPECT_EQ(kind.folder(), c.expected) << kind.variable << "=" << c.value.value_or("(unset)");
        }
    }
}

TEST(UserDirs, LinesAsXdgUserDirsWritesThem)
{
    const std::string text =
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "  XDG_DOWNLOAD_DIR = \"$HOME/T\xC3\xA9l\xC3\xA9"
        "chargements/\"  # trailing comment\n"
        "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
        "XDG_PUBLICSHARE_DIR=\"/srv/public\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\\\ \\$x\"\n"
        "XDG_MUSIC_DIR=\"$HOME/../elsewhere\"\n"
        "XDG_PICTURES_DIR=\"$HOME/first\"\n"
        "XDG_PICTURES_DIR=\"$HOME/second\"\n"
        "XDG_VIDEOS_DIR=$HOME/unquoted\n"
        "XDG_A_DIR=\"relative/path\"\n"
        "XDG_B_DIR=\"$HOMEWORK/x\"\n"
        "XDG_C_DIR=\"$HOME/unclosed\n"
        "XDG_D_DIR=\"$HOME/x\" junk\n"
        "=\"$HOME/nokey\"\n";
    const std::map<std::string, std::string> expected = {
        {"XDG_DESKTOP_DIR", "/home/ada/Schreibtisch"},
        {"XDG_DOWNLOAD_DIR",
         "/home/ada/T\xC3\xA9l\xC3\xA9"
         "chargements"},
        {"XDG_TEMPLATES_DIR", "/home/ada"},
        {"XDG_PUBLICSHARE_DIR", "/srv/public"},
        {"XDG_DOCUMENTS_DIR", "/home/ada/My \"Docs\" \\ $x"},
        {"XDG_MUSIC_DIR", "/home/elsewhere"},
        {"XDG_PICTURES_DIR", "/home/ada/second"},
    };
    EXPECT_EQ(bn::fs::parseUserDirs(text, "/home/ada"), expected);
}

TEST_F(UserFoldersTest, SetFoldersDefaultsAndFoldersThatAreNotInTheHome)
{
    const std::string home = root + "/home";
    const std::string config = root + "/config";
    using bn::fs::UserFolder;

    // No file: the English names.
    const bn::fs::UserFolders defaults = bn::fs::UserFolders::read(home, config);
    EXPECT_EQ(defaults[UserFolder::videos], home + "/Videos");
    EXPECT_EQ(defaults.distinct(),
              (std::vector<std::string>{home + "/Desktop", home + "/Documents", home + "/Downloads", home + "/Pictures",
                                        home + "/Videos", home + "/Music"}));

    write(config + "/user-dirs.dirs",
          "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n"
          "XDG_PICTURES_DIR=\"" + home + "/Bilder\"\n"
          "XDG_DESKTOP_DIR=\"$HOME\"\n"
          "XDG_MUSIC_DIR=\"" + root + "/music\"\n"
          "XDG_DOCUMENTS_DIR=\"$HOME/Filme\"\n");
    const bn::fs::UserFolders set = bn::fs::UserFolders::read(home, config);
    EXPECT_EQ(set[UserFolder::videos], home + "/Filme");
    EXPECT_EQ(set[UserFolder::pictures], home + "/Bilder");
    EXPECT_EQ(set[UserFolder::download], home + "/Downloads");
    EXPECT_EQ(set[UserFolder::desktop], std::nullopt);  // the home itself
    EXPECT_EQ(set[UserFolder::music], std::nullopt);    // outside the home
    EXPECT_EQ(set.distinct(), (std::vector<std::string>{home + "/Filme", home + "/Downloads", home + "/Bilder"}));

    // Read from the configuration folder of the environment by default.
    EnvScope env;
    env.set("XDG_CONFIG_HOME", config);
    EXPECT_EQ(bn::fs::UserFolders::read(home)[UserFolder::videos], home + "/Filme");
}

TEST_F(UserFoldersTest, FoldersNamedIgnoringAsciiCase)
{
    for (const char* name : {"projects", "Projects", "PROJECTS", "Projectsx", "projécts"})
        std::filesystem::create_directories(root + "/" + name);
    write(root + "/pRojects", "a file");
    std::filesystem::create_symlink(root + "/projects", root + "/ProjectS");
    EXPECT_EQ(bn::fs::foldersNamedIgnoringCase(root, "Projects"),
              (std::vector<std::string>{root + "/PROJECTS", root + "/Projects", root + "/projects"}));
    EXPECT_TRUE(bn::fs::foldersNamedIgnoringCase(root + "/missing", "Projects").empty());
    EXPECT_TRUE(bn::fs::equalsIgnoringAsciiCase("Code", "cODE"));
    EXPECT_FALSE(bn::fs::equalsIgnoringAsciiCase("\xC3\xA9", "\xC3\x89"));  // é and É: not ASCII
}

}  // namespace
