/*
 * Exercises a store that writes the last folder scan to disk as one JSON document and reads it
 * back, using real files under a temporary home. Saving sorts its input in two ways: a document
 * that is wrong as a whole is refused and the earlier file stays, while a single folder record
 * that fails its checks is dropped and the rest are stored. Loading checks the records again,
 * gives nothing for a damaged file and leaves that file as it was. The store is built on an
 * authorization, which is built on the grants, so the fixture creates them in that order.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "host/src/folders/FolderScanStore.h"
#include "host/src/folders/ScanJson.h"
#include "tests/host/folders_fixture.h"

namespace {

using bnhost::FolderAuthorization;
using bnhost::FolderError;
using bnhost::FolderScanStore;
using engine::Value;

// Appends the pairs as given, so keys keep the written order and a repeated key is not merged
// here.
Value map(std::initializer_list<std::pair<const char*, Value>> entries)
{
    engine::Map m;
    for (const auto& [k, v] : entries)
        m.emplace_back(Value(k), v);
    return Value(std::move(m));
}

class FolderScanStoreTest : public folders_test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // Records for a, b and c need a real project on disk: a record for home + "/missing",
        // which gets none of this, is dropped on save.
        for (const char* p : {"/a", "/b", "/c"}) {
            write(home + p + "/pubspec.yaml");
            mkdirs(home + p + "/build");
        }
        // The authorization must exist before the store is built from it. The members are declared
        // in the same order, so the store is also destroyed first.
        authorization.emplace(grants, "");
        store.emplace(*authorization, data);
        file = data + "/BrightNook/SavedScans/last-scan.json";
    }

    // A record that passes the checks when project is one of the prepared folders and the defaults
    // are used. Tests spoil one property at a time through bytes or root; an empty root means
    // home.
    Value folder(const std::string& project, Value bytes = Value::integer(10), std::string root = "") const
    {
        return map({{"root", Value(root.empty() ? home : root)},
                    {"path", Value(project + "/build")},
                    {"project", Value(project)},
                    {"kind", Value("Flutter build")},
                    {"bytes", bytes},
                    {"files", Value::integer(2)},
                    {"stamp", Value("1:2:10:5")},
                    {"complete", Value(true)}});
    }

    // Version and scan time are taken as Value, not as numbers, so that a test can pass text, a
    // fraction or NaN in their place.
    static Value document(engine::List folders, Value version = Value::integer(1),
                          Value scannedAt = Value::integer(1700000000000))
    {
        return map({{"version", version}, {"scannedAt", scannedAt}, {"folders", Value(std::move(folders))}});
    }

    // Goes through load(), so it lists what survives the checks rather than what the file holds. A
    // load that gives nothing and a scan with no folders both come back as an empty vector.
    std::vector<std::string> storedPaths() const
    {
        std::vector<std::string> paths;
        const std::optional<Value> loaded = store->load();
        if (loaded)
            for (const Value& f : *loaded->find("folders")->asList())
                paths.push_back(*f.find("path")->asString());
        return paths;
    }

    std::optional<FolderAuthorization> authorization;
    std::optional<FolderScanStore> store;
    std::string file;
};

TEST_F(FolderScanStoreTest, SaveKeepsOnlyFoldersItCanVouchFor)
{
    // Must be stored as it stands: zero files, a byte count held as a double, a text where
    // folder() has a bool, and an unknown key whose list contains a null.
    Value withExtra = map({{"root", Value(home)},
                           {"path", Value(home + "/c/build")},
                           {"project", Value(home + "/c")},
                           {"kind", Value("Flutter build")},
                           {"bytes", Value(12.0)},
                           {"files", Value::integer(0)},
                           {"stamp", Value("s")},
                           {"complete", Value("true")},
                           {"extra", Value(engine::List{Value::integer(1), Value()})}});
    Value noStamp = folder(home + "/b");
    grants.grant(home + "/a", "projects");
    // The root here is home + "/gone", while the grant just made is for home + "/a". An existing
    // project folder is not enough if the record names a root like this.
    const Value staleGrant = folder(home + "/a", Value::integer(1), home + "/gone");
    const Value nonUtf8 = map({{"root", Value(home)},
                               {"path", Value(home + "/\xff/build")},
                               {"project", Value(home + "/\xff")},
                               {"kind", Value("Flutter build")},
                               {"bytes", Value::integer(1)},
                               {"files", Value::integer(1)},
                               {"stamp", Value("s")}});
    // noStamp itself is complete; the stamp is taken out of this copy of its map.
    engine::Map stampless = *noStamp.asMap();
    std::erase_if(stampless, [](const auto& e) { return *e.first.asString() == "stamp"; });

    // Eight records go in and three come out: b, the second a, and c. Dropped are the negative
    // size, the missing stamp, the stale root, the folder that is not on disk and the path that is
    // not UTF-8. The good a comes after a bad record for the same path, which must not take it
    // down too.
    Value doc = document({folder(home + "/b"), folder(home + "/a", Value::integer(-1)), Value(std::move(stampless)),
                          staleGrant, folder(home + "/missing"), nonUtf8, folder(home + "/a"), withExtra});
    engine::Map withTopExtra = *doc.asMap();
    // Unknown keys are treated differently by level: inside a kept folder they survive, at the top
    // of the document they do not.
    withTopExtra.emplace_back(Value("note"), Value("dropped"));

    ASSERT_TRUE(bnhost::succeeded(store->save(Value(withTopExtra))));
    const std::optional<Value> loaded = store->load();
    ASSERT_TRUE(loaded);
    const Value expected = document({folder(home + "/b"), folder(home + "/a"), withExtra});
    EXPECT_EQ(*loaded, expected) << engine::debugString(*loaded);
    EXPECT_EQ(read(file).find("note"), std::string::npos);
    EXPECT_EQ(read(file).find('\n'), std::string::npos);
}

TEST_F(FolderScanStoreTest, RefusedDocumentsLeaveTheFileUnchanged)
{
    // A good scan is stored first, so that a refused save which truncated or replaced the file
    // would show up against these bytes.
    ASSERT_TRUE(bnhost::succeeded(store->save(document({folder(home + "/a")}))));
    const std::string before = read(file);

    // The limit is inclusive: 10,000 records pass and 10,001 are refused. The records are
    // identical, and all 10,000 are expected back, so duplicates are not merged.
    engine::List tooMany(10001, folder(home + "/a"));
    engine::List justEnough(10000, folder(home + "/b"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Value withBytes = folder(home + "/a");
    // The folder is otherwise valid and would be kept along with its extra keys, but JSON has no
    // form for raw bytes or for NaN, so the whole document is refused.
    engine::Map m = *withBytes.asMap();
    m.emplace_back(Value("blob"), Value(engine::Bytes{1, 2}));
    Value withNan = folder(home + "/a");
    engine::Map n = *withNan.asMap();
    n.emplace_back(Value("ratio"), Value(nan));

    // Version 1.5 must not pass as 1, even though numberAsInt64 drops fractions. 1e300 is finite
    // but far beyond 64 bits. A number among the folders refuses the document instead of being
    // skipped like a bad record, although the folder before it is good.
    const std::vector<std::pair<const char*, Value>> refused = {
        {"version 2", document({}, Value::integer(2))},
        {"version 1.5", document({}, Value(1.5))},
        {"version as text", document({}, Value("1"))},
        {"scannedAt 0", document({}, Value::integer(1), Value::integer(0))},
        {"scannedAt NaN", document({}, Value::integer(1), Value(nan))},
        {"scannedAt 1e300", document({}, Value::integer(1), Value(1e300))},
        {"folder that is a number", document({folder(home + "/a"), Value::integer(3)})},
        {"folders not a list", map({{"version", Value::integer(1)}, {"scannedAt", Value::integer(5)}})},
        {"10,001 folders", document(tooMany)},
        {"kept folder with bytes", document({Value(m)})},
        {"kept folder with NaN", document({Value(n)})},
        {"not a map", Value("document")},
    };
    for (const auto& [name, doc] : refused) {
        const auto result = store->save(doc);
        // ASSERT and not EXPECT, because the next line dereferences the failure.
        ASSERT_TRUE(bnhost::failureOf(result)) << name;
        EXPECT_EQ(*bnhost::failureOf(result), FolderError::invalidCache()) << name;
        EXPECT_EQ(read(file), before) << name;
    }
    EXPECT_TRUE(bnhost::succeeded(store->save(document(justEnough))));
    EXPECT_EQ(storedPaths().size(), 10000u);
}

TEST_F(FolderScanStoreTest, SaveRemovesTemporaryFilesAKilledWriterLeft)
{
    const std::string index = data + "/BrightNook/SavedScans";
    mkdirs(index);
    // Two name patterns count as leftovers: a hidden one with a hex part in the middle, and the
    // plain file name with ".writing" added.
    write(index + "/.last-scan.json.0a1b2c3d.writing", std::string(1000, 'x'));
    write(index + "/last-scan.json.writing", "half");
    ASSERT_TRUE(bnhost::succeeded(store->save(document({folder(home + "/a")}))));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(index))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted; the capital C comes before the
    // small l.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CACHEDIR.TAG", "last-scan.json"}));
}

TEST_F(FolderScanStoreTest, TheSavedScansFolderIsTaggedAndTakesOverTheOldOne)
{
    const std::string old = data + "/BrightNook/DesktopIndex";
    const std::string saved = data + "/BrightNook/SavedScans";
    const std::string stored = R"({"version":1,"scannedAt":5,"folders":[]})";
    write(old + "/last-scan.json", stored);
    write(old + "/library-scan.json", "{}");

    // Each call runs a fresh load(), and that is what triggers the move and the tag: the store was
    // built in SetUp, before the old folder was written.
    const auto scannedAt = [&] {
        const std::optional<Value> loaded = store->load();
        return loaded ? bnhost::numberAsInt64(*loaded->find("scannedAt")) : std::nullopt;
    };

    // Read once from where an earlier version left it, and moved.
    EXPECT_EQ(scannedAt(), 5);
    EXPECT_EQ(read(saved + "/last-scan.json"), stored);
    EXPECT_EQ(read(saved + "/library-scan.json"), "{}");
    EXPECT_FALSE(exists(old));
    EXPECT_TRUE(read(saved + "/CACHEDIR.TAG").starts_with("Signature: 8a477f597d28d172789f06886806bc55"));

    // A scan saved since wins over an old one that turns up again, which
    // stays where it is; a damaged tag is written again.
    write(old + "/last-scan.json", R"({"version":1,"scannedAt":9,"folders":[]})");
    write(saved + "/CACHEDIR.TAG", "Signature: wrong");
    EXPECT_EQ(scannedAt(), 5);
    EXPECT_TRUE(exists(old + "/last-scan.json"));
    EXPECT_TRUE(read(saved + "/CACHEDIR.TAG").starts_with("Signature: 8a477f597d28d172789f06886806bc55"));
}

TEST_F(FolderScanStoreTest, EmptyFolderListIsStoredAndLoaded)
{
    // The scan time goes in as a double here and must compare equal after the round trip through
    // JSON.
    ASSERT_TRUE(bnhost::succeeded(store->save(document({}, Value::integer(1), Value(1.7e12)))));
    const std::optional<Value> loaded = store->load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, document({}, Value::integer(1), Value(1.7e12)));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file, since it lists paths from the home folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FolderScanStoreTest, LoadChecksAgainAndNeverRewrites)
{
    ASSERT_TRUE(bnhost::succeeded(store->save(document({folder(home + "/a"), folder(home + "/b")}))));
    const std::string before = read(file);
    // The record was valid when saved. Load has to notice that the folder has gone since, and
    // leave it out of the result without touching the file.
    std::filesystem::remove_all(home + "/a/build");
    EXPECT_EQ(storedPaths(), std::vector<std::string>{home + "/b/build"});
    EXPECT_EQ(read(file), before);
}

TEST_F(FolderScanStoreTest, DamagedFilesGiveNoScan)
{
    mkdirs(data + "/BrightNook/SavedScans");
    // The invalid byte sits under a key the store has no use for, and still spoils the file. The
    // 200,000 nested brackets would exhaust the stack of a parser that recurses without a limit.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"not json", "{\"version\": 1, "},
        {"not an object", "[1, 2]"},
        {"version 2", R"({"version":2,"scannedAt":5,"folders":[]})"},
        {"invalid UTF-8", "{\"version\":1,\"scannedAt\":5,\"folders\":[],\"x\":\"\xff\"}"},
        {"deep nesting", std::string(200000, '[') + std::string(200000, ']')},
        {"empty", ""},
    };
    for (const auto& [name, text] : damaged) {
        write(file, text);
        EXPECT_FALSE(store->load()) << name;
        EXPECT_EQ(read(file), text) << name;
    }

    // A link or a FIFO at the file's place is not read.
    std::filesystem::remove(file);
    // The link's target holds a valid scan, so only the link itself can be the reason for getting
    // nothing.
    write(home + "/real.json", R"({"version":1,"scannedAt":5,"folders":[]})");
    link(home + "/real.json", file);
    EXPECT_FALSE(store->load());
    std::filesystem::remove(file);
    // Opening a FIFO for reading normally blocks until a writer appears, so a load without a check
    // for this would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(store->load());
}

TEST_F(FolderScanStoreTest, SizeCapIsExact)
{
    mkdirs(data + "/BrightNook/SavedScans");
    const std::string json = R"({"version":1,"scannedAt":5,"folders":[]})";
    // JSON allows trailing spaces, so the 40 bytes of text can be padded to exactly kMaxBytes and
    // stay valid; one more space then changes nothing but the size.
    std::string text = json + std::string(FolderScanStore::kMaxBytes - json.size(), ' ');
    write(file, text);
    EXPECT_TRUE(store->load());
    text.push_back(' ');
    write(file, text);
    EXPECT_FALSE(store->load());
}

TEST_F(FolderScanStoreTest, PermissionRefusalWhileWriting)
{
    // This first save creates the folder that is made immutable next.
    ASSERT_TRUE(bnhost::succeeded(store->save(document({}))));
    if (!makeImmutable(data + "/BrightNook/SavedScans"))
        GTEST_SKIP() << "chattr is not available";
    const auto result = store->save(document({folder(home + "/a")}));
    ASSERT_TRUE(bnhost::failureOf(result));
    EXPECT_TRUE(bnhost::failureOf(result)->permissionRefusal());
    EXPECT_EQ(storedPaths(), std::vector<std::string>{});
}

TEST(FolderScanJson, NumbersAsInt64)
{
    EXPECT_EQ(bnhost::numberAsInt64(Value::integer(-3)), -3);
    // The fraction is dropped, so 2.9 gives 2. 9.3e18 lies just above the largest 64-bit integer,
    // about 9.22e18, and gives no value, as do infinity, a bool and text.
    EXPECT_EQ(bnhost::numberAsInt64(Value(2.9)), 2);
    EXPECT_FALSE(bnhost::numberAsInt64(Value(std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(bnhost::numberAsInt64(Value(9.3e18)));
    EXPECT_FALSE(bnhost::numberAsInt64(Value(true)));
    EXPECT_FALSE(bnhost::numberAsInt64(Value("1")));
}

}  // namespace
