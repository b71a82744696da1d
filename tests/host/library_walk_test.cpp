// The library walk: which roots and items it takes, what it passes over or
// counts as skipped, its limits, progress and stop.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/StandardCodec.h"
#include "host/src/library/LibraryWalk.h"
#include "library_fixture.h"

namespace {

using namespace library_test;
using bnhost::library::scanLibrary;
using bnhost::library::WalkLimits;

class LibraryWalkTest : public LibraryFixture {
protected:
    // The document as the reply carries it: the walk's encoded bytes, decoded.
    engine::Value scan(const WalkLimits& limits = {})
    {
        events.clear();
        const engine::Bytes bytes = scanLibrary(
                                        scanner(), "s", [this](const engine::Value& e) { events.push_back(e); }, limits)
                                        .encode();
        auto decoded = engine::decode(bytes);
        if (const auto* error = std::get_if<engine::DecodeError>(&decoded))
            ADD_FAILURE() << "the scan document does not decode: " << error->message;
        return std::get_if<engine::Value>(&decoded) ? std::get<engine::Value>(decoded) : engine::Value();
    }
    bool found(const engine::Value& document, const std::string& path)
    {
        const auto all = paths(document);
        return std::find(all.begin(), all.end(), path) != all.end();
    }
    std::vector<engine::Value> events;
};

TEST_F(LibraryWalkTest, NoGrantGivesAnEmptyCompleteScanAndOneLastProgressMap)
{
    grants.grants.clear();
    const engine::Value document = scan();
    EXPECT_EQ(at(document, "entries"), engine::Value(engine::List{}));
    EXPECT_EQ(at(document, "skipped"), engine::Value(0));
    EXPECT_EQ(at(document, "complete"), engine::Value(true));
    EXPECT_EQ(at(document, "duplicatesChecked"), engine::Value(false));
    EXPECT_EQ(at(document, "scannedAt"), engine::Value::integer(now));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], engine::Value(engine::Map{{"session", "s"}, {"checked", 0}, {"paths", engine::List{}}}));
}

TEST_F(LibraryWalkTest, TakesTheSixFoldersAndApplicationsAndPassesOverTheRest)
{
    write(home + "/top.txt");      // directly in the home folder
    write(home + "/Other/o.txt");  // not a file root
    write(home + "/Documents/a.txt");
    write(home + "/Documents/deep/er/b.txt");
    write(home + "/Downloads/c.txt");
    for (const char* excluded : {"node_modules/x.js", "build/out.o", "Shots.photoslibrary/p.jpg", "proj/main.c",
                                 ".hidden/h.txt", "Library/l.txt", ".dot.txt"})
        write(home + "/Documents/" + excluded);
    write(home + "/Documents/proj/package.json", "{}");
    mkdirs(home + "/elsewhere");
    write(home + "/elsewhere/e.txt");
    link(home + "/elsewhere", home + "/Documents/linked");
    ::rmdir((home + "/Movies").c_str());  // a missing file root is passed over
    makeApp(home + "/Applications/Tool.app");
    makeApp(home + "/Applications/Group/Nested.app", "com.example.nested");

    const engine::Value document = scan();
    auto all = paths(document);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{home + "/Applications/Group/Nested.app", home + "/Applications/Tool.app",
                                             home + "/Documents/a.txt", home + "/Documents/deep/er/b.txt",
                                             home + "/Downloads/c.txt"}));
    EXPECT_EQ(at(document, "skipped"), engine::Value(0));
    EXPECT_EQ(at(document, "complete"), engine::Value(true));
    for (const engine::Value& entry : *at(document, "entries").asList())
        EXPECT_EQ(at(entry, "root"), engine::Value(home));  // the grant folder, not the file root
}

TEST_F(LibraryWalkTest, AProjectFileRootIsSkippedWholeAndOverlappingGrantsRecordAFileOnce)
{
    write(home + "/Pictures/package.json", "{}");
    write(home + "/Pictures/p.png");
    write(home + "/Documents/d.txt");
    grants.grant(home + "/Documents", "files");
    const engine::Value document = scan();
    EXPECT_FALSE(found(document, home + "/Pictures/p.png"));
    EXPECT_EQ(paths(document), std::vector<std::string>{home + "/Documents/d.txt"});
}

TEST_F(LibraryWalkTest, DepthFolderAndEntryLimits)
{
    std::string deep = home + "/Documents";
    for (int i = 0; i < 3; ++i)
        deep += "/d" + std::to_string(i);
    write(deep + "/x.txt");
    write(home + "/Documents/d0/y.txt");
    makeApp(home + "/Applications/Kept.app");

    // Folders at the depth limit are listed, their subfolders are not.
    const engine::Value shallow = scan(WalkLimits{.fileDepth = 2});
    EXPECT_TRUE(found(shallow, home + "/Documents/d0/y.txt"));
    EXPECT_FALSE(found(shallow, deep + "/x.txt"));
    EXPECT_EQ(at(shallow, "complete"), engine::Value(true));

    // The folder limit ends the file walk, not the application walk.
    const engine::Value fewFolders = scan(WalkLimits{.folders = 1});
    EXPECT_EQ(at(fewFolders, "complete"), engine::Value(false));
    EXPECT_TRUE(found(fewFolders, home + "/Applications/Kept.app"));

    // The entry limit holds for applications too.
    const engine::Value fewEntries = scan(WalkLimits{.entries = 1});
    EXPECT_EQ(at(fewEntries, "entries").asList()->size(), 1u);
    EXPECT_EQ(at(fewEntries, "complete"), engine::Value(false));
}

TEST_F(LibraryWalkTest, NamesThatAreNotUtf8AndLinkedFoldersOnTheWay)
{
    write(home + "/Documents/caf\xE9.txt");
    write(home + "/Documents/ok.txt");
    const engine::Value document = scan();
    EXPECT_EQ(paths(document), std::vector<std::string>{home + "/Documents/ok.txt"});
    EXPECT_EQ(at(document, "skipped"), engine::Value(1));
}

TEST_F(LibraryWalkTest, AStopEndsTheScanAfterALastProgressMap)
{
    write(home + "/Documents/a.txt");
    stop.set(true);
    EXPECT_EQ(libraryError([&] { scan(); }), bnhost::LibraryError::cancelled);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(at(events.back(), "session"), engine::Value("s"));
}

TEST_F(LibraryWalkTest, ApplicationRulesOnTheWay)
{
    makeApp(home + "/Applications/Mine.app", "com.brightnook.self");
    makeApp(home + "/Applications/Running.app", "com.example.running");
    write(home + "/Applications/NoId.app/Contents/Info.plist", plist(""));
    makeApp(home + "/Applications/a/b/c/Low.app", "com.example.low");
    makeApp(home + "/Applications/a/b/c/d/Deep.app", "com.example.deep");
    makeApp(home + "/Applications/Fine.app", "com.example.fine");
    ownBundle = home + "/Applications/Mine.app";
    running = {home + "/Applications/Running.app"};
    const engine::Value document = scan();
    auto all = paths(document);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{home + "/Applications/Fine.app", home + "/Applications/a/b/c/Low.app"}));
    EXPECT_EQ(at(document, "skipped"), engine::Value(0));
}

}  // namespace
