// The local data record: reading the document (checks and their order),
// the exact written document, and the checked cleanup totals.
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

#include "app/services/LocalData.h"

namespace bn {
namespace {

using nlohmann::json;
// Largest value a counter can hold; adding 1 to it overflows.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Baseline that the reader accepts. The reject cases start from it, so a rejection comes from the
// keys they change.
json validDocument()
{
    return json::parse(R"({"version":1,"dailyRefresh":true,"theme":"system","minimum":52428800,
        "protected":["a","b"],"history":[{"date":"2024-05-01T09:30:00.000Z","files":3,"bytes":null}],
        "cleanup":{"trashedBytes":10,"trashedItems":1,"removedBytes":0,"removedItems":0,"unknownSizeItems":0}})");
}

// A valid document with some keys replaced (a null json value with `erase` removes the key).
json documentWith(const json& changes, std::initializer_list<const char*> erase = {})
{
    // Keys are replaced at the top level only and never merged: giving "cleanup" swaps the whole
    // object, which is how a case can leave it with a single counter. Erasing comes last, so a key
    // named in both places ends up absent.
    json doc = validDocument();
    for (const auto& [key, value] : changes.items())
        doc[key] = value;
    for (const char* key : erase)
        doc.erase(key);
    return doc;
}

// The kind is compared for every row, the text only where `message` is given.
struct RejectCase {
    const char* name;
    json document;
    ErrorKind kind;
    const char* message;  // nullptr: any text
};

// Rows with two faults pin the order of the checks: version, protected, minimum, cleanup,
// dailyRefresh, theme, history. For example, version 2 with an empty protected id must report the
// version. Moving a check in the reader changes which error such a document gives.
TEST(LocalDataReaderTest, RejectsEachFaultWithTheFirstFailingCheck)
{
    // All zero counters are consistent, so each row can break one rule at a time. A braced list
    // becomes a json object only if every element is a pair that starts with a string; {"a", 5} is
    // therefore an array, while this is an object.
    const json emptyCleanup = {
        {"trashedBytes", 0}, {"trashedItems", 0}, {"removedBytes", 0}, {"removedItems", 0}, {"unknownSizeItems", 0}};
    // Changing one counter is enough to reach either kind of fault: trashedBytes -1 is invalid in
    // itself, while trashedBytes 5 is a valid number that contradicts 0 trashed items.
    auto cleanupWith = [&](const char* key, const json& value) {
        json c = emptyCleanup;
        c[key] = value;
        return c;
    };
    // Some rows depend on how json stores numbers. 52428800.0 equals the accepted minimum but is a
    // floating-point value, so it is a type error. 9223372036854775808 is one above the largest
    // qint64 and is held as unsigned, so it has to be refused before it is converted.
    const std::vector<RejectCase> cases = {
        {"missing version", documentWith({}, {"version"}), ErrorKind::Format, "Unsupported local data"},
        {"version 2", documentWith({{"version", 2}}), ErrorKind::Format, "Unsupported local data"},
        {"version text", documentWith({{"version", "1"}}), ErrorKind::Format, "Unsupported local data"},
        {"version before protection", documentWith({{"version", 2}, {"protected", {""}}}), ErrorKind::Format,
         "Unsupported local data"},
        {"protected missing", documentWith({}, {"protected"}), ErrorKind::Type, nullptr},
        {"protected not a list", documentWith({{"protected", "a"}}), ErrorKind::Type, nullptr},
        {"protected holds a number", documentWith({{"protected", {"a", 5}}}), ErrorKind::Type, nullptr},
        {"empty identifier", documentWith({{"protected", {"a", ""}}, {"minimum", 1}}), ErrorKind::Format,
         "Invalid protection record"},
        {"minimum with fraction", documentWith({{"minimum", 52428800.0}}), ErrorKind::Type, nullptr},
        {"minimum missing", documentWith({}, {"minimum"}), ErrorKind::Type, nullptr},
        {"minimum one byte more", documentWith({{"minimum", 52428801}}), ErrorKind::Format, "Invalid threshold"},
        {"minimum before cleanup", documentWith({{"minimum", 0}, {"cleanup", 5}}), ErrorKind::Format,
         "Invalid threshold"},
        {"cleanup not an object", documentWith({{"cleanup", {1, 2}}}), ErrorKind::Type, nullptr},
        {"cleanup key missing", documentWith({{"cleanup", {{"trashedBytes", 0}}}}), ErrorKind::Format,
         "Invalid cleanup total"},
        {"negative counter", documentWith({{"cleanup", cleanupWith("removedItems", -1)}}), ErrorKind::Format,
         "Invalid cleanup total"},
        {"fractional counter", documentWith({{"cleanup", cleanupWith("trashedItems", 1.5)}}), ErrorKind::Format,
         "Invalid cleanup total"},
        {"counter beyond int64", documentWith({{"cleanup", cleanupWith("trashedBytes", 9223372036854775808ull)}}),
         ErrorKind::Format, "Invalid cleanup total"},
        {"trash bytes without items", documentWith({{"cleanup", cleanupWith("trashedBytes", 5)}}), ErrorKind::Format,
         "Inconsistent cleanup total"},
        {"removed bytes without items", documentWith({{"cleanup", cleanupWith("removedBytes", 5)}}), ErrorKind::Format,
         "Inconsistent cleanup total"},
        {"unknown sizes above items", documentWith({{"cleanup", cleanupWith("unknownSizeItems", 1)}}),
         ErrorKind::Format, "Inconsistent cleanup total"},
        {"cleanup before dailyRefresh",
         documentWith({{"cleanup", cleanupWith("trashedBytes", -1)}, {"dailyRefresh", 1}}), ErrorKind::Format,
         "Invalid cleanup total"},
        {"dailyRefresh a number", documentWith({{"dailyRefresh", 1}, {"theme", "neon"}}), ErrorKind::Type, nullptr},
        {"theme missing", documentWith({}, {"theme"}), ErrorKind::Type, nullptr},
        {"theme not a name", documentWith({{"theme", "neon"}, {"history", 5}}), ErrorKind::Argument, nullptr},
        {"history missing", documentWith({}, {"history"}), ErrorKind::Type, nullptr},
        {"history entry not an object", documentWith({{"history", {1}}}), ErrorKind::Type, nullptr},
        {"history date not a text", documentWith({{"history", {{{"date", 5}, {"files", 1}}}}}), ErrorKind::Type,
         nullptr},
        {"history date unparsable", documentWith({{"history", {{{"date", "yesterday"}, {"files", 1}}}}}),
         ErrorKind::Format, nullptr},
        {"history files missing", documentWith({{"history", {{{"date", "2024-01-01T00:00:00Z"}}}}}), ErrorKind::Type,
         nullptr},
        {"history bytes a text",
         documentWith({{"history", {{{"date", "2024-01-01T00:00:00Z"}, {"files", 1}, {"bytes", "9"}}}}}),
         ErrorKind::Type, nullptr},
    };
    for (const RejectCase& c : cases) {
        const auto result = LocalData::fromJson(c.document);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name << ": " << result.error().message.toStdString();
        // Without this test a null message would become an empty QString, and the row would demand
        // an error with no text.
        if (c.message) {
            EXPECT_EQ(result.error().message, QString::fromUtf8(c.message)) << c.name;
        }
    }
}

TEST(LocalDataReaderTest, AcceptsOptionalKeysAndNormalisesLists)
{
    // A repeated id keeps its first place, so x, y, x becomes x, y. Unknown keys such as "extra"
    // are skipped, and without "cleanup" and "dailyRefresh" the reader falls back to zero totals
    // and true.
    json doc = documentWith({{"protected", {"x", "y", "x"}}, {"extra", "ignored"}}, {"cleanup", "dailyRefresh"});
    doc["history"] = json::array();
    // 25 entries are more than the reader keeps. It takes the first 20 in document order, files 0
    // to 19, and cuts the tail without an error. The entries have no "bytes" key, which reads as
    // an unknown size.
    for (int i = 0; i < 25; ++i)
        doc["history"].push_back({{"date", "2024-01-01T00:00:00Z"}, {"files", i}});
    auto result = LocalData::fromJson(doc);
    ASSERT_TRUE(result) << result.error().message.toStdString();
    EXPECT_EQ(result->cleanup, CleanupProgress{});
    EXPECT_TRUE(result->dailyRefresh);
    EXPECT_EQ(result->protectedIds.items(), (QStringList{"x", "y"}));
    ASSERT_EQ(result->history.size(), 20u);
    EXPECT_EQ(result->history.front().files, 0);
    EXPECT_EQ(result->history.back().files, 19);
    EXPECT_FALSE(result->history.front().bytes.has_value());
    EXPECT_TRUE(result->loaded);
    EXPECT_FALSE(result->error.has_value());

    // An explicit null counts the same as a missing key for these two.
    doc["cleanup"] = nullptr;
    doc["dailyRefresh"] = nullptr;
    // An empty list is valid, but leaving the key out is a type error: missing protection must not
    // be taken for no protection.
    doc["protected"] = json::array();
    result = LocalData::fromJson(doc);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->protectedIds.isEmpty());
    EXPECT_TRUE(result->dailyRefresh);
}

