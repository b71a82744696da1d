// Counts with their nouns: the singular only for one, the number as the
// user's locale writes it.
#include <gtest/gtest.h>

#include <QLocale>

#include "app/core/utils/CountText.h"

namespace bn {
namespace {

TEST(CountText, NounFollowsTheCountAndTheNumberTheLocale)
{
    const QLocale previous;
    struct Case {
        QLocale locale;
        qint64 count;
        const char* expected;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 1, "1 folder"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0, "0 folders"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 32094, "32,094 folders"},
        {QLocale(QLocale::German, QLocale::Germany), 32094, "32.094 folders"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(countText(c.count, "folder", "folders"), QString::fromLatin1(c.expected)) << c.count;
    }
    QLocale::setDefault(previous);
}

}  // namespace
}  // namespace bn
