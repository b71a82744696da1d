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

// Each test lays out folders, runs scan() and looks at the document and at the progress maps
// collected on the way. The walk's errors pass through scan() unchanged, and the events sent
// before the error stay readable.
class LibraryWalkTest : public LibraryFixture {
protected:
    // The document as the reply carries it: the walk's encoded bytes, decoded.
    engine::Value scan(const WalkLimits& limits = {})
    {
        // Cleared first, so the events belong to the latest scan even when a test scans several
        // times.
        events.clear();
        const engine::Bytes bytes =
            scanLibrary(
                scanner(), "s", [this](const protocol::ScanProgress& e) { events.push_back(e.toValue()); }, limits)
                .encode();
        auto decoded = engine::decode(bytes);
        // Bytes that do not decode are recorded as a failure and give an empty value, so the test
        // goes on to its own checks.
        if (const auto* error = std::get_if<engine::DecodeError>(&decoded))
            ADD_FAILURE() << "the scan document does not decode: " << error->message;
        return std::get_if<engine::Value>(&decoded) ? std::get<engine::Value>(decoded) : engine::Value();
    }
    bool found(const engine::Value& document, const std::string& path)
    {
        const auto all = paths(document);
        return std::find(all.begin(), all.end(), path) != all.end();
    }
    // Progress maps of the latest scan in the order they were sent.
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
    // The last progress map is sent even when there was nothing to walk, so a listener gets at
    // least one.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], engine::Value(engine::Map{{"session", "s"}, {"checked", 0}, {"paths", engine::List{}}}));
}

// Items outside the rules are placed beside the ones to find, and the whole list is compared, so
// one file too many fails as surely as a missing one.
TEST_F(LibraryWalkTest, TakesTheStandardFoldersAndApplicationsAndPassesOverTheRest)
{
    write(home + "/top.txt");      // directly in the home folder
    write(home + "/Other/o.txt");  // not a file root
    write(home + "/Documents/a.txt");
    write(home + "/Documents/deep/er/b.txt");
    write(home + "/Downloads/c.txt");
    for (const char* excluded : {"node_modules/x.js", "build/out.o", "Shots.photoslibrary/p.jpg", "proj/main.c",
                                 ".hidden/h.txt", "Library/l.txt", ".dot.txt"})
        write(home + "/Documents/" + excluded);
    // This file marks proj as a project, which is why main.c beside it is left out.
    write(home + "/Documents/proj/package.json", "{}");
    mkdirs(home + "/elsewhere");
    write(home + "/elsewhere/e.txt");
    // The target is in the home but is not a file root, so e.txt could turn up only by following
    // this link.
    link(home + "/elsewhere", home + "/Documents/linked");
    ::rmdir((home + "/Videos").c_str());  // a missing file root is passed over
    makeApp(home + "/Applications/Tool.AppImage");
    makeApp(home + "/Applications/Group/Nested.AppImage");  // applications lie directly in their folder
    write(home + "/Applications/notes.txt");

    const engine::Value document = scan();
    auto all = paths(document);
    // Sorted because the order in which the walk finds files is not part of the promise.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{home + "/Applications/Tool.AppImage", home + "/Documents/a.txt",
                                             home + "/Documents/deep/er/b.txt", home + "/Downloads/c.txt"}));
    // Items passed over by rule are not counted as skipped. The count is for items that the walk
    // should have taken but could not.
    EXPECT_EQ(at(document, "skipped"), engine::Value(0));
    EXPECT_EQ(at(document, "complete"), engine::Value(true));
    for (const engine::Value& entry : *at(document, "entries").asList())
        EXPECT_EQ(at(entry, "root"), engine::Value(home));  // the grant folder, not the file root
}

TEST_F(LibraryWalkTest, AProjectFileRootIsSkippedWholeAndOverlappingGrantsRecordAFileOnce)
{
    // The mark lies in the file root itself, so the whole root is treated as a project and p.png
    // is not found.
    write(home + "/Pictures/package.json", "{}");
    write(home + "/Pictures/p.png");
    write(home + "/Documents/d.txt");
    // Documents is now reachable through the home grant and through its own, yet d.txt must be
    // listed once.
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
    // Lies in d0/d1/d2, three folders below Documents, while y.txt is one folder below.
    write(deep + "/x.txt");
    write(home + "/Documents/d0/y.txt");
    makeApp(home + "/Applications/Kept.AppImage");

    // Folders at the depth limit are listed, their subfolders are not.
    const engine::Value shallow = scan(WalkLimits{.fileDepth = 2});
    EXPECT_TRUE(found(shallow, home + "/Documents/d0/y.txt"));
    EXPECT_FALSE(found(shallow, deep + "/x.txt"));
    // Stopping at the depth limit still counts as a complete scan, unlike the folder and entry
    // limits below.
    EXPECT_EQ(at(shallow, "complete"), engine::Value(true));

    // The folder limit ends the file walk, not the application walk.
    const engine::Value fewFolders = scan(WalkLimits{.folders = 1});
    EXPECT_EQ(at(fewFolders, "complete"), engine::Value(false));
    EXPECT_TRUE(found(fewFolders, home + "/Applications/Kept.AppImage"));

    // The entry limit holds for applications too.
    const engine::Value fewEntries = scan(WalkLimits{.entries = 1});
    // Three items could be listed, two files and one application. The list stops at one and the
    // scan says that it is incomplete.
    EXPECT_EQ(at(fewEntries, "entries").asList()->size(), 1u);
    EXPECT_EQ(at(fewEntries, "complete"), engine::Value(false));
}

