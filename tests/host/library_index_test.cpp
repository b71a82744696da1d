// The stored library scan: the filter, the save and the load that never
// trusts the file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/StandardCodec.h"
#include "host/src/bridge/LibraryDocumentValue.h"
#include "host/src/folders/ScanJson.h"
#include "host/src/library/LibraryIndex.h"
#include "host/src/library/LibraryJson.h"
#include "library_fixture.h"
#include "protocol/LoadReply.h"

namespace {

using namespace library_test;
using bnhost::library::LibraryIndex;
using engine::List;
using engine::Map;
using engine::Value;

class LibraryIndexTest : public LibraryFixture {
protected:
    // The index's calls with documents as the channel carries them.
    Value filtered(const Value& document)
    {
        engine::Bytes bytes;
        index().filtered(bnhost::libraryDocumentOf(document)).encodeTo(bytes);
        return std::get<Value>(engine::decode(bytes));
    }
    void save(const Value& document) { index().save(bnhost::libraryDocumentOf(document)); }
    Value load(const std::optional<Value>& current = std::nullopt)
    {
        const auto document = current ? std::optional(bnhost::libraryDocumentOf(*current)) : std::nullopt;
        return std::get<Value>(engine::decode(index().loadEncoded(document, {})));
    }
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
            filtered(doc);
        } catch (const bnhost::HostFailure& e) {
            return e.error() == bnhost::HostError::invalidCache;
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
    const Value kept = filtered(document(
        {a, b, c, gone, d, with(a, "bytes", -1), with(b, "name", Value()), with(c, "created", std::nan(""))}, groups));

    EXPECT_EQ(at(kept, "entries"), Value(List{a, b, c, with(d, "area", "downloads")}));
    EXPECT_EQ(at(kept, "groups"), Value(List{List{p(a), p(b), p(a)}}));
    EXPECT_EQ(at(kept, "duplicatesChecked"), Value(false));
    EXPECT_EQ(at(kept, "skipped"), Value(2));
    EXPECT_EQ(at(kept, "complete"), Value(true));

    // Nothing dropped keeps the flag; groups of the wrong shape clear it.
    EXPECT_EQ(at(filtered(document({a, b}, Value(List{List{p(a), p(b)}}))), "duplicatesChecked"), Value(true));
    EXPECT_EQ(at(filtered(document({a, b}, Value(List{List{p(a), 5}}))), "duplicatesChecked"), Value(false));

    // Without groups, skipped and complete.
    const Value bare = filtered(Value(Map{{"version", 1}, {"entries", List{a}}, {"scannedAt", 5}}));
    EXPECT_EQ(bare, Value(Map{{"version", 1},
                              {"entries", List{a}},
                              {"groups", List{}},
                              {"scannedAt", 5},
                              {"duplicatesChecked", false},
                              {"skipped", 0},
                              {"complete", false}}));
}

// A file or application that changed after the scan (appended to, its mode
// or times changed, saved over by an editor) is still listed after a
// restart, as it is now, and out of its group until compared again; only an
// item that is gone or no longer a file drops out.
TEST_F(LibraryIndexTest, ItemsThatChangedSinceTheScanAreReadAgainAndKeptOutOfTheirGroups)
{
    const std::string a = home + "/Documents/a", b = home + "/Documents/b", c = home + "/Documents/c";
    const std::string app = home + "/Applications/Tool-1.0-x86_64.AppImage";
    struct Case {
        const char* name;
        std::function<void()> change;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"appended", [&] { write(a, "same and ten more bytes"); }, true},
        {"mode", [&] { ::chmod(a.c_str(), 0400); }, true},
        {"times", [&] { setTimes(a, now - 86400000, now - 86400000); }, true},
        {"saved over",
         [&] {
             write(a + ".new", "same");
             ::rename((a + ".new").c_str(), a.c_str());
         },
         true},
        {"now a folder",
         [&] {
             ::unlink(a.c_str());
             mkdirs(a);
         },
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ::rmdir(a.c_str());
        for (const std::string& path : {a, b, c})
            write(path, "same");
        ::chmod(a.c_str(), 0644);
        makeApp(app, 64);
        const Value group(List{Value(a), Value(b), Value(c)});
        save(document({rowOf(a), rowOf(b), rowOf(c), rowOf(app, true)}, Value(List{group})));
        test.change();
        makeApp(app, 128);
        index_.reset();  // a restart

        const Value scan = at(load(), "scan");
        const std::vector<std::string> listed = paths(scan);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), a), test.listed ? 1 : 0);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), app), 1);
        for (const Value& entry : *at(scan, "entries").asList())
            EXPECT_EQ(entry, rowOf(*at(entry, "path").asString(), at(entry, "app") == Value(true)));
        EXPECT_EQ(at(scan, "groups"), Value(List{List{Value(b), Value(c)}}));
        EXPECT_EQ(at(scan, "duplicatesChecked"), Value(false));
    }
}

