// Generated folders, the folder item map, the folder scan document and the
// path containment rules they rely on.
#include <gtest/gtest.h>
#include <QDateTime>

#include "app/features/build_caches/domain/FolderScanDocument.h"
#include "app/features/build_caches/domain/GeneratedFolder.h"
#include "app/features/desktop_shared/domain/FolderGrant.h"

using bn::ErrorKind;
using bn::GeneratedFolder;
using engine::Map;
using engine::Value;

namespace {

// The smallest item the tests treat as complete and valid: path lies below root, and the optional
// identity keys are left out. Tests derive their variants from it one key at a time, and some rely
// on the order of its eight entries.
Map validItem()
{
    return Map{
        {"root", "/h"}, {"path", "/h/proj/build"}, {"project", "/h/proj"}, {"kind", "Flutter build"}, {"bytes", 10},
        {"files", 2},   {"stamp", "1:2:10:5"},     {"complete", true}};
}

// Works on its own copy of the map. An existing key keeps its position, so a changed value does
// not also change the key order; a new key goes to the end. Every key must be text, because
// asString is dereferenced unchecked.
Map withKey(Map map, const std::string& key, Value value)
{
    for (auto& [k, v] : map)
        if (*k.asString() == key) {
            v = std::move(value);
            return map;
        }
    map.emplace_back(key, std::move(value));
    return map;
}

// Removes the key with its value, unlike setting it to null; a key that is not there leaves the
// map as it was.
Map withoutKey(Map map, const std::string& key)
{
    std::erase_if(map, [&](const auto& kv) { return *kv.first.asString() == key; });
    return map;
}

TEST(FolderItem, RoundTripsAndKeepsKeyOrder)
{
    auto read = GeneratedFolder::fromJson(validItem());
    ASSERT_TRUE(read) << read.error().message.toStdString();
    EXPECT_EQ(read->toJson(), Value(validItem()));

    // The removal map is a smaller form than the saved one: without an identity it carries just
    // four keys, compared as a list because their order counts as well.
    const Value removal = read->toRemovalMap();
    ASSERT_TRUE(removal.isMap());
    std::vector<std::string> keys;
    for (const auto& [k, v] : *removal.asMap())
        keys.push_back(*k.asString());
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "project", "kind", "root"}));
}

TEST(FolderItem, SavedIdentityRoundTripsAndAMistypedOneIsRefused)
{
    // The four identity keys follow the eight basic ones, so device is entry 8 and inode entry 9.
    // With them present, the removal map carries the identity too.
    Map withIdentity = validItem();
    withIdentity.insert(withIdentity.end(),
                        {{"device", 2049}, {"inode", 77}, {"birthSeconds", 1700000000}, {"birthNanoseconds", 5}});
    auto read = GeneratedFolder::fromJson(Value(withIdentity));
    ASSERT_TRUE(read) << read.error().message.toStdString();
    ASSERT_TRUE(read->identity);
    EXPECT_EQ(read->identity->inode, 77u);
    EXPECT_EQ(read->toJson(), Value(withIdentity));
    EXPECT_EQ(read->toRemovalMap().find("birthNanoseconds")->asInt(), 5);

    // Entry 9 is the inode. Although the identity may be absent, a text in place of its number
    // refuses the whole folder; it is not read as a folder without identity.
    withIdentity[9].second = Value("77");
    const auto refused = GeneratedFolder::fromJson(Value(withIdentity));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Type);
}