// The unknown sizes may not exceed the trashed and removed items together. Here that sum is kMax +
// kMax, which does not fit in a qint64; wrapped around it would be -2, and kMax unknown sizes
// would wrongly look like too many. The bytes are 1 on each side so that the other checks pass.
TEST(LocalDataReaderTest, ItemSumThatOverflowsIsNotInconsistent)
{
    const json doc = documentWith({{"cleanup",
                                    {{"trashedBytes", 1},
                                     {"trashedItems", kMax},
                                     {"removedBytes", 1},
                                     {"removedItems", kMax},
                                     {"unknownSizeItems", kMax}}}});
    const auto result = LocalData::fromJson(doc);
    ASSERT_TRUE(result) << result.error().message.toStdString();
    EXPECT_EQ(result->cleanup.removedItems, kMax);
}

// Compares the text character by character, so key order, the lack of spaces and the explicit null
// for unknown bytes are all part of the format.
TEST(LocalDataDocumentTest, WritesTheExactCompactDocument)
{
    LocalData data = LocalData::defaults();
    data.theme = ThemeMode::Dark;
    data.minimum = 104857600;
    data.dailyRefresh = false;
    // Deliberately not in alphabetical order: the ids are written in the order they were added.
    data.protectedIds = IdSet({"content://b", "content://a"});
    using namespace std::chrono;
    // The time ends in 7 milliseconds and is written with three digits, .007. Adding 250
    // microseconds below needs six digits, .007250, so both forms of the fraction appear.
    const UtcTime when = UtcTime(sys_days(year{2024} / 5 / 1)) + hours(9) + minutes(30) + seconds(5) + milliseconds(7);
    data.history = {ScanSummary{when + microseconds(250), 12, 4096}, ScanSummary{when, 3, std::nullopt}};
    data.cleanup = CleanupProgress{100, 2, 50, 1, 1};
    // `error` and `loaded` are not part of the document. They get values here that the reader
    // never returns on success, so the round trip below shows that neither is stored.
    data.error = QStringLiteral("not written");
    data.loaded = false;

    EXPECT_EQ(
        data.toJsonText(),
        R"({"version":1,"dailyRefresh":false,"theme":"dark","minimum":104857600,)"
        R"("protected":["content://b","content://a"],)"
        R"("history":[{"date":"2024-05-01T09:30:05.007250Z","files":12,"bytes":4096},)"
        R"({"date":"2024-05-01T09:30:05.007Z","files":3,"bytes":null}],)"
        R"("cleanup":{"trashedBytes":100,"trashedItems":2,"removedBytes":50,"removedItems":1,"unknownSizeItems":1}})");

    // Reading it back gives an equal record, loaded and without error.
    auto back = LocalData::fromJson(json::parse(data.toJsonText()));
    ASSERT_TRUE(back);
    // These two fields are the only ones allowed to differ after reading back; a new field that is
    // not written would make this comparison fail.
    LocalData expected = data;
    expected.loaded = true;
    expected.error.reset();
    EXPECT_EQ(back.value(), expected);
}