TEST_F(LibraryIndexTest, SaveWritesTheFilteredDocumentAndLoadNeverTrustsTheFile)
{
    // Loading before anything was stored makes the folder and gives no scan.
    const Value none = load();
    EXPECT_EQ(none, Value(Map{{"locations", List{}}}));
    const std::string file = data + "/BrightNook/SavedScans/library-scan.json";
    struct stat st {};
    ASSERT_EQ(::stat((data + "/BrightNook/SavedScans").c_str(), &st), 0);

    write(home + "/Documents/a", "x");
    const Value a = rowOf(home + "/Documents/a");
    save(document({a}));
    EXPECT_EQ(at(load(), "scan"), filtered(document({a})));

    // Byte arrays and numbers JSON cannot hold fail the save and keep the file.
    const std::string before = read(file);
    EXPECT_ANY_THROW(save(document({with(a, "extra", Value(engine::Bytes{1, 2}))})));
    EXPECT_ANY_THROW(save(document({with(a, "extra", std::numeric_limits<double>::infinity())})));
    EXPECT_EQ(read(file), before);

    // A damaged, oversized or FIFO file, or a link to a device, is no stored
    // scan; a link to a file of the user's is read through.
    const auto loadsScan = [&] { return load().find("scan") != nullptr; };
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
    EXPECT_TRUE(loadsScan());
    ::unlink(file.c_str());
    link("/dev/zero", file);
    EXPECT_FALSE(loadsScan());
    ::unlink(file.c_str());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(loadsScan());

    // With "current", the file is not read and a malformed document fails.
    EXPECT_EQ(at(load(document({a})), "scan"), filtered(document({a})));
    EXPECT_TRUE(invalid(with(document({a}), "version", 2)));
}

// The stored file is read into records where entries are as the host writes
// them and into maps where they are not; the reply is the very one the file
// read as values and filtered would give.
TEST_F(LibraryIndexTest, TheStoredFileLoadsAsItsValuesWouldWhateverShapeItsEntriesHave)
{
    for (const char* name : {"a", "b", "c", "d", "e", "f", "gone"})
        write(home + "/Documents/" + name, "same");
    write(home + "/Downloads/g", "x");
    const auto row = [&](const char* name) { return rowOf(home + "/Documents/" + name); };
    const Value reordered = [&] {
        Map map = *row("c").asMap();
        std::rotate(map.begin(), map.begin() + 3, map.end());
        return Value(std::move(map));
    }();
    const List entries{
        row("a"),                                                 // a record
        with(row("b"), "opened", Value()),                        // a record without "opened"
        reordered,                                                // keys in another order
        with(row("d"), "note", Value(Map{{"x", List{1, 2.5}}})),  // a key the host does not write
        with(row("e"), "bytes", 4.0),                             // a number that is no integer
        with(row("f"), "links", Value()),                         // a key left out
        row("gone"),                                              // dropped
        with(row("a"), "bytes", -1),                              // dropped
        with(rowOf(home + "/Downloads/g"), "area", "files"),      // its area set again
    };
    const auto pathOf = [](const Value& e) { return at(e, "path"); };
    const Value groups(List{List{pathOf(row("a")), pathOf(row("gone")), pathOf(row("b"))}});
    ::unlink((home + "/Documents/gone").c_str());
    std::string text = *bnhost::encodeJson(with(document(entries, groups), "extra", Value(Map{{"deep", List{}}})));
    // A key given twice inside an entry: its first place, its last value.
    const std::string nameOfA = "\"name\":\"a\"";
    text.replace(text.find(nameOfA), nameOfA.size(), "\"name\":\"zz\",\"name\":\"a\"");
    load();
    write(data + "/BrightNook/SavedScans/library-scan.json", text);

    const std::vector<protocol::Location> grants{protocol::Location{"id", "developer", home, true}};
    const engine::Bytes loaded = index().loadEncoded(std::nullopt, grants);
    const Value asValues = filtered(*bnhost::decodeJson(text));
    const Value expected = protocol::LoadReply{grants, asValues}.toValue();
    EXPECT_EQ(std::get<Value>(engine::decode(loaded)), expected);
    EXPECT_TRUE(loaded == engine::encode(expected));  // the very bytes
    EXPECT_EQ(at(asValues, "entries").asList()->size(), 7u);
    EXPECT_EQ(at(at(asValues, "entries").asList()->back(), "area"), Value("downloads"));

    // Saved again, the file is the JSON text of those values, byte for byte;
    // what JSON has no form for is refused.
    save(*bnhost::decodeJson(text));
    EXPECT_EQ(read(data + "/BrightNook/SavedScans/library-scan.json"), *bnhost::encodeJson(asValues));
    EXPECT_ANY_THROW(save(document({with(row("a"), "note", Value(List{Value(Map{{"x", Value(engine::Bytes{1})}})}))})));
}

