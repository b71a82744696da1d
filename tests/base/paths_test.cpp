// Path texts: clean paths, normalisation and whole-component containment.
#include <gtest/gtest.h>

#include "base/Paths.h"

namespace {

using namespace std::string_view_literals;

// Containment is decided on the text alone, so paths that are not clean are refused instead of
// being resolved.
TEST(Paths, ContainmentComparesWholeComponents)
{
    EXPECT_TRUE(bn::isStrictlyInside("/h/proj/build", "/h/proj"));
    EXPECT_TRUE(bn::isStrictlyInside("/h/proj/a/b", "/h/proj"));
    // A plain prefix test would accept this, since "/h/proj" is a prefix of "/h/proj2"; the next
    // character must be a slash.
    EXPECT_FALSE(bn::isStrictlyInside("/h/proj2", "/h/proj"));
    EXPECT_FALSE(bn::isStrictlyInside("/h/proj2/build", "/h/proj"));
    // Strictly inside means that a folder does not contain itself.
    EXPECT_FALSE(bn::isStrictlyInside("/h/proj", "/h/proj"));
    EXPECT_FALSE(bn::isStrictlyInside("/h/proj/../etc", "/h/proj"));
    EXPECT_FALSE(bn::isStrictlyInside("/h/proj/./build", "/h/proj"));
    EXPECT_FALSE(bn::isStrictlyInside("/h/proj//build", "/h/proj"));
    EXPECT_FALSE(bn::isStrictlyInside("h/proj/build", "h/proj"));
    // The root already ends in a slash, so it needs its own treatment: "/h" is inside it although
    // no second slash follows.
    EXPECT_TRUE(bn::isStrictlyInside("/h", "/"));
    EXPECT_FALSE(bn::isStrictlyInside("/", "/"));
    // A NUL would cut the path short in the system calls.
    EXPECT_FALSE(bn::isStrictlyInside("/h/proj/build\0/etc"sv, "/h/proj"));
    EXPECT_EQ(bn::normalizeAbsolutePath("/h/proj\0x"sv), std::nullopt);

    // The doubled slash and the "." vanish, "a" is cancelled by the "..", and the trailing slash
    // is dropped.
    EXPECT_EQ(bn::normalizeAbsolutePath("/h//proj/./a/../build/"), "/h/proj/build");
    // A ".." at the root stays at the root.
    EXPECT_EQ(bn::normalizeAbsolutePath("/../.."), "/");
    EXPECT_EQ(bn::normalizeAbsolutePath("rel/path"), std::nullopt);
}

TEST(Paths, RelativePartAndParentOfCleanPaths)
{
    struct Case {
        std::string_view path, root;
        std::optional<std::string_view> relative;
    };
    // The result has no leading slash. An equal path, a mere text prefix and a path with a
    // trailing slash give no value.
    const Case cases[] = {
        {"/h/proj/build", "/h/proj", "build"},
        {"/h/a/b", "/h", "a/b"},
        {"/h", "/", "h"},
        {"/h/proj", "/h/proj", std::nullopt},
        {"/h/proj2", "/h/proj", std::nullopt},
        {"/h/proj/", "/h", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bn::relativeInside(c.path, c.root), c.relative) << c.path << " in " << c.root;

    using Split = std::pair<std::string, std::string>;
    // The parent of a top-level name is "/" and not an empty text; a bare name gets "." as its
    // parent.
    EXPECT_EQ(bn::splitParent("/a/b/c"), (Split{"/a/b", "c"}));
    EXPECT_EQ(bn::splitParent("/c"), (Split{"/", "c"}));
    EXPECT_EQ(bn::splitParent("c"), (Split{".", "c"}));
    // Joining to the root must not produce "//a/b".
    EXPECT_EQ(bn::joinPath("/", "a/b"), "/a/b");
    EXPECT_EQ(bn::joinPath("/h", "a"), "/h/a");
}

}  // namespace
