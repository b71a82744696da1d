// Long card lists are built a slice per event-loop turn: the rows handed
// over are the ones a build at once gives, a new build replaces a running
// one, and short lists are built at once.
#include <gtest/gtest.h>

#include <QObject>

#include "app/core/widgets/SlicedRowBuild.h"
#include "tests/support/TestSupport.h"

namespace {

// Checks that a sliced build hands over the same rows as a plain loop would, by giving it a row
// factory and a completion callback and comparing the keys that arrive. rowOf makes rows that can
// be told apart by prefix and index, and keys cuts a row list down to what is compared. The tests
// use slices of 2 and 3 rows, so that longer builds are still running when start returns. They
// then turn the event loop until the rows arrive, and drain it again so that a second or outdated
// handover would show.
bn::CardRow rowOf(const QString& prefix, std::size_t i)
{
    bn::CardRow row;
    row.key = prefix + QString::number(i);
    row.title = QStringLiteral("title %1").arg(i);
    return row;
}

QStringList keys(const std::vector<bn::CardRow>& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << row.key;
    return out;
}

TEST(SlicedRowBuild, HandsOverEveryRowOnceInOrder)
{
    struct Case {
        std::size_t count;
        bool atOnce;
    };
    // With slices of 3, the counts 0 and 3 finish inside start, and 4 is the first that needs a
    // later turn. 10 leaves a last slice of one row, while 12 divides evenly, where a wrong end
    // condition would show.
    const Case cases[] = {{0, true}, {3, true}, {4, false}, {10, false}, {12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QObject owner;
        bn::SlicedRowBuild build(&owner, 3);
        int made = 0;
        std::optional<std::vector<bn::CardRow>> got;
        build.start(
            c.count,
            [&](std::size_t i) {
                ++made;
                return rowOf(QStringLiteral("a"), i);
            },
            [&](std::vector<bn::CardRow> rows) {
                EXPECT_FALSE(got) << "handed over once";
                got = std::move(rows);
            });
        EXPECT_EQ(got.has_value(), c.atOnce);
        if (!c.atOnce) {
            EXPECT_EQ(made, 3) << "one slice before the event loop runs";
        }
        ASSERT_TRUE(bntest::spinUntil([&] { return got.has_value(); }));
        // The wait above stops at the first handover, so a repeated one could still be queued;
        // draining lets it reach the check in the callback.
        bntest::drainEvents();
        std::vector<bn::CardRow> expected;
        for (std::size_t i = 0; i < c.count; ++i)
            expected.push_back(rowOf(QStringLiteral("a"), i));
        EXPECT_EQ(keys(*got), keys(expected));
        EXPECT_EQ(made, int(c.count)) << "each row made once";
        EXPECT_FALSE(build.running());
    }
}

TEST(SlicedRowBuild, ANewBuildReplacesARunningOne)
{
    QObject owner;
    bn::SlicedRowBuild build(&owner, 2);
    int firstDone = 0;
    std::optional<std::vector<bn::CardRow>> got;
    build.start(
        9, [](std::size_t i) { return rowOf(QStringLiteral("old"), i); },
        [&](std::vector<bn::CardRow>) { ++firstDone; });
    // Nine rows in slices of 2 cannot be done yet. If they were, the second start would have
    // nothing to replace.
    ASSERT_TRUE(build.running());
    build.start(
        5, [](std::size_t i) { return rowOf(QStringLiteral("new"), i); },
        [&](std::vector<bn::CardRow> rows) { got = std::move(rows); });
    ASSERT_TRUE(bntest::spinUntil([&] { return got.has_value(); }));
    bntest::drainEvents();
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(keys(*got), (QStringList{"new0", "new1", "new2", "new3", "new4"}));

    // Cancelled: nothing is handed over.
    bool cancelledDone = false;
    build.start(
        9, [](std::size_t i) { return rowOf(QStringLiteral("x"), i); },
        [&](std::vector<bn::CardRow>) { cancelledDone = true; });
    // Cancelled before the event loop has turned, so the build still has rows to make.
    build.cancel();
    bntest::drainEvents();
    EXPECT_FALSE(cancelledDone);
}

}  // namespace
