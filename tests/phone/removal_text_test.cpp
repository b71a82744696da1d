// The removal confirmation's sentences: the dialog's text for a selection and
// the report after a deletion call.
#include <gtest/gtest.h>

#include "app/features/cleanup/presentation/RemovalText.h"
#include "tests/phone/media_builders.h"

namespace {

using bntest::photoItem;

TEST(RemovalTextTest, StatesWhatWillGo)
{
    // Sizes are shown in decimal units: 1536 * 1024 is 1,572,864 bytes, which reads 1.6 MB.
    // Together with b's 524,288 it makes 2,097,152, which reads 2.1 MB.
    const auto a = photoItem("a", 1536 * 1024);
    const auto b = photoItem("b", 512 * 1024);
    // The size value itself stays; only the flag says it can't be used. One such item is enough to
    // replace the total with a count of items.
    const auto unknown = bntest::with(b, [](auto& i) { i.sizeKnown = false; });
    const bn::MediaGroups pair = {{a, b}};
    const QString warning = QStringLiteral(
        "This cannot be undone. Android will ask for media confirmation. Selected "
        "documents may be deleted immediately.");
    struct Case {
        const char* name;
        bn::MediaItems selected;
        bn::MediaGroups groups;
        std::optional<QString> detail;
        QString text;
    };
    // The detail comes first, then the selection, the warning and last the note on whole groups.
    // That note needs every member selected: with a alone, b is kept and the note is left out.
    const Case cases[] = {
        {"known sizes", {a, b}, {}, {}, "2.1 MB selected.\n\n" + warning},
        {"one size unknown", {a, unknown}, {}, {}, "2 items selected.\n\n" + warning},
        {"a whole duplicate group",
         {a, b},
         pair,
         {},
         "2.1 MB selected.\n\n" + warning + "\n\nEvery copy in 1 group is selected. None will be kept."},
        {"part of a group", {a}, pair, {}, "1.6 MB selected.\n\n" + warning},
        {"with a detail",
         {a},
         {},
         QStringLiteral("Entire photos."),
         "Entire photos.\n\n1.6 MB selected.\n\n" + warning},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bn::removalText(c.selected, c.groups, c.detail), c.text) << c.name;
    EXPECT_EQ(bn::removalTitle(2), QStringLiteral("Permanently delete 2 files?"));
}

TEST(RemovalTextTest, ReportsOnlyWhatTheCallDid)
{
    // Builds the reply of a call that ran and has no message of its own, so the report is made
    // from the three lists and the cancelled flag.
    const auto outcome = [](QStringList removed, QStringList failed, QStringList unverified, bool cancelled = false) {
        return bn::DeletionReply{false, bn::DeletionOutcome{cancelled, removed, failed, unverified}, std::nullopt};
    };
    struct Case {
        const char* name;
        bn::DeletionReply reply;
        std::optional<QString> report;
    };
    // The confirmed count is given even when it is 0, while failed and unverified counts appear
    // only when there are some. A reply's own message follows the counts, or stands alone when
    // there is no outcome. An empty reply gives no report at all.
    const Case cases[] = {
        {"refused", bn::DeletionReply{}, std::nullopt},
        {"failed call",
         {false, std::nullopt, QStringLiteral("Deletion could not be verified.")},
         QStringLiteral("Deletion could not be verified.")},
        {"cancelled", outcome({}, {}, {}, true), QStringLiteral("Deletion cancelled.")},
        {"one", outcome({"a"}, {}, {}), QStringLiteral("1 removal confirmed.")},
        {"none removed, two failed", outcome({}, {"a", "b"}, {}), QStringLiteral("0 removals confirmed. 2 failed.")},
        {"with unverified", outcome({"a", "b"}, {}, {"c"}), QStringLiteral("2 removals confirmed. 1 unverified.")},
        {"with files gone before",
         {false, bn::DeletionOutcome{false, {"a"}, {}, {}}, QStringLiteral("b.png was no longer on the phone.")},
         QStringLiteral("1 removal confirmed. b.png was no longer on the phone.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bn::removalReport(c.reply), c.report) << c.name;
}

}  // namespace