TEST(FolderItem, ValidationTable)
{
    struct Case {
        const char* name;
        Map map;
        std::optional<ErrorKind> error;  // nullopt: accepted
    };
    // Type means a value is missing or of the wrong type, Format that the types fit but the
    // content is not allowed. Containment goes by whole path components: "/h/proj2/build" and
    // "/h/proj/../other" both begin with the text "/h/proj" yet are refused. The relative case
    // keeps its path below its root, so being relative is all that is wrong with it. The root "/"
    // must work although it ends in the slash refused for "/h/".
    const Case cases[] = {
        {"valid", validItem(), std::nullopt},
        {"path equals root", withKey(validItem(), "path", "/h"), ErrorKind::Format},
        {"relative root", withKey(withKey(validItem(), "root", "h"), "path", "h/proj/build"), ErrorKind::Format},
        {"negative bytes", withKey(validItem(), "bytes", -1), ErrorKind::Format},
        {"negative files", withKey(validItem(), "files", -3), ErrorKind::Format},
        {"unknown kind", withKey(validItem(), "kind", "Node modules"), ErrorKind::Format},
        {"kind in another case", withKey(validItem(), "kind", "Flutter Build"), ErrorKind::Format},
        {"sibling with a common prefix", withKey(withKey(validItem(), "root", "/h/proj"), "path", "/h/proj2/build"),
         ErrorKind::Format},
        {"escape with ..", withKey(withKey(validItem(), "root", "/h/proj"), "path", "/h/proj/../other"),
         ErrorKind::Format},
        {"root with trailing slash", withKey(validItem(), "root", "/h/"), ErrorKind::Format},
        {"path outside root", withKey(validItem(), "path", "/etc/build"), ErrorKind::Format},
        {"root is / ", withKey(validItem(), "root", "/"), std::nullopt},
        {"bytes as text", withKey(validItem(), "bytes", "10"), ErrorKind::Type},
        {"bytes as double", withKey(validItem(), "bytes", 10.0), ErrorKind::Type},
        {"missing stamp", withoutKey(validItem(), "stamp"), ErrorKind::Type},
        {"project not text", withKey(validItem(), "project", Value()), ErrorKind::Type},
        {"missing complete", withoutKey(validItem(), "complete"), std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = GeneratedFolder::fromJson(c.map);
        if (!c.error) {
            // The streamed text is evaluated only when the check fails, so error() is not called
            // on a successful read.
            EXPECT_TRUE(read) << c.name << ": " << read.error().message.toStdString();
        } else {
            ASSERT_FALSE(read) << c.name;
            EXPECT_EQ(read.error().kind, *c.error) << c.name;
            if (*c.error == ErrorKind::Format) {
                EXPECT_EQ(read.error().message, "Invalid saved folder") << c.name;
            }
        }
    }
    // A value that is not a map at all is refused as well.
    EXPECT_FALSE(GeneratedFolder::fromJson(Value(engine::List{})));
}

TEST(FolderItem, CompleteOnlyForTheBooleanTrue)
{
    // Only a real boolean true counts. Text, numbers and null make the folder incomplete without
    // an error, whereas a mistyped byte count refuses the item.
    const std::pair<Value, bool> cases[] = {
        {Value(true), true}, {Value(false), false}, {Value("true"), false}, {Value(1), false}, {Value(), false}};
    for (const auto& [value, expected] : cases) {
        auto read = GeneratedFolder::fromJson(withKey(validItem(), "complete", value));
        ASSERT_TRUE(read) << engine::debugString(value);
        EXPECT_EQ(read->complete, expected) << engine::debugString(value);
    }
}

TEST(FolderItem, CategoryFollowsTheLabel)
{
    // The category cannot be taken from the label's first word: the Dart caches belong to Flutter.
    const std::pair<const char*, const char*> cases[] = {
        {"Flutter build", "Flutter"},      {"Dart cache", "Flutter"},       {"Dart pub cache", "Flutter"},
        {"Gradle cache", "Gradle"},        {"Gradle build", "Gradle"},      {"Gradle project cache", "Gradle"},
        {"Gradle shared cache", "Gradle"}, {"Gradle downloads", "Gradle"},  {"Xcode build", "Xcode"},
        {"Xcode DerivedData", "Xcode"},    {"Xcode shared cache", "Xcode"},
    };
    for (const auto& [kind, category] : cases) {
        auto read = GeneratedFolder::fromJson(withKey(validItem(), "kind", kind));
        ASSERT_TRUE(read) << kind;
        // EXPECT_STREQ compares the characters; comparing the two pointers would say nothing about
        // the text.
        EXPECT_STREQ(bn::folderCategoryLabel(read->category()), category) << kind;
    }
}

TEST(FolderScanDocument, WritesVersionTimeAndFolders)
{
    auto folder = GeneratedFolder::fromJson(validItem());
    ASSERT_TRUE(folder);
    // The odd 123 milliseconds show that the time is stored in milliseconds and survives the round
    // trip without being cut to seconds.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    // The same folder is passed twice, and both entries must be written and read back: duplicates
    // are not merged.
    const Value doc = bn::folderScanDocument({folder.value(), folder.value()}, at);
    const Value expected = Map{{"version", 1},
                               {"scannedAt", engine::Value::integer(1700000000123)},
                               {"folders", engine::List{Value(validItem()), Value(validItem())}}};
    EXPECT_EQ(doc, expected);

    auto stored = bn::readStoredFolderScan(&doc);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->folders.size(), 2u);
    ASSERT_TRUE(stored->scannedAt);
    EXPECT_EQ(stored->scannedAt->toMSecsSinceEpoch(), 1700000000123);
}