TEST(LocalDataDocumentTest, DatesAreReadInTheirZoneAndWrittenInUtc)
{
    // The offset is subtracted, 11:30 at +02:00 being 09:30 in UTC, and the single fraction digit
    // is padded to .500.
    const auto plus2 = parseIsoDateTime(QStringLiteral("2024-05-01T11:30:00.5+02:00"));
    ASSERT_TRUE(plus2);
    EXPECT_EQ(formatIsoUtc(*plus2), QStringLiteral("2024-05-01T09:30:00.500Z"));
    // 2024 is a leap year, so February 29 is valid. A space is accepted in place of the T, and all
    // six fraction digits survive.
    EXPECT_EQ(formatIsoUtc(*parseIsoDateTime(QStringLiteral("2024-02-29 23:59:59.123456Z"))),
              QStringLiteral("2024-02-29T23:59:59.123456Z"));
    // Values out of range are refused rather than rolled over: February 29 in 2023, month 13 and
    // hour 25 all fail. Text left over after the zone, as in "Zed", fails too.
    for (const char* bad : {"2023-02-29T00:00:00Z", "2024-13-01", "2024-05-01T25:00:00Z", "", "2024-05-01T09:30Zed"})
        EXPECT_FALSE(parseIsoDateTime(QString::fromUtf8(bad))) << bad;
}

