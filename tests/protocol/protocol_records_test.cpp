// The typed records of the app-host protocol: the exact maps they write (map
// order is part of the wire format) and the shapes they refuse.
#include <gtest/gtest.h>

#include "engine/StandardCodec.h"
#include "protocol/FolderItem.h"
#include "protocol/LibraryComparison.h"
#include "protocol/LibraryEntry.h"
#include "protocol/LibraryWalkSave.h"
#include "protocol/LoadReply.h"
#include "protocol/Location.h"
#include "protocol/SentLibraryEntry.h"

namespace {

using engine::List;
using engine::Map;
using engine::Value;

TEST(ProtocolFolderItem, WritesRemovalOrderAndReadsItBack)
{
    // The initialiser goes root, path, project, kind, while the written map goes path, project,
    // kind, root. A Map keeps its pairs in order, so the comparison fails if toValue moves a key,
    // even with every value right.
    const protocol::FolderItem item{"/h", "/h/p/build", "/h/p", "Flutter build"};
    const Value written = item.toValue();
    EXPECT_EQ(written,
              Value(Map{{"path", "/h/p/build"}, {"project", "/h/p"}, {"kind", "Flutter build"}, {"root", "/h"}}));
    EXPECT_EQ(protocol::FolderItem::fromValue(written), item);
}

TEST(ProtocolFolderItem, RefusesAMissingOrMistypedText)
{
    // A good map to start from: each round below spoils one key of it, so a refusal can only come
    // from that key.
    const Map full{{"root", "/h"}, {"path", "/h/b"}, {"project", "/h"}, {"kind", "Flutter build"}, {"bytes", 1}};
    EXPECT_TRUE(protocol::FolderItem::fromValue(Value(full)));  // other keys are ignored
    EXPECT_FALSE(protocol::FolderItem::fromValue(Value("not a map")));
    for (const char* key : {"root", "path", "project", "kind"}) {
        Map missing, mistyped;
        // Each round builds two maps: one without the key, and one with the key in its usual place
        // but holding the number 7. For "path" the first has root, project, kind and bytes, and
        // the second has all five keys with path as 7.
        for (const auto& [k, v] : full) {
            if (*k.asString() != key)
                missing.emplace_back(k, v);
            mistyped.emplace_back(k, *k.asString() == key ? Value(7) : v);
        }
        EXPECT_FALSE(protocol::FolderItem::fromValue(Value(missing))) << key;
        EXPECT_FALSE(protocol::FolderItem::fromValue(Value(mistyped))) << key;
    }
}

TEST(ProtocolFolderItem, IdentityKeysRoundTripWithFullSixtyFourBitNumbers)
{
    protocol::FolderItem item{"/h", "/h/p/build", "/h/p", "Flutter build"};
    // Device and inode both have their top bit set, so neither fits a signed 64-bit number as a
    // positive value; the round trip must bring back the same bits. The birth time may lie before
    // 1970 (-5), and 999'999'999 is the largest nanosecond part that is accepted.
    item.identity = protocol::ItemIdentity{0xFFFF'FFFF'0000'0001ull, 0x8000'0000'0000'0002ull, -5, 999'999'999};
    const Value written = item.toValue();
    const Map* map = written.asMap();
    // Four texts plus device, inode, birthSeconds and birthNanoseconds make eight. The size is
    // asserted before index 4 is used, and that index shows that the identity keys follow the
    // texts.
    ASSERT_EQ(map->size(), 8u);
    EXPECT_EQ(*(*map)[4].first.asString(), "device");
    EXPECT_EQ(protocol::FolderItem::fromValue(written), item);
    // Without birthSeconds neither birth key is written, which leaves 4 + 2 = 6 keys. The
    // nanoseconds are set to 0 because they are not sent either: any other value would be lost on
    // the way and the item read back would differ.
    item.identity->birthSeconds.reset();
    item.identity->birthNanoseconds = 0;
    EXPECT_EQ(item.toValue().asMap()->size(), 6u);
    EXPECT_EQ(protocol::FolderItem::fromValue(item.toValue()), item);
}

TEST(ProtocolFolderItem, RefusesIncompleteOrMistypedIdentityKeys)
{
    const Map base{{"root", "/h"}, {"path", "/h/b"}, {"project", "/h"}, {"kind", "Flutter build"}};
    // Adds the extra keys after a fresh copy of the four valid texts, so each call below tests
    // only the identity keys it names.
    const auto with = [&](Map extra) {
        Map m = base;
        m.insert(m.end(), extra.begin(), extra.end());
        return protocol::FolderItem::fromValue(Value(m));
    };
    // The three accepted shapes: no identity at all, device with inode, and those two with both
    // birth keys.
    EXPECT_TRUE(with({}));
    EXPECT_TRUE(with({{"device", 1}, {"inode", 2}}));
    EXPECT_TRUE(with({{"device", 1}, {"inode", 2}, {"birthSeconds", 3}, {"birthNanoseconds", 4}}));
    // Device and inode go together: one without the other refuses the whole item, rather than
    // giving an item with no identity.
    EXPECT_FALSE(with({{"device", 1}}));
    EXPECT_FALSE(with({{"inode", 2}}));
    EXPECT_FALSE(with({{"device", "1"}, {"inode", 2}}));
    // Birth seconds need their nanoseconds, and these must lie between 0 and 999'999'999:
    // 1'000'000'000 and -1 fall just outside at either end. A fractional number of seconds is
    // refused too.
    EXPECT_FALSE(with({{"device", 1}, {"inode", 2}, {"birthSeconds", 3}}));
    EXPECT_FALSE(with({{"device", 1}, {"inode", 2}, {"birthSeconds", 3}, {"birthNanoseconds", 1'000'000'000}}));
    EXPECT_FALSE(with({{"device", 1}, {"inode", 2}, {"birthSeconds", 3}, {"birthNanoseconds", -1}}));
    EXPECT_FALSE(with({{"device", 1}, {"inode", 2}, {"birthSeconds", 1.5}, {"birthNanoseconds", 1}}));
}

TEST(ProtocolLocation, RoundTripAndTheKeyThatIsWrong)
{
    const protocol::Location location{"A1", "developer", "/h", true};
    EXPECT_EQ(location.toValue(), Value(Map{{"id", "A1"}, {"kind", "developer"}, {"path", "/h"}, {"available", true}}));
    EXPECT_EQ(protocol::Location::fromValue(location.toValue()).value(), location);

    // "available" is true only for the boolean true.
    const auto truthy =
        protocol::Location::fromValue(Value(Map{{"id", "1"}, {"kind", "files"}, {"path", "/f"}, {"available", 1}}));
    ASSERT_TRUE(truthy);
    EXPECT_FALSE(truthy->available);

    // "available" is missing here as well, yet the error is about "path": the message names the
    // text key that stopped the reading.
    const auto noPath = protocol::Location::fromValue(Value(Map{{"id", "1"}, {"kind", "files"}}));
    ASSERT_FALSE(noPath);
    EXPECT_EQ(noPath.error().message, "Location \"path\" must be text");
}

TEST(ProtocolLoadReply, ScanOnlyWhenStoredAndLocationErrorsPassThrough)
{
    // With no scan stored the reply has no "scan" key at all, not a key with an empty value, so
    // the bare map holds only "locations".
    protocol::LoadReply reply{{protocol::Location{"1", "projects", "/p", false}}, std::nullopt};
    const Value bare = reply.toValue();
    EXPECT_EQ(bare, Value(Map{{"locations", List{reply.locations[0].toValue()}}}));
    EXPECT_FALSE(protocol::LoadReply::fromValue(bare)->scan);

    // The scan is carried as a plain Value and comes back equal; its content here is just a
    // sample, not a full scan document.
    reply.scan = Value(Map{{"version", 1}});
    const auto back = protocol::LoadReply::fromValue(reply.toValue());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->locations.size(), 1u);
    EXPECT_EQ(back->locations[0], reply.locations[0]);
    EXPECT_EQ(back->scan, reply.scan);

    // The id is a number, so the location inside the list is refused. The whole reply then fails
    // with the location's own message, which tells the reader which key was wrong.
    const auto badLocation = protocol::LoadReply::fromValue(Value(Map{{"locations", List{Value(Map{{"id", 1}})}}}));
    ASSERT_FALSE(badLocation);
    EXPECT_EQ(badLocation.error().message, "Location \"id\" must be text");
    EXPECT_FALSE(protocol::LoadReply::fromValue(Value(Map{{"locations", "none"}})));
}

// The walk's document is written straight to bytes; they must be exactly
// the bytes of the map document, so the app cannot tell the two apart.
TEST(ProtocolLibraryScanRows, EncodesTheSameBytesAsTheMapDocument)
{
    // The two entries differ where the encoding can take another form: a number past int32 against
    // a small one, a stamp equal to the identity against another stamp, an opened time against
    // none, and each of the app and complete flags both ways.
    protocol::LibraryEntry file;
    file.root = "/home/someone";
    file.path = "/home/someone/Documents/" + std::string(300, 'n') + ".txt";  // a two-byte-size text
    file.name = std::string(300, 'n') + ".txt";
    file.bytes = 5'000'000'000;  // past int32
    file.identity = file.stamp = "2049:17:5000000000:1700000000:5:1700000000:6";
    file.fileId = "2049:17";
    file.created = 1'600'000'000'000;
    file.modified = 1'700'000'000'000;
    file.opened = 1'710'000'000'000;
    file.links = 2;
    file.canTrash = true;
    file.area = protocol::library_area::downloads;
    protocol::LibraryEntry app = file;
    app.path = "/home/someone/Applications/Tool.app";
    app.name = "Tool.app";
    app.bytes = 12;  // fits int32
    app.stamp = "other";
    app.opened.reset();
    app.app = true;
    app.complete = false;

    // No entries, two different ones, and 300 of the same: a count of 300 no longer fits in one
    // byte, so the list's own size has to be written in its longer form.
    for (const std::vector<protocol::LibraryEntry>& entries :
         {std::vector<protocol::LibraryEntry>{}, std::vector{file, app}, std::vector(300, app)}) {
        protocol::LibraryScanRows rows{entries, 1'700'000'000'123, 3, true};
        // The reference is built the slow way, with a map for each entry, and then encoded as a
        // whole. A key added to or moved in only one of the two writers makes the bytes differ.
        protocol::LibraryScanDocument document;
        for (const protocol::LibraryEntry& entry : entries)
            document.entries.push_back(entry.toValue());
        document.scannedAt = rows.scannedAt;
        document.skipped = rows.skipped;
        document.complete = rows.complete;
        EXPECT_EQ(rows.encode(), engine::encode(document.toValue())) << entries.size() << " entries";
    }
    // One entry alone is compared too, so a difference in the entry's own bytes shows up apart
    // from the document around it.
    engine::Bytes one;
    file.encodeTo(one);
    EXPECT_EQ(one, engine::encode(file.toValue()));
}

TEST(ProtocolLibraryCompare, WritesTheRequestAndAnswersAndRefusesAnswersOfAnotherShape)
{
    // Only the path is set, so only the path is written: fields left empty get no key.
    const protocol::LibraryCompareRequest request{{protocol::SentLibraryEntry{.isMap = true, .path = "/h/a"}}, true};
    EXPECT_EQ(request.toValue(), Value(Map{{"entries", List{Map{{"path", "/h/a"}}}}, {"whole", true}}));
    // The 5 is not dropped but becomes an empty entry, so two elements sent are two entries read.
    // "whole" is true only for the boolean true, and 1 reads as false.
    const auto read = protocol::LibraryCompareRequest::fromValue(Value(Map{{"entries", List{Map{}, 5}}, {"whole", 1}}));
    EXPECT_EQ(read.entries, (std::vector<protocol::SentLibraryEntry>{{.isMap = true}, {}}))
        << "what is not a map is no entry";
    EXPECT_FALSE(read.whole);

    // An answer is either a digest with its whole flag or an error. The third has an error, so
    // neither "digest" nor "whole" is written for it.
    const std::vector<protocol::ComparedFile> answers{{"ab", true, {}}, {"cd", false, {}}, {{}, false, "changed"}};
    const Value written = protocol::comparedFilesValue(answers);
    EXPECT_EQ(written, Value(List{Map{{"digest", "ab"}, {"whole", true}}, Map{{"digest", "cd"}, {"whole", false}},
                                  Map{{"error", "changed"}}}));
    const auto back = protocol::readComparedFiles(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), answers);

    // In order: not a list, an element that is not a map, a digest without "whole", a digest that
    // is not text, an empty error, and a "whole" that is not a boolean. One bad element is enough
    // to refuse the reply.
    const Value wrong[] = {Value(Map{}),
                           Value(List{Value("ab")}),
                           Value(List{Map{{"digest", "ab"}}}),
                           Value(List{Map{{"digest", 5}, {"whole", true}}}),
                           Value(List{Map{{"error", ""}}}),
                           Value(List{Map{{"digest", "ab"}, {"whole", "yes"}}})};
    for (const Value& reply : wrong)
        EXPECT_FALSE(protocol::readComparedFiles(reply));
}

// A walk save is read only with its numbers in range: "scannedAt" after 1970
// and within the year 9999, "skipped" not below zero.
TEST(ProtocolLibraryWalkSave, ReadsNumbersInRangeAndRefusesTheRest)
{
    struct Case {
        const char* name;
        Value scannedAt;
        Value skipped;
        bool read;
    };
    const std::int64_t latest = 253402300799999;  // 9999-12-31T23:59:59.999Z
    // The cases sit on both sides of each limit: scannedAt 0 is refused and 1 is read, latest is
    // read and latest + 1 is refused. Skipped has no upper limit, so INT64_MAX is read.
    const Case cases[] = {
        {"now", Value::integer(1766000000000), Value::integer(0), true},
        {"the first millisecond", Value::integer(1), Value::integer(5), true},
        {"the end of 9999", Value::integer(latest), Value::integer(0), true},
        {"many skipped", Value::integer(1766000000000), Value::integer(INT64_MAX), true},
        {"1970 itself", Value::integer(0), Value::integer(0), false},
        {"before 1970", Value::integer(-86400000), Value::integer(0), false},
        {"after 9999", Value::integer(latest + 1), Value::integer(0), false},
        {"the largest number", Value::integer(INT64_MAX), Value::integer(0), false},
        {"negative skipped", Value::integer(1766000000000), Value::integer(-5), false},
        {"the smallest skipped", Value::integer(1766000000000), Value::integer(INT64_MIN), false},
        {"skipped as text", Value::integer(1766000000000), Value("5"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The keys stand in the order toValue writes them, because the map read is compared with
        // the one written back below.
        const Value arguments(Map{{"session", "s1"},
                                  {"groups", List{List{"/h/a", "/h/b"}}},
                                  {"scannedAt", c.scannedAt},
                                  {"duplicatesChecked", true},
                                  {"skipped", c.skipped},
                                  {"complete", false}});
        const auto save = protocol::LibraryWalkSave::fromValue(arguments);
        // The error is looked at only when the read failed, as a save that was read has none.
        ASSERT_EQ(bool(save), c.read) << (save ? "" : save.error().message);
        if (save) {
            // Only cases that were read get here, and in those both values are integers, so asInt
            // can be dereferenced; the case with skipped as text never does.
            EXPECT_EQ(save->scannedAt, *c.scannedAt.asInt());
            EXPECT_EQ(save->skipped, *c.skipped.asInt());
            EXPECT_EQ(save->toValue(), arguments);
        }
    }
}

}  // namespace

// An entry sent back is read field by field: what is missing or of another
// type stays empty for the checks to refuse, and the host's own entry gives
// the fields it wrote.
TEST(ProtocolSentLibraryEntry, ReadsEachFieldItCanAndLeavesTheRestEmpty)
{
    using protocol::SentLibraryEntry;
    // The name is sent but has no field in the entry read, so the expected value has none: it
    // lists isMap, root, path, identity, stamp, fileId, app, canTrash and complete.
    const SentLibraryEntry full = SentLibraryEntry::fromValue(Value(Map{{"root", "/h"},
                                                                        {"path", "/h/a"},
                                                                        {"name", "a"},
                                                                        {"identity", "i"},
                                                                        {"stamp", "s"},
                                                                        {"fileId", "1:2"},
                                                                        {"app", false},
                                                                        {"canTrash", true},
                                                                        {"complete", true}}));
    EXPECT_EQ(full, (SentLibraryEntry{true, "/h", "/h/a", "i", "s", "1:2", false, true, true}));
    // Root, identity, app and canTrash all have the wrong type, and each is left empty without
    // spoiling the others: the path is still read.
    const SentLibraryEntry mistyped = SentLibraryEntry::fromValue(
        Value(Map{{"root", 1}, {"path", "/h/a"}, {"identity", true}, {"app", "yes"}, {"canTrash", 1}}));
    EXPECT_EQ(mistyped, (SentLibraryEntry{.isMap = true, .path = "/h/a"}));
    // Something that is not a map gives an entry with isMap false, and such an entry writes an
    // empty Value rather than an empty map.
    EXPECT_EQ(SentLibraryEntry::fromValue(Value(List{})), SentLibraryEntry{});
    EXPECT_EQ(SentLibraryEntry{}.toValue(), Value());

    protocol::LibraryEntry own;
    own.root = "/h";
    own.path = "/h/b";
    own.identity = "j";
    own.stamp = "t";
    own.fileId = "3:4";
    own.app = true;
    own.canTrash = true;
    own.complete = false;
    // Taking the fields straight from the host's entry must give the same as writing that entry
    // and reading it back. A field added to one way but not the other breaks this.
    EXPECT_EQ(SentLibraryEntry::of(own), SentLibraryEntry::fromValue(own.toValue()));
}
