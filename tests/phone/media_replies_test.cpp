// Reading the media host's replies: every rule that turns a reply into a
// record or fails it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/services/media/MediaReplies.h"

namespace {

using engine::Map;
using engine::Value;

// Builds the smallest item map the reader accepts, then applies the extra entries. A key already
// there is overwritten in place and a new one is appended: {"name", 5} leaves three entries with a
// wrong name, while {"size", 12.9} gives a fourth entry. Each test can so change one thing in an
// otherwise sound item.
Value item(std::initializer_list<std::pair<Value, Value>> extra = {})
{
    Map map{{"uri", "sim:a.png"}, {"name", "a.png"}, {"mime", "image/png"}};
    for (const auto& [k, v] : extra) {
        // Map keeps its entries as a sequence and emplace_back does not look for the key. Without
        // this search an override would leave two entries for one key, and the outcome would hang
        // on which of them the reader finds first.
        bool replaced = false;
        for (auto& [key, value] : map)
            if (key == k) {
                value = v;
                replaced = true;
            }
        if (!replaced)
            map.emplace_back(k, v);
    }
    return map;
}

TEST(MediaReplies, ItemDefaultsAndFlags)
{
    // The defaults differ by flag: a missing exactComparable or sizeKnown reads as true, a missing
    // canDelete as false. A missing size is therefore a known size of 0.
    const auto read = bn::readMediaItem(item());
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read->exactComparable);
    EXPECT_TRUE(read->sizeKnown);
    EXPECT_FALSE(read->canDelete);
    EXPECT_EQ(read->size, 0);
    EXPECT_TRUE(read->path.isEmpty());

    // The number 1 and the text "true" do not switch a flag on, and they do not fail the item
    // either. A flag that is true by default takes an explicit false to turn it off.
    const auto flagged = bn::readMediaItem(item({{"canDelete", 1},
                                                 {"screenshot", "true"},
                                                 {"exactComparable", false},
                                                 {"sizeKnown", Value()},
                                                 {"source", "document"}}));
    ASSERT_TRUE(flagged.ok());
    EXPECT_FALSE(flagged->canDelete) << "only exactly true counts";
    EXPECT_FALSE(flagged->screenshot);
    EXPECT_FALSE(flagged->exactComparable);
    EXPECT_TRUE(flagged->sizeKnown) << "null reads as true";
    EXPECT_TRUE(flagged->isDocument);
}