TEST(LocalDataCopyTest, ChangesOnlyTheNamedFieldsAndResolvesTheError)
{
    // The fallback is a useful start because it has an error and is not loaded, so a copy that
    // reset either of them would be noticed.
    const LocalData fallback = LocalData::startupFallback();
    EXPECT_FALSE(fallback.loaded);
    EXPECT_EQ(fallback.error, QStringLiteral("Saved protection is unavailable. Restart or retry in Settings."));

    // Fields left out of the braces keep their value. Designated initializers must follow the
    // declaration order of the struct, so reordering its members breaks calls like this one.
    const LocalData withError = fallback.copy({.minimum = 10485760, .protectedIds = IdSet({"a"})});
    EXPECT_EQ(withError.error, fallback.error);  // kept
    EXPECT_FALSE(withError.loaded);              // never changed by copy
    EXPECT_EQ(withError.minimum, 10485760);
    EXPECT_EQ(withError.copy({.error = QStringLiteral("x")}).error, QStringLiteral("x"));
    // clearError wins when a new error is given in the same call.
    EXPECT_FALSE(withError.copy({.clearError = true, .error = QStringLiteral("x")}).error.has_value());
}

TEST(CleanupProgressTest, AddAndUndoRoundTrip)
{
    // The positions are trashed bytes, trashed items, removed bytes, removed items and items of
    // unknown size. The third argument of add() chooses between the trashed and the removed pair.
    const CleanupProgress start{0, 0, 500, 5, 0};
    const auto added = start.add(100, 1, true, 0);
    ASSERT_TRUE(added);
    EXPECT_EQ(added.value(), (CleanupProgress{100, 1, 500, 5, 0}));
    // With `false` the removed pair grows, 500 + 100 bytes and 5 + 2 items, and one of the two
    // items counts as having an unknown size.
    const auto removed = start.add(100, 2, false, 1);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed.value(), (CleanupProgress{0, 0, 600, 7, 1}));
    // Undo takes from the trashed pair only, so the removed totals of 500 and 5 stay as they were.
    const auto undone = added->undoTrash(100, 1);
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone.value(), start);
}

TEST(CleanupProgressTest, RejectsAmountsThatCannotBeRecordedOrReadBack)
{
    const QString amounts = QStringLiteral("Cleanup amounts must be nonnegative and consistent");
    const QString undo = QStringLiteral("Cannot undo cleanup that was not recorded");
    // Shared start for the simple rows: 100 bytes in 2 trashed items.
    const CleanupProgress totals{100, 2, 0, 0, 0};
    struct AddCase {
        CleanupProgress from;
        qint64 bytes, items;
        bool toTrash;
        qint64 unknown;
    };
    // In the overflow rows only the named total exceeds its range. In the last one the trash goes
    // from 1 item to 2 and the bytes stay at 1, so nothing but kMax + 1 unknown sizes can cause
    // the refusal.
    for (const AddCase& c : std::vector<AddCase>{
             {totals, -1, 1, true, 0},
             {totals, 1, -1, true, 0},
             {totals, 1, 1, true, -1},
             {totals, 1, 1, true, 2},                             // more unknown sizes than items
             {CleanupProgress{}, 5, 0, false, 0},                 // bytes without any items
             {CleanupProgress{kMax, 1, 0, 0, 0}, 1, 1, true, 0},  // bytes overflow
             {CleanupProgress{1, kMax, 0, 0, 0}, 1, 1, true, 0},  // items overflow
             {CleanupProgress{1, 1, 0, 0, kMax}, 0, 1, true, 1},  // unknown sizes overflow
         }) {
        const auto result = c.from.add(c.bytes, c.items, c.toTrash, c.unknown);
        ASSERT_FALSE(result) << c.bytes << " " << c.items << " " << c.unknown;
        EXPECT_EQ(result.error().kind, ErrorKind::Argument);
        EXPECT_EQ(result.error().message, amounts);
    }

    // One trashed item of unknown size. undoTrash is not told how many unknown sizes to take back,
    // so undoing this item would leave 0 items with 1 unknown size.
    const CleanupProgress withUnknown{0, 1, 0, 0, 1};
    // Undo must also refuse results that the reader would reject as inconsistent, because a record
    // saved with them could not be loaded again. Taking 10 bytes and 2 items from 100 and 2 is
    // such a case, though neither amount is too large by itself.
    const std::vector<std::tuple<CleanupProgress, qint64, qint64>> undos = {
        {totals, 101, 1},                      // more bytes than moved
        {totals, 10, 3},                       // more items than moved
        {totals, -1, 1},     {totals, 10, 2},  // no items left but 90 bytes: unreadable totals
        {withUnknown, 0, 1},                   // fewer items than unknown sizes left
    };
    for (const auto& [from, bytes, items] : undos) {
        const auto result = from.undoTrash(bytes, items);
        ASSERT_FALSE(result) << bytes << " " << items;
        EXPECT_EQ(result.error().message, undo);
    }
}

}  // namespace
}  // namespace bn
