// The library replies read from their bytes: every document, well formed or
// not, reads as its decoded value does by the records' own rules.
#include <gtest/gtest.h>

#include "app/features/file_library/data/LibraryReplies.h"
#include "engine/StandardCodec.h"
#include "protocol/LibraryEntry.h"

namespace {

using engine::List;
using engine::Map;
using engine::Value;

// Checks that library replies read straight from encoded bytes come out as the rules for decoded
// values say. Small builders make a valid entry and a scan document, then add or overwrite keys to
// bend them. Each result is flattened to one string, the scan's JSON after "ok: " or the error's
// kind and message, so successes and failures compare alike. The scan cases set the byte reader
// against DesktopLibraryScan::fromMap on the same value, while the load cases mostly spell out the
// text they expect.
Value entry(const std::string& name)
{
    protocol::LibraryEntry e;
    e.root = "/h";
    e.path = "/h/Documents/" + name;
    e.name = name;
    e.bytes = 10;
    e.identity = e.stamp = "1:2:10:3:4:5:6";
    e.fileId = "1:" + name;
    e.created = e.modified = 1'700'000'000'000;
    e.opened = 1'700'000'000'000;
    return e.toValue();
}

// The extra pairs go after the three fixed ones and replace none of them.
Value document(List entries, Map more = {})
{
    Map map{{"version", 1}, {"entries", std::move(entries)}, {"scannedAt", 1000}};
    for (auto& item : more)
        map.push_back(std::move(item));
    return Value(std::move(map));
}

// Adds the pair at the end even if the key is already there, which is how a reply comes to hold a
// key twice. The value given must be a map, because asMap() is dereferenced unchecked.
Value append(const Value& map, Value key, Value value)
{
    Map out = *map.asMap();
    out.emplace_back(std::move(key), std::move(value));
    return Value(std::move(out));
}

// Overwrites in place, so the order of the keys stays as it was, and a key that is absent changes
// nothing. Each key must be text because asString() is dereferenced for every pair; a map with a
// numeric key cannot be passed here.
Value replaced(const Value& map, const char* key, Value value)
{
    Map out = *map.asMap();
    for (auto& [k, v] : out)
        if (*k.asString() == key)
            v = value;
    return Value(std::move(out));
}

// "ok: <the scan's document>" or "<kind>: <message>".
template <class R, class Show>
std::string outcome(const R& result, Show show)
{
    // The kind is printed as its number, so the errors expected below begin with "2: ".
    if (!result)
        return std::to_string(static_cast<int>(result.error().kind)) + ": " + result.error().message.toStdString();
    return "ok: " + show(result.value());
}

std::string shown(const bn::ScanPtr& scan) { return scan ? engine::debugString(scan->toJson()) : "none"; }

std::string fromBytes(const Value& reply)
{
    const engine::Bytes bytes = engine::encode(reply);
    engine::Decoder decoder(bytes, 0);
    return outcome(bn::readLibraryScanReply(decoder), shown);
}

// Judges the value as it was built, with no encoding in between. A failure is wrapped as a Result
// of ScanPtr so that outcome() words it exactly as it does for fromBytes.
std::string fromValue(const Value& reply)
{
    auto scan = bn::DesktopLibraryScan::fromMap(reply);
    if (!scan)
        return outcome(bn::Result<bn::ScanPtr>(scan.error()), shown);
    return "ok: " + engine::debugString(scan->toJson());
}

TEST(DesktopLibraryReplies, AScanReadFromBytesIsTheScanItsValueGives)
{
    const Value a = entry("a"), b = entry("b");
    // One entry with three oddities at once: a key that is a number, a second "name" after the
    // valid one, and a key "note" that entry() does not write, holding a list.
    const Value odd = append(append(append(a, 7, "a key of another kind"), "name", "a repeated key"), "note", List{1});
    const Value pathOfB = *b.find("path");
    const struct {
        const char* name;
        Value reply;
    } cases[] = {
        {"as the host writes it",
         document({a, b}, {{"groups", List{List{*a.find("path"), pathOfB, pathOfB, "/h/none"}}},
                           {"duplicatesChecked", true},
                           {"skipped", 3.9},
                           {"complete", true}})},
        {"odd keys in an entry", document({odd, b})},
        {"keys given twice in the document", append(append(document({a}), "entries", List{a, b}), "version", 2)},
        {"numbers with a fraction", document({replaced(replaced(a, "bytes", 12.7), "links", -0.5)})},
        {"an opened time of another type", document({replaced(a, "opened", "soon")})},
        {"a missing key", document({Value(Map{{"path", "/h/x"}})})},
        {"a bad entry after a good one", document({a, entry("")})},
        {"an entry of another type", document({a, 5})},
        {"a repeated path", document({a, b, a})},
        {"version of another type", append(document({a}), "version", 1.0)},
        {"no entries", Value(Map{{"version", 1}, {"scannedAt", 1}})},
        {"too many entries", document(List(100001, Value(Map{})))},
        {"groups of another shape", document({a}, {{"groups", List{List{1}}}})},
        {"a time out of range", document({a}, {{"scannedAt", 1e300}})},
        {"no map", Value(List{})},
        {"no reply", Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent reply has a message of its own in the byte reader, so it is held against that
        // fixed text and not against fromValue.
        if (c.reply.isNull())
            EXPECT_EQ(fromBytes(c.reply), "2: The library scan reply is missing");
        else
            EXPECT_EQ(fromBytes(c.reply), fromValue(c.reply));
    }
    // Equality alone would also hold if both sides failed with the same message, so the two cases
    // that must succeed are checked for success as well.
    EXPECT_EQ(fromBytes(cases[0].reply).substr(0, 4), "ok: ");
    EXPECT_EQ(fromBytes(cases[1].reply).substr(0, 4), "ok: ");
}

TEST(DesktopLibraryReplies, TheLoadReplyChecksItsGrantsBeforeItsScan)
{
    const Value grant(Map{{"id", "1"}, {"kind", "files"}, {"path", "/h"}, {"available", true}});
    const auto load = [](const Value& reply) {
        const engine::Bytes bytes = engine::encode(reply);
        engine::Decoder decoder(bytes, 0);
        return outcome(bn::readLibrarySetupReply(decoder), [](const bn::DesktopLibrarySetup& setup) {
            return std::to_string(setup.locations.size()) + " " + shown(setup.scan);
        });
    };
    const Value scan = document({entry("a")});
    EXPECT_EQ(load(Value(Map{{"locations", List{grant}}, {"scan", scan}})), "ok: 1 " + fromValue(scan).substr(4));
    // The scan may come before the locations, and of two "scan" keys the first counts: the later 5
    // would otherwise fail the load.
    EXPECT_EQ(load(Value(Map{{"scan", scan}, {"locations", List{}}, {"scan", 5}})),
              "ok: 0 " + fromValue(scan).substr(4));
    EXPECT_EQ(load(Value(Map{{"locations", List{}}, {"scan", Value()}})), "ok: 0 none");
    EXPECT_EQ(load(Value(Map{{"locations", List{}}})), "ok: 0 none");
    // The scan is bad here too, yet the error is about the absent locations: grants are judged
    // first, whatever stands in the scan.
    EXPECT_EQ(load(Value(Map{{"scan", document({5})}})), "2: The load reply \"locations\" must be a list");
    EXPECT_EQ(load(Value(Map{{"locations", List{5}}, {"scan", 5}})).substr(0, 3), "2: ");
    EXPECT_EQ(load(Value(Map{{"locations", List{}}, {"scan", 5}})), "2: The stored library scan must be a map");
    // A fault inside the scan fails the whole load, with the scan's own message.
    EXPECT_EQ(load(Value(Map{{"locations", List{}}, {"scan", document({5})}})), "2: Desktop entry must be a map");
    EXPECT_EQ(load(Value(List{})), "2: The load reply must be a map");
    EXPECT_EQ(load(Value()), "2: The library load reply is missing");
}

// The host's sentence about removals an earlier run left comes with the load.
TEST(DesktopLibraryReplies, TheLoadReplyCarriesTheHostsNotice)
{
    const auto notice = [](const Value& reply) {
        const engine::Bytes bytes = engine::encode(reply);
        engine::Decoder decoder(bytes, 0);
        return outcome(bn::readLibrarySetupReply(decoder),
                       [](const bn::DesktopLibrarySetup& setup) { return setup.notice.toStdString(); });
    };
    EXPECT_EQ(notice(Value(Map{{"locations", List{}}, {"notice", "\"a.txt\" is at /h/a.txt."}})),
              "ok: \"a.txt\" is at /h/a.txt.");
    // A load without a notice succeeds with empty text; only a notice of the wrong type is an
    // error.
    EXPECT_EQ(notice(Value(Map{{"locations", List{}}})), "ok: ");
    EXPECT_EQ(notice(Value(Map{{"locations", List{}}, {"notice", 5}})), "2: The load reply \"notice\" must be text");
}

}  // namespace