// A save replaces what an interrupted one left behind, writes a linked file
// through its link, and says when the document is too large to keep.
TEST_F(LibraryIndexTest, SavesClearStrayTemporariesKeepLinksAndRefuseOversizedDocuments)
{
    load();
    const std::string folder = data + "/BrightNook/SavedScans";
    const std::string file = folder + "/library-scan.json";
    write(home + "/Documents/a", "x");
    const Value a = rowOf(home + "/Documents/a");
    for (const char* stray : {"/.library-scan.json.0a1b2c3d4e5f.writing", "/library-scan.json.writing"})
        write(folder + stray, std::string(4096, 'x'));
    save(document({a}));
    for (const char* stray : {"/.library-scan.json.0a1b2c3d4e5f.writing", "/library-scan.json.writing"})
        EXPECT_NE(::access((folder + stray).c_str(), F_OK), 0) << stray;

    const std::string target = base + "/dotfiles/library-scan.json";
    write(target, "{}");
    ::unlink(file.c_str());
    link(target, file);
    save(document({a}));
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(read(target).find("\"entries\""), std::string::npos);
    EXPECT_EQ(at(load(), "scan"), filtered(document({a})));

    // Over 64 MiB once encoded: its own error, and the stored file is kept.
    const std::string before = read(target);
    const Value huge = with(a, "note", std::string(LibraryIndex::kMaxBytes, 'n'));
    std::optional<bnhost::HostError> error;
    try {
        save(document({huge}));
    } catch (const bnhost::HostFailure& e) {
        error = e.error();
    }
    EXPECT_EQ(error, bnhost::HostError::tooLarge);
    EXPECT_EQ(read(target), before);
}

TEST_F(LibraryIndexTest, AWalksEntriesAreCheckedOnceOnTheirWayToTheFileAndEveryLoadChecksThemAgain)
{
    for (const char* name : {"a", "b", "late"})
        write(home + "/Documents/" + name, "same");
    protocol::LibraryScanRows walk;
    for (const char* name : {"a", "b"})
        walk.entries.push_back(scanner().row(home + "/Documents/" + name, home, false));
    const Value a = walk.entries[0].toValue(), b = walk.entries[1].toValue();
    const Value late = rowOf(home + "/Documents/late");
    index().vouch(walk);
    const std::string file = data + "/BrightNook/SavedScans/library-scan.json";
    const auto written = [&] { return paths(*bnhost::decodeJson(read(file))); };
    const auto loaded = [&] { return paths(at(load(), "scan")); };
    const std::string pa = home + "/Documents/a", pb = home + "/Documents/b";

    // Gone after the walk: the save that follows keeps the walk's own entry
    // and checks the one the walk did not give.
    ::unlink(pb.c_str());
    ::unlink((home + "/Documents/late").c_str());
    save(document({a, b, late}));
    EXPECT_EQ(written(), (std::vector<std::string>{pa, pb}));
    // A load checks every entry; so does a save once a removal has run.
    EXPECT_EQ(loaded(), (std::vector<std::string>{pa}));
    index().vouch(walk);
    index().forgetChecked();
    save(document({a, b}));
    EXPECT_EQ(written(), (std::vector<std::string>{pa}));
}

