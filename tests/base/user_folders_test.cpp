// The home, configuration and data folders from the environment and the
// user database.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "base/UserFolders.h"
#include "tests/base/base_fixture.h"

namespace {

// Sets or unsets environment variables for one test, restoring them after.
class EnvScope {
public:
    // Restores in reverse order, so a variable set twice ends with its first saved value. If HOME
    // was A, then set to B and to C, the saved values are A and B; B is put back first, then A.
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
        // The old value is copied before the change, because the text getenv returns may not
        // survive setenv.
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    // One entry for each call of set(), in call order; no value means the variable was not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class UserFoldersTest : public base_test::TempFolder {
protected:
    // Asks the user database directly, so the expected value does not depend on HOME.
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
        // Created anew for each case, so HOME is restored before the next one.
        EnvScope env;
        env.set("HOME", c.home);
        EXPECT_EQ(bn::fs::homeFolder(), c.expected) << c.home.value_or("(unset)");
    }
}

TEST_F(UserFoldersTest, XdgFoldersWhenAbsoluteElseBelowTheHome)
{
    // Both folders follow the same rule, so one loop checks each variable with its function and
    // its default place below the home.
    const struct {
        const char* variable;
        std::string (*folder)();
        const char* fallback;
    } kinds[] = {
        {"XDG_CONFIG_HOME", &bn::fs::configHome, "/.config"},
        {"XDG_DATA_HOME", &bn::fs::dataHome, "/.local/share"},
    };
    for (const auto& kind : kinds) {
        // An absolute value is used with its trailing slash removed; the test does not create that
        // folder, so it need not exist. Empty and relative values count as unset.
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
            // Fixes the home, so the fallback paths can be predicted.
            env.set("HOME", root);
            env.set(kind.variable, c.value);
            EXPECT_EQ(kind.folder(), c.expected) << kind.variable << "=" << c.value.value_or("(unset)");
        }
    }
}

}  // namespace
