// The stored library read from its JSON text into records: whatever shape
// the text has, every entry and the rest of the document come out as the
// text read as values gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "host/src/folders/ScanJson.h"
#include "host/src/library/LibraryDocument.h"

namespace {

using bnhost::library::entryValue;
using bnhost::library::LibraryDocument;
using bnhost::library::StoredEntry;
using engine::List;
using engine::Map;
using engine::Value;

protocol::LibraryEntry record(int i)
{
    protocol::LibraryEntry e;
    e.root = "/home/ada";
    e.path = "/home/ada/Documents/file-" + std::to_string(i);
    e.name = "file-" + std::to_string(i);
    e.bytes = i * 1000;
    e.identity = e.stamp = "1:" + std::to_string(i);
    e.fileId = "64:" + std::to_string(i);
    e.created = e.modified = 1'700'000'000'000 + i;
    if (i % 2)
        e.opened = 1'700'000'000'000;
    e.canTrash = true;
    return e;
}

// An entry's map changed the way a hand-edited or older file may differ.
Value mutated(Value entry, std::mt19937& rng)
{
    Map map = *entry.asMap();
    switch (rng() % 7) {
    case 0:  // keys in another order
        std::rotate(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(rng() % map.size()), map.end());
        break;
    case 1:  // a key left out
        map.erase(map.begin() + static_cast<std::ptrdiff_t>(rng() % map.size()));
        break;
    case 2:  // a value of another kind
        map[rng() % map.size()].second = rng() % 2 ? Value(2.5) : Value(List{Map{{"x", nullptr}}});
        break;
    case 3:  // a key the host does not write, anywhere
        map.insert(map.begin() + static_cast<std::ptrdiff_t>(rng() % map.size()), {Value("note"), Value("x")});
        break;
    case 4:  // null where a value was
        map[rng() % map.size()].second = Value();
        break;
    case 5:  // not a map at all
        return rng() % 2 ? Value(7) : Value(List{1, "two"});
    default:  // as written
        break;
    }
    return Value(std::move(map));
}

TEST(LibraryDocument, JsonTextReadsAsItsValuesWhateverTheShapeOfItsEntries)
{
    std::mt19937 rng(20261218);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        List entries;
        const int count = static_cast<int>(rng() % 6);
        for (int i = 0; i < count; ++i)
            entries.push_back(mutated(record(i).toValue(), rng));
        Map head{{"version", 1}, {"entries", entries}, {"scannedAt", 5}, {"groups", List{List{"/a", "/b"}}}};
        if (round % 5 == 0)
            head.emplace(head.begin(), "extra", Map{{"entries", List{1}}});
        std::string text = *bnhost::encodeJson(Value(std::move(head)));
        // A key given twice: its first place, its last value (also "entries").
        if (round % 7 == 0 && text.find("\"name\":") != std::string::npos)
            text.insert(text.find("\"name\":"), "\"name\":\"earlier\",");
        if (round % 11 == 0)
            text.insert(text.size() - 1, ",\"entries\":[{\"path\":\"/late\"}]");
        if (round % 13 == 0)
            text.insert(text.size() - 1, ",\"entries\":{}");

        const std::optional<Value> values = bnhost::decodeJson(text);
        ASSERT_TRUE(values);
        const std::optional<LibraryDocument> read = LibraryDocument::fromJson(text);
        ASSERT_TRUE(read);
        const LibraryDocument expected = LibraryDocument::fromValue(*values);
        ASSERT_EQ(read->entries.has_value(), expected.entries.has_value());
        if (read->entries) {
            ASSERT_EQ(read->entries->size(), expected.entries->size());
            for (std::size_t i = 0; i < read->entries->size(); ++i)
                EXPECT_EQ(entryValue((*read->entries)[i]), entryValue((*expected.entries)[i])) << i;
        }
        // The document's own keys read as from its values.
        EXPECT_TRUE(read->head == expected.head);
    }
    // Entries as the host writes them are read as records.
    const std::string plain = *bnhost::encodeJson(
        Value(Map{{"version", 1}, {"entries", List{record(1).toValue(), record(2).toValue()}}, {"scannedAt", 5}}));
    const auto read = LibraryDocument::fromJson(plain);
    ASSERT_TRUE(read && read->entries);
    for (const StoredEntry& entry : *read->entries)
        EXPECT_TRUE(std::holds_alternative<protocol::LibraryEntry>(entry));
    for (const char* bad : {"", "[]", "{\"a\":", "{\"a\":1}x", "\"text\""})
        EXPECT_FALSE(LibraryDocument::fromJson(bad)) << bad;
}

}  // namespace