TEST(FolderScanDocument, ReadingFailsAsAWhole)
{
    // Absent or null: nothing stored.
    auto none = bn::readStoredFolderScan(nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->folders.empty());
    EXPECT_FALSE(none->scannedAt);
    // A default Value is null and reads like a missing document: success, with nothing stored.
    const Value null;
    EXPECT_TRUE(bn::readStoredFolderScan(&null));

    // The first folder is valid and the second is not. The result is an error and not a list of
    // one, so a partly readable scan is never shown as the full one.
    const Value oneBad = Map{{"version", 1},
                             {"scannedAt", 5},
                             {"folders", engine::List{Value(validItem()), Value(withKey(validItem(), "bytes", -1))}}};
    auto bad = bn::readStoredFolderScan(&oneBad);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "Invalid saved folder");

    const Value notMaps = Map{{"scannedAt", 5}, {"folders", engine::List{Value("x")}}};
    EXPECT_EQ(bn::readStoredFolderScan(&notMaps).error().kind, ErrorKind::Type);
    // The time may be missing only when there is no document. Once one exists, scannedAt is
    // required even if the folder list is empty, and the text "5" is not converted to a number.
    const Value noTime = Map{{"folders", engine::List{}}};
    EXPECT_EQ(bn::readStoredFolderScan(&noTime).error().kind, ErrorKind::Type);
    const Value textTime = Map{{"folders", engine::List{}}, {"scannedAt", "5"}};
    EXPECT_EQ(bn::readStoredFolderScan(&textTime).error().kind, ErrorKind::Type);
}

TEST(FolderGrant, ReadsTextsAndAvailability)
{
    auto location =
        bn::FolderGrant::fromMap(Map{{"id", "a1"}, {"path", "/home/u"}, {"kind", "developer"}, {"available", true}});
    ASSERT_TRUE(location);
    EXPECT_EQ(location->id, "a1");
    EXPECT_EQ(location->path, "/home/u");
    EXPECT_EQ(location->kind, "developer");
    EXPECT_TRUE(location->available);

    // The number 1 is not taken as true: the grant is still read, but as unavailable.
    auto notBool = bn::FolderGrant::fromMap(Map{{"id", "a1"}, {"path", "/p"}, {"kind", "projects"}, {"available", 1}});
    ASSERT_TRUE(notBool);
    EXPECT_FALSE(notBool->available);

    // The id is stricter than the availability flag: a number there refuses the whole grant.
    auto badId = bn::FolderGrant::fromMap(Map{{"id", 7}, {"path", "/p"}, {"kind", "projects"}});
    ASSERT_FALSE(badId);
    EXPECT_EQ(badId.error().kind, ErrorKind::Type);
}

}  // namespace