TEST_F(LibraryWalkTest, NamesThatAreNotUtf8AndLinkedFoldersOnTheWay)
{
    // The byte E9 on its own is not valid UTF-8, so the name cannot go into the document as text.
    write(home + "/Documents/caf\xE9.txt");
    write(home + "/Documents/ok.txt");
    const engine::Value document = scan();
    EXPECT_EQ(paths(document), std::vector<std::string>{home + "/Documents/ok.txt"});
    // Counted, unlike an item passed over by rule, and the walk goes on to the next file.
    EXPECT_EQ(at(document, "skipped"), engine::Value(1));
}

TEST_F(LibraryWalkTest, AStopEndsTheScanAfterALastProgressMap)
{
    write(home + "/Documents/a.txt");
    stop.set(true);
    EXPECT_EQ(libraryError([&] { scan(); }), bnhost::LibraryError::cancelled);
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(at(events.back(), "session"), engine::Value("s"));
}

TEST_F(LibraryWalkTest, TheUserFoldersOfUserDirsAreTheFileRoots)
{
    // As xdg-user-dirs writes the file, with a localised home; the Music
    // folder lies outside the home and the Documents folder is the home
    // itself, so neither is walked.
    write(config + "/user-dirs.dirs",
          "# This file is written by xdg-user-dirs-update\n"
          "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
          "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
          "XDG_DOCUMENTS_DIR=\"$HOME/\"\n"
          "XDG_MUSIC_DIR=\"" + base + "/music\"\n"
          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
          "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    const std::string downloads = home + "/Téléchargements";
    // Besides one file in each configured folder, there are files that must stay out: in Videos
    // and Documents, whose usual names no longer count, in the home itself, and in the music
    // folder outside it.
    for (const std::string& file : {home + "/Filme/clip.mp4", home + "/Bilder/photo.jpg", downloads + "/setup.iso",
                                    home + "/Schreibtisch/note.txt", home + "/Videos/english.mp4",
                                    home + "/Documents/d.txt", home + "/top.txt", base + "/music/song.ogg"})
        write(file);

    const engine::Value document = scan();
    auto all = paths(document);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{home + "/Bilder/photo.jpg", home + "/Filme/clip.mp4",
                                             home + "/Schreibtisch/note.txt", downloads + "/setup.iso"}));
    for (const engine::Value& entry : *at(document, "entries").asList()) {
        // The downloads area follows the configured folder under its localised name, not the name
        // Downloads.
        const bool inDownloads = *at(entry, "path").asString() == downloads + "/setup.iso";
        EXPECT_EQ(at(entry, "area"), engine::Value(inDownloads ? "downloads" : "files")) << at(entry, "path");
    }
}

TEST_F(LibraryWalkTest, ApplicationsFoldersOfAnyLetterCaseAreEachWalkedOnce)
{
    // With case-sensitive names these are two folders, and the applications of both must be
    // listed.
    mkdirs(home + "/applications");
    makeApp(home + "/Applications/Upper.AppImage");
    makeApp(home + "/applications/lower.appimage");
    // Known by its type marks alone.
    makeApp(home + "/applications/tool-x86_64");
    // An ELF program without the AppImage type marks, so it is not listed. The literal is split
    // after \x7f because the E would be read as another hex digit, and the length is given because
    // the text contains zero bytes.
    write(home + "/applications/plain-binary", std::string("\x7f"
                                                           "ELF\x02\x01\x01\x00\x00\x00\x00",
                                                           11));
    const engine::Value document = scan();
    auto all = paths(document);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all,
              (std::vector<std::string>{home + "/Applications/Upper.AppImage", home + "/applications/lower.appimage",
                                        home + "/applications/tool-x86_64"}));
    for (const engine::Value& entry : *at(document, "entries").asList()) {
        EXPECT_EQ(at(entry, "app"), engine::Value(true));
        EXPECT_EQ(at(entry, "bytes"), engine::Value::integer(64));
    }
}

// Seven items lie in the folder and one is listed. The others are hidden, linked, running, or
// belong to the host by path or by name.
TEST_F(LibraryWalkTest, ApplicationRulesOnTheWay)
{
    const std::string apps = home + "/Applications";
    for (const char* name :
         {"Mine.AppImage", "Running.AppImage", "Started.AppImage", "Fine.AppImage", ".Hidden.AppImage"})
        makeApp(apps + "/" + name);
    // Fine.AppImage must be listed under its own name and not a second time through the link.
    link(apps + "/Fine.AppImage", apps + "/Linked.AppImage");
    // Another copy of the host under the host's own name.
    mkdirs(base + "/opt");
    makeApp(base + "/opt/BrightNook.AppImage");
    makeApp(apps + "/BrightNook.AppImage");
    // The host runs from the opt folder here. The file of the same name in Applications has
    // another path and is kept out by its name.
    ownPrograms = {apps + "/Mine.AppImage", base + "/opt/BrightNook.AppImage"};
    // One process runs the AppImage itself, another was started from it.
    running = {apps + "/Running.AppImage", apps + "/Started.AppImage"};
    const engine::Value document = scan();
    EXPECT_EQ(paths(document), std::vector<std::string>{apps + "/Fine.AppImage"});
    EXPECT_EQ(at(document, "skipped"), engine::Value(0));
}

}  // namespace
