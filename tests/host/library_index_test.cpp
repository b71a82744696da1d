// The stored library scan: the filter, the save and the load that never
// trusts the file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>

#include "host/src/library/LibraryIndex.h"
#include "library_fixture.h"

namespace {

using namespace library_test;
using bnhost::library::LibraryIndex;
using engine::List;
using engine::Map;
using engine::Value;

class LibraryIndexTest : public LibraryFixture {
protected:
    LibraryIndex& index()
    {
        if (!index_)
            index_ = std::make_unique<LibraryIndex>(scanner(), data);
        return *index_;
    }
    Value document(List entries, Value groups = Value(), bool checked = true)
    {
        Map map{{"version", 1}, {"entries", std::move(entries)}};
        if (!groups.isNull())
            map.emplace_back("groups", groups);
        map.emplace_back("scannedAt", Value::integer(now));
        map.emplace_back("duplicatesChecked", checked);
        map.emplace_back("skipped", 2);
        map.emplace_back("complete", true);
        return Value(std::move(map));
    }
    static Value with(const Value& entry, const char* key, Value value)
    {
        Map map;
        bool replaced = false;
        for (const auto& [k, v] : *entry.asMap()) {
            if (*k.asString() == key) {
                replaced = true;
                if (!value.isNull())
                    map.emplace_back(k, value);
            } else {
                map.emplace_back(k, v);
            }
        }
        if (!replaced && !value.isNull())
            map.emplace_back(key, value);
        return Value(std::move(map));
    }
    bool invalid(const Value& doc)
    {
        try {
            index().filtered(doc);
        } catch (const bnhost::DesktopFailure& e) {
            return e.error() == bnhost::DesktopError::invalidCache;
        }
        return false;
    }
    std::unique_ptr<LibraryIndex> index_;
};

TEST_F(LibraryIndexTest, MalformedDocumentsAreRefusedWhole)
{
    EXPECT_FALSE(invalid(document({})));
    EXPECT_TRUE(invalid(with(document({}), "version", 2)));
    EXPECT_TRUE(invalid(with(document({}), "version", "1")));
    EXPECT_TRUE(invalid(with(document({}), "scannedAt", 0)));
    EXPECT_TRUE(invalid(with(document({}), "scannedAt", std::nan(""))));
    EXPECT_TRUE(invalid(with(document({}), "entries", Map{})));
    EXPECT_TRUE(invalid(document({Value("not a map")})));
    EXPECT_TRUE(invalid(document(List(100001, Value(Map{})))));
    EXPECT_FALSE(invalid(document(List(100000, Value(Map{})))));
}

TEST_F(LibraryIndexTest, EntriesThatNoLongerPassAreDroppedWithTheirGroups)
{
    for (const char* name : {"a", "b", "c", "gone"})
        write(home + "/Documents/" + name, "same");
    write(home + "/Downloads/d", "x");
    const Value a = rowOf(home + "/Documents/a"), b = rowOf(home + "/Documents/b"), c = rowOf(home + "/Documents/c");
    const Value gone = rowOf(home + "/Documents/gone");
    const Value d = with(rowOf(home + "/Downloads/d"), "area", "files");
    ::unlink((home + "/Documents/gone").c_str());
    const auto p = [](const Value& e) { return at(e, "path"); };
    const Value groups(List{List{p(a), p(b), p(a)}, List{p(c), p(gone)}});
    const Value kept = index().filtered(document(
        {a, b, c, gone, d, with(a, "bytes", -1), with(b, "name", Value()), with(c, "created", std::nan(""))}, groups));

    EXPECT_EQ(at(kept, "entries"), Value(List{a, b, c, with(d, "area", "downloads")}));
    EXPECT_EQ(at(kept, "groups"), Value(List{List{p(a), p(b), p(a)}}));
    EXPECT_EQ(at(kept, "duplicatesChecked"), Value(false));
    EXPECT_EQ(at(kept, "skipped"), Value(2));
    EXPECT_EQ(at(kept, "complete"), Value(true));

    // Nothing dropped keeps the flag; groups of the wrong shape clear it.
    EXPECT_EQ(at(index().filtered(document({a, b}, Value(List{List{p(a), p(b)}}))), "duplicatesChecked"), Value(true));
    EXPECT_EQ(at(index().filtered(document({a, b}, Value(List{List{p(a), 5}}))), "duplicatesChecked"), Value(false));

    // Without groups, skipped and complete.
    const Value bare = index().filtered(Value(Map{{"version", 1}, {"entries", List{a}}, {"scannedAt", 5}}));
    EXPECT_EQ(bare, Value(Map{{"version", 1},
                              {"entries", List{a}},
                              {"groups", List{}},
                              {"scannedAt", 5},
                              {"duplicatesChecked", false},
                              {"skipped", 0},
                              {"complete", false}}));
}

TEST_F(LibraryIndexTest, SaveWritesTheFilteredDocumentAndLoadNeverTrustsTheFile)
{
    // Loading before anything was stored makes the folder and gives no scan.
    const Value none = index().load(std::nullopt, {});
    EXPECT_EQ(none, Value(Map{{"locations", List{}}}));
    const std::string file = data + "/BrightNook/DesktopIndex/library-scan.json";
    struct stat st {};
    ASSERT_EQ(::stat((data + "/BrightNook/DesktopIndex").c_str(), &st), 0);

    write(home + "/Documents/a", "x");
    const Value a = rowOf(home + "/Documents/a");
    index().save(document({a}));
    EXPECT_EQ(at(index().load(std::nullopt, {}), "scan"), index().filtered(document({a})));

    // Byte arrays and numbers JSON cannot hold fail the save and keep the file.
    const std::string before = read(file);
    EXPECT_ANY_THROW(index().save(document({with(a, "extra", Value(engine::Bytes{1, 2}))})));
    EXPECT_ANY_THROW(index().save(document({with(a, "extra", std::numeric_limits<double>::infinity())})));
    EXPECT_EQ(read(file), before);

    // A damaged, oversized, linked or FIFO file is no stored scan.
    const auto loadsScan = [&] { return index().load(std::nullopt, {}).find("scan") != nullptr; };
    write(file, "{not json");
    EXPECT_FALSE(loadsScan());
    std::string padded = before;
    padded.resize(LibraryIndex::kMaxBytes, ' ');
    write(file, padded);
    EXPECT_TRUE(loadsScan());  // exactly 64 MiB is read
    padded.push_back(' ');
    write(file, padded);
    EXPECT_FALSE(loadsScan());
    ::unlink(file.c_str());
    write(base + "/elsewhere.json", before);
    link(base + "/elsewhere.json", file);
    EXPECT_FALSE(loadsScan());
    ::unlink(file.c_str());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(loadsScan());

    // With "current", the file is not read and a malformed document fails.
    EXPECT_EQ(at(index().load(document({a}), {}), "scan"), index().filtered(document({a})));
    EXPECT_TRUE(invalid(with(document({a}), "version", 2)));
}

}  // namespace
