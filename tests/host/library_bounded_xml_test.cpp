// The linear first pass over the recent-files list: limits on
// attributes, elements and depth, and the stop request.
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/src/library/BoundedXml.h"
#include "host/src/library/LastOpened.h"

namespace {

using bnhost::library::checkXml;
using bnhost::library::DesktopLastUsed;
using bnhost::library::XmlCheck;
using bnhost::library::XmlLimits;

// Each attribute starts with a space, so the text can follow a tag name directly, and the names
// are distinct: attributes(2) gives a0="0" a1="1".
std::string attributes(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text;
}

// Opening and closing tags are gathered separately and joined, so nested(2) gives <e><e></e></e>.
// The element count equals the depth.
std::string nested(std::size_t depth)
{
    std::string open, close;
    for (std::size_t i = 0; i < depth; ++i) {
        open += "<e>";
        close += "</e>";
    }
    return open + close;
}

// Counts the requests it answers; stops from the `stopAt`th on.
struct CountingStop {
    // Read after the walk, so callers pass the object through std::ref; a copy would keep its own
    // count.
    int asked = 0;
    int stopAt;
    // With stopAt 3 the answers are false, false, true, and true from then on.
    bool operator()() { return ++asked >= stopAt; }
};

TEST(BoundedXml, CountsWhatTheReaderWouldCheckAndNothingElse)
{
    // The limits are inclusive: four attributes pass, five do not. nested(4) has four elements,
    // under the limit of six, so only its depth can trip. The root counts as an element, so six
    // children make seven.
    const XmlLimits limits{.maxAttributes = 4, .maxElements = 6, .maxDepth = 3};
    struct Case {
        const char* what;
        std::string xml;
        XmlCheck expected;
    };
    const Case cases[] = {
        {"four attributes", "<r" + attributes(4) + "/>", XmlCheck::within},
        {"five attributes", "<r" + attributes(5) + "/>", XmlCheck::overLimit},
        {"five in a tag left open", "<r" + attributes(5), XmlCheck::overLimit},
        {"= and > inside quoted values", R"(<r a="x=y>z" b='=>=' c="1" d="2"/>)", XmlCheck::within},
        {"= in text, comments and CDATA", "<r>a=b=c=d=e<!-- a=b=c=d=e=f --><![CDATA[ <x a=1 b=2 c=3 d=4 e=5> ]]></r>",
         XmlCheck::within},
        {"namespace declarations count", R"(<r xmlns="u" xmlns:a="u" xmlns:b="u" xmlns:c="u" xmlns:d="u"/>)",
         XmlCheck::overLimit},
        {"depth three", nested(3), XmlCheck::within},
        {"depth four", nested(4), XmlCheck::overLimit},
        {"empty elements do not nest", "<r><e/><e/><e/><e/><e/></r>", XmlCheck::within},
        {"seven elements", "<r><e/><e/><e/><e/><e/><e/></r>", XmlCheck::overLimit},
        {"a document type without a subset", R"(<!DOCTYPE plist PUBLIC "-//x//EN" "a[1].dtd"><r/>)", XmlCheck::within},
        {"a document type with entity declarations", R"(<!DOCTYPE r [<!ENTITY a "<x b='1'/>">]><r>&a;</r>)",
         XmlCheck::overLimit},
        {"malformed but within the limits", "<r><e a=1 b=2></r", XmlCheck::within},
    };
    // The result within speaks of the limits alone; the malformed row gets it too.
    for (const Case& c : cases)
        EXPECT_EQ(checkXml(c.xml, limits), c.expected) << c.what;
}

TEST(BoundedXml, AStopRequestEndsTheWalkOverALargeDocument)
{
    // One long element and a long run of text: the walk asks in both.
    for (const std::string& xml : {"<r" + attributes(50'000) + "/>", "<r>" + std::string(1 << 20, 'x') + "</r>"}) {
        CountingStop stop{.stopAt = 3};
        // The attribute limit is raised above 50,000, or the long element could end as overLimit
        // before the third request.
        EXPECT_EQ(checkXml(xml, {.maxAttributes = 100'000}, std::ref(stop)), XmlCheck::stopped);
        // Exactly three also means that the walk does not ask again once it has been told to stop.
        EXPECT_EQ(stop.asked, 3);
    }
}

TEST(BoundedXml, AHostileRecentFilesListGivesNothing)
{
    // One bookmark with 160,000 attributes (about 1.8 MB) and one with
    // nesting thousands deep: the reader would check them quadratically.
    const std::string many =
        "<xbel><bookmark href=\"file:///h/a\" visited=\"2022-01-01T00:00:00Z\"" + attributes(160'000) + "/></xbel>";
    const std::string deep = "<xbel><bookmark href=\"file:///h/a\" visited=\"2022-01-01T00:00:00Z\">" + nested(20'000)
                             + "</bookmark></xbel>";
    for (const std::string& xbel : {many, deep}) {
        const auto times = DesktopLastUsed::parseRecentFiles(xbel);
        // A list over the limits gives an empty result, not a missing one. A missing result means
        // a stopped reading, as the next test shows.
        ASSERT_TRUE(times);
        EXPECT_TRUE(times->empty());
    }

    // Within the limits they are read.
    const auto fine = DesktopLastUsed::parseRecentFiles(
        "<xbel xmlns:bookmark=\"u\"><bookmark href=\"file:///h/a\" visited=\"2022-01-01T00:00:00Z\"/></xbel>");
    // Guards the dereference below, and shows that the empty results above come from the limits
    // and not from the shape of the bookmark.
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->size(), 1u);
}

TEST(BoundedXml, AStopWhileReadingLeavesTheListToBeReadAgain)
{
    std::string xbel = "<xbel>";
    for (int i = 0; i < 3000; ++i)
        xbel += "<bookmark href=\"file:///h/f" + std::to_string(i) + "\" visited=\"2022-01-01T00:00:00Z\"/>";
    xbel += "</xbel>";
    CountingStop stop{.stopAt = 2};
    // The second request is answered with a stop, and the entries read up to then are not handed
    // out as a partial list.
    EXPECT_FALSE(DesktopLastUsed::parseRecentFiles(xbel, std::ref(stop)));

    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const std::string folder = data.path().toStdString();
    // The temporary stream is closed at the end of this statement, so the whole list is on disk
    // before the first refresh.
    std::ofstream(folder + "/recently-used.xbel") << xbel;
    DesktopLastUsed recent(folder);
    // Stops at the first request, so the lookup after it finds no time for a file that is in the
    // list.
    recent.refresh([] { return true; });
    EXPECT_FALSE(recent.lastUsed("/h/f7", std::nullopt));
    // The file did not change, but the stopped reading was not kept.
    recent.refresh({});
    EXPECT_EQ(recent.lastUsed("/h/f7", std::nullopt), 1640995200000);
}

}  // namespace