TEST_F(LibraryIndexTest, AHeldWalkIsStoredAsTheWholeDocumentWouldBe)
{
    // Names that need escaping in JSON, a file that was opened, one in Downloads.
    for (const char* name : {"a", "b \"quoted\"\\tab\t", "c"})
        write(home + "/Documents/" + name, "same");
    write(home + "/Downloads/d", "x");
    protocol::LibraryScanRows walk;
    for (const std::string& path :
         {home + "/Documents/a", home + "/Documents/b \"quoted\"\\tab\t", home + "/Documents/c", home + "/Downloads/d"})
        walk.entries.push_back(scanner().row(path, home, false));
    walk.entries[0].opened = now - 5;
    walk.scannedAt = now;
    List maps;
    for (const protocol::LibraryEntry& entry : walk.entries)
        maps.push_back(entry.toValue());
    const std::string pa = walk.entries[0].path, pb = walk.entries[1].path, pc = walk.entries[2].path;
    const std::string file = data + "/BrightNook/SavedScans/library-scan.json";
    // The walk's save, then the comparison's.
    protocol::LibraryWalkSave request{.session = "s1",
                                      .groups = {{pa, pb}, {pc, home + "/Documents/never walked"}},
                                      .scannedAt = now,
                                      .duplicatesChecked = false,
                                      .skipped = 2,
                                      .complete = true};
    protocol::LibraryWalkSave compared = request;
    compared.groups = {{pc, pa}};
    compared.duplicatesChecked = true;

    // Nothing held yet, or another walk's session: nothing is written.
    EXPECT_FALSE(index().saveWalk(request));
    index().hold("s0", walk);
    EXPECT_FALSE(index().saveWalk(request));
    EXPECT_FALSE(bnhost::decodeJson(read(file)));

    // The same text the whole document's save writes, groups cut to the walk;
    // the comparison's too, after which the walk is let go.
    save(document(maps, Value(List{List{pa, pb}}), false));
    const std::string whole = read(file);
    index().hold("s1", walk);
    EXPECT_TRUE(index().saveWalk(request));
    EXPECT_EQ(read(file), whole);
    EXPECT_TRUE(index().saveWalk(compared));
    const std::string next = read(file);
    save(document(maps, Value(List{List{pc, pa}}), true));
    EXPECT_EQ(next, read(file));
    EXPECT_EQ(at(load(), "scan"), *bnhost::decodeJson(next));
    EXPECT_FALSE(index().saveWalk(compared));

    // Entries no longer vouched for are checked again: a removal in between
    // lets go of the walk, and after a load a vanished file is dropped, and
    // the checked flag with it.
    index().hold("s1", walk);
    index().forgetChecked();
    EXPECT_FALSE(index().saveWalk(request));
    index().hold("s1", walk);
    EXPECT_TRUE(index().saveWalk(request));
    ::unlink(pb.c_str());
    load();
    EXPECT_TRUE(index().saveWalk(compared));
    const Value stored = *bnhost::decodeJson(read(file));
    EXPECT_EQ(paths(stored), (std::vector<std::string>{pa, pc, home + "/Downloads/d"}));
    EXPECT_EQ(at(stored, "groups"), Value(List{List{pc, pa}}));
    EXPECT_EQ(at(stored, "duplicatesChecked"), Value(false));
}

TEST(LibraryJson, ManyEntriesWriteTheTextOfTheirDocument)
{
    // Enough entries to be written in slices side by side.
    std::vector<protocol::LibraryEntry> rows(20001);
    protocol::LibraryScanDocument document;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        protocol::LibraryEntry& row = rows[i];
        row.root = "/home/ada";
        row.name = "f" + std::to_string(i) + (i % 7 ? "" : "\t\"x\"");
        row.path = row.root + "/Documents/" + row.name;
        row.bytes = static_cast<std::int64_t>(i);
        row.identity = row.stamp = "1:" + std::to_string(i);
        row.fileId = "1:" + std::to_string(i);
        if (i % 3 == 0)
            row.opened = 1000 + static_cast<std::int64_t>(i);
        document.entries.push_back(row.toValue());
    }
    document.groups = {{rows[0].path, rows[1].path}};
    document.scannedAt = 5;
    document.skipped = 1;
    std::vector<const protocol::LibraryEntry*> entries;
    for (const protocol::LibraryEntry& row : rows)
        entries.push_back(&row);
    const auto text = bnhost::library::libraryJson(entries, document);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, bnhost::encodeJson(document.toValue()));
    // The entries' text serves another document of the same entries.
    document.groups.clear();
    document.duplicatesChecked = true;
    EXPECT_EQ(bnhost::library::libraryJson(text->entries(), document)->text, bnhost::encodeJson(document.toValue()));
    const protocol::LibraryScanDocument none{.groups = document.groups, .scannedAt = 5, .skipped = 1};
    EXPECT_EQ(bnhost::library::libraryJson(std::vector<const protocol::LibraryEntry*>{}, none)->text,
              bnhost::encodeJson(none.toValue()));

    // Text that is not UTF-8, in the last slice as in the first: nothing.
    for (const std::size_t bad : {std::size_t{0}, rows.size() - 1}) {
        protocol::LibraryEntry broken = rows[bad];
        broken.name = "\xff";
        std::vector<const protocol::LibraryEntry*> with = entries;
        with[bad] = &broken;
        EXPECT_FALSE(bnhost::library::libraryJson(with, document).has_value());
    }
}

}  // namespace