TEST(MediaReplies, ItemNumbers)
{
    // size is what the reply holds, and size_ and known are what the record should say. For cases
    // with ok false the last two are fillers and are not compared.
    struct Case {
        const char* name;
        Value size;
        bool ok;
        qint64 size_;
        bool known;
    };
    // Two kinds of bad number are kept apart. A negative size is readable but means unknown, so -1
    // gives size 0 with sizeKnown false, although the map has no such flag. NaN, infinity and
    // 1e300 fit no 64-bit integer, so they fail the item.
    const Case cases[] = {
        {"fraction cut toward zero", 12.9, true, 12, true},
        {"null gives 0 and keeps known", Value(), true, 0, true},
        {"int64", Value(std::int64_t(5'000'000'000)), true, 5'000'000'000, true},
        {"negative reads as unknown", -1, true, 0, false},
        {"NaN is a wrong shape", std::numeric_limits<double>::quiet_NaN(), false, 0, false},
        {"infinity is a wrong shape", std::numeric_limits<double>::infinity(), false, 0, false},
        {"beyond 64 bits is a wrong shape", 1e300, false, 0, false},
        {"text is a wrong shape", "12", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = bn::readMediaItem(item({{"size", c.size}}));
        ASSERT_EQ(read.ok(), c.ok);
        // A failed read has no record to look into.
        if (c.ok) {
            EXPECT_EQ(read->size, c.size_);
            EXPECT_EQ(read->sizeKnown, c.known);
        }
    }
    // Dates and dimensions follow the same number rules: -5 and -3 become 0, and 7.5 is cut to 7.
    // The item itself stays valid.
    const auto negative = bn::readMediaItem(item({{"date", -5}, {"width", -3}, {"height", 7.5}}));
    ASSERT_TRUE(negative.ok());
    EXPECT_EQ(negative->date, 0);
    EXPECT_EQ(negative->width, 0);
    EXPECT_EQ(negative->height, 7);
}

TEST(MediaReplies, ItemWrongShapes)
{
    // Each entry breaks a single rule, so a failure points at that rule. path and revision may be
    // left out, but when present they must be text.
    const Value cases[] = {
        Value("not a map"),
        Map{{"name", "a"}, {"mime", "image/png"}},               // no uri
        Map{{"uri", ""}, {"name", "a"}, {"mime", "image/png"}},  // empty uri
        Map{{"uri", "u"}, {"name", 3}, {"mime", "image/png"}},   // name not text
        Map{{"uri", "u"}, {"name", "a"}, {"mime", Value()}},     // null mime
        item({{"path", 4}}),                                     // path not text
        item({{"revision", true}}),
    };
    for (const Value& c : cases)
        EXPECT_FALSE(bn::readMediaItem(c).ok()) << c;
}

TEST(MediaReplies, PagesAccessAndMeasurements)
{
    // A fractional cursor is cut, 10.7 to 10, and done follows the flag rule: 1 is not true, so
    // the page does not count as the last.
    const auto page = bn::readMediaPage(Map{{"items", engine::List{item()}}, {"after", 10.7}, {"done", 1}});
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->after, 10);
    EXPECT_FALSE(page->done);
    EXPECT_EQ(page->skipped, 0);
    EXPECT_FALSE(bn::readMediaPage(Map{{"items", engine::List{}}}).ok()) << "after is required";
    EXPECT_FALSE(bn::readMediaPage(Map{{"after", 0}}).ok()) << "items are required";
    // An entry that is not a map fails the whole page, unlike the unusable numbers further down.
    EXPECT_FALSE(bn::readMediaPage(Map{{"items", engine::List{Value(1)}}, {"after", 0}}).ok());
    EXPECT_FALSE(bn::readMediaPage(Value()).ok());
    // One item with a size no integer holds is left out and counted; the page stands.
    const auto withNaN = bn::readMediaPage(
        Map{{"items", engine::List{item({{"uri", "bad"}, {"size", std::numeric_limits<double>::quiet_NaN()}}),
                                   item({{"uri", "huge"}, {"width", 1e300}}), item({{"uri", "good"}})}},
            {"after", 3},
            {"skipped", 2}});
    ASSERT_TRUE(withNaN.ok());
    ASSERT_EQ(withNaN->items.size(), 1u);
    EXPECT_EQ(withNaN->items[0].uri, QStringLiteral("good"));
    // The host's own count of 2 plus the two items dropped here, one for its size and one for its
    // width.
    EXPECT_EQ(withNaN->skipped, 4);
    EXPECT_FALSE(bn::readMediaPage(Map{{"items", engine::List{item({{"name", 5}})}}, {"after", 0}}).ok())
        << "other wrong shapes still fail the page";

    const auto access = bn::readMediaAccess(Map{{"supported", true}, {"images", "yes"}, {"selected", true}});
    ASSERT_TRUE(access.ok());
    // The parts are supported, images, videos, selected and the selection version. "yes" is not
    // exactly true and videos is missing, so both read false; the version is missing, so nothing
    // follows the last colon.
    EXPECT_EQ(access->fingerprint(), QStringLiteral("true:false:false:true:"));
    EXPECT_FALSE(bn::readMediaAccess(Map{{"selectionVersion", 3}}).ok());
    EXPECT_FALSE(bn::readMediaAccess(Value()).ok());

    // Starts with an unknown size, so that the check below shows the measurement itself turning
    // sizeKnown on.
    const bn::MediaItem photo = *bn::readMediaItem(item({{"sizeKnown", false}}));
    const auto measured = bn::readMediaMeasurement(Map{{"size", 2048}, {"digest", "abc"}}, photo);
    ASSERT_TRUE(measured.ok());
    EXPECT_EQ(measured->item.size, 2048);
    EXPECT_TRUE(measured->item.sizeKnown);
    EXPECT_EQ(measured->digest, QStringLiteral("abc"));
    EXPECT_FALSE(bn::readMediaMeasurement(Map{{"digest", "abc"}}, photo).ok()) << "size is required";
    // A listed item with a negative size reads as unknown, but a measurement exists to supply the
    // size, so here the same value is an error.
    EXPECT_FALSE(bn::readMediaMeasurement(Map{{"size", -4}}, photo).ok());
    EXPECT_FALSE(bn::readMediaMeasurement(Map{{"size", 1}, {"digest", 7}}, photo).ok());

    // Many per call: one entry per item; an entry that is null or unsound
    // leaves that item unmeasured; a list of another length fails the call.
    const bn::MediaItems two = {photo, photo};
    const auto both =
        bn::readMediaMeasurements(Map{{"items", engine::List{Map{{"size", 5}, {"digest", "d"}}, Value()}}}, two);
    ASSERT_TRUE(both.ok());
    ASSERT_EQ(both->size(), 2u);
    ASSERT_TRUE((*both)[0]);
    EXPECT_EQ((*both)[0]->item.size, 5);
    EXPECT_EQ((*both)[0]->digest, QStringLiteral("d"));
    EXPECT_FALSE((*both)[1]);
    // The second entry has no digest and still counts as measured, so the digest is optional. The
    // bad first entry does not pull it down.
    const auto unsound =
        bn::readMediaMeasurements(Map{{"items", engine::List{Map{{"size", -1}}, Map{{"size", 2}}}}}, two);
    ASSERT_TRUE(unsound.ok());
    EXPECT_FALSE((*unsound)[0]);
    EXPECT_TRUE((*unsound)[1]);
    // One entry for two items: as entries carry no uri, nothing would tell which item was
    // measured.
    EXPECT_FALSE(bn::readMediaMeasurements(Map{{"items", engine::List{Map{{"size", 5}}}}}, two).ok());
    EXPECT_FALSE(bn::readMediaMeasurements(Map{}, two).ok());
    EXPECT_FALSE(bn::readMediaMeasurements(Value(), two).ok());
}

TEST(MediaReplies, DeletionPickAndScope)
{
    const auto outcome = bn::readDeletionOutcome(
        Map{{"removed", engine::List{"a", "b", "c"}}, {"failed", engine::List{"d"}}, {"unverified", engine::List{}}});
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome->message().startsWith(QStringLiteral("3 files confirmed removed. 1 failed; 0 could not")));
    // The number 1 stands where a uri text belongs, which fails the whole outcome.
    EXPECT_FALSE(bn::readDeletionOutcome(
                     Map{{"removed", engine::List{1}}, {"failed", engine::List{}}, {"unverified", engine::List{}}})
                     .ok())
        << "elements are checked at once";
    // All three lists must be present, even when empty. A missing list is not read as "none".
    EXPECT_FALSE(bn::readDeletionOutcome(Map{{"removed", engine::List{}}}).ok());

    EXPECT_EQ(*bn::readPickedDocuments(Map{{"cancelled", true}}), QStringLiteral("File selection cancelled."));
    // The two counts choose singular or plural separately: 2 gives "documents" and 1 gives "file".
    EXPECT_EQ(*bn::readPickedDocuments(Map{{"count", 2}, {"ignored", 1}}),
              QStringLiteral("2 local documents available. 1 unsupported or inaccessible file skipped. Photos "
                             "and videos should be scanned through media access."));
    EXPECT_FALSE(bn::readPickedDocuments(Map{{"count", 2}}).ok()) << "never \"null local document(s)\"";

    // A null scope is a valid, empty one, while a list with one element of the wrong type fails as
    // a whole.
    EXPECT_TRUE(bn::readMediaScope(Value())->isEmpty());
    EXPECT_FALSE(bn::readMediaScope(engine::List{"a", 2}).ok());
}

TEST(MediaRecords, AccessLabels)
{
    struct Case {
        bn::MediaAccess access;
        const char* label;
    };
    // The values are supported, images, videos, selected and version. Without support nothing else
    // matters. With both kinds allowed the selected flag does not change the label; with one kind
    // or none it switches to the "Selected media access" wording.
    const Case cases[] = {
        {{}, "Requires Android 11+ or iOS 15+"},
        {{true, true, true, true, ""}, "Photos and videos allowed"},
        {{true, true, false, false, ""}, "Photos only \u00b7 videos not allowed"},
        {{true, false, true, false, ""}, "Videos only \u00b7 photos not allowed"},
        {{true, false, false, false, ""}, "Photo and video access not granted"},
        {{true, true, false, true, ""}, "Selected media access \u00b7 all photos"},
        {{true, false, true, true, ""}, "Selected media access \u00b7 all videos"},
        {{true, false, false, true, ""}, "Selected media access"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.access.label(), QString::fromUtf8(c.label));
}

}  // namespace
