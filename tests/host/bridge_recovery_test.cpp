// What the start-up recovery could not settle reaches the app: every
// "libraryLoad" of the run answers one sentence that names the item and where
// it is, or counts several and names the first.
#include <fcntl.h>

#include <filesystem>
#include <tuple>

#include "base/Paths.h"
#include "base/Utf8.h"
#include "host/src/bridge/RecoveryNotice.h"
#include "host/src/folders/RemovalJournal.h"
#include "protocol/LoadReply.h"
#include "tests/host/bridge_fixture.h"

namespace {

using bnhost::RemovalRecord;

class RecoveryNoticeTest : public bridgetest::BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        journal = root + "/data/BrightNook/removals";
        outside = root + "/outside";
        bridgetest::makeDir(outside);
        // The home is granted, then the host ends.
        start();
        ASSERT_TRUE(grantWith("developer", home).isSuccess());
        bridge.reset();
    }

    // A deletion record of the file `path` (written first) whose staged name
    // is the file's own: not one the program makes.
    void recordDeletionOf(const std::string& path)
    {
        bridgetest::writeFile(path, "keep");
        RemovalRecord r;
        r.kind = RemovalRecord::Kind::deletion;
        r.id = bnhost::freshRemovalId();
        r.root = home;
        std::tie(r.parent, r.name) = bn::splitParent(path);
        r.staged = r.name;
        r.item = *bn::fs::identityAt(AT_FDCWD, path);
        std::filesystem::create_directories(journal);
        bridgetest::writeFile(journal + "/" + r.id + ".removal", r.toJson());
    }

    std::optional<std::string> notice()
    {
        const engine::MethodResult reply = desktopNow("libraryLoad", engine::Value(engine::Map{}));
        EXPECT_TRUE(reply.isSuccess()) << bridgetest::errorMessage(reply);
        const auto decoded = protocol::LoadReply::fromValue(reply.isSuccess() ? reply.value() : engine::Value());
        EXPECT_TRUE(decoded) << decoded.error().message;
        return decoded ? decoded->notice : std::nullopt;
    }

    std::string journal, outside;
};

TEST_F(RecoveryNoticeTest, EveryLibraryLoadOfTheRunTellsWhatWasSetAside)
{
    start();
    EXPECT_EQ(notice(), std::nullopt) << "nothing to tell";
    bridge.reset();

    recordDeletionOf(outside + "/hostname");
    start();
    const std::string one =
        "The unfinished removal of \"hostname\" from an earlier run was not carried out because "
        "its record could not be verified; the item is at "
        + outside + "/hostname.";
    EXPECT_EQ(notice(), one);
    EXPECT_EQ(notice(), one);
    EXPECT_EQ(bridgetest::readFile(outside + "/hostname"), "keep");
    bridge.reset();

    // Told once: the record was set aside.
    start();
    EXPECT_EQ(notice(), std::nullopt);
    bridge.reset();

    recordDeletionOf(outside + "/passwd");
    recordDeletionOf(home + "/notes.txt");
    bridgetest::writeFile(journal + "/cut.removal", "{\"kind\": \"del");
    start();
    const std::optional<std::string> several = notice();
    ASSERT_TRUE(several);
    EXPECT_TRUE(several->starts_with("3 removals of an earlier run need your attention; the first ")) << *several;
    EXPECT_TRUE(several->ends_with(", and the log lists them all.")) << *several;
    EXPECT_EQ(bridgetest::readFile(outside + "/passwd"), "keep");
    EXPECT_EQ(bridgetest::readFile(home + "/notes.txt"), "keep");
}

// Each kind of problem names the item (or the record) and where it is, as
// text the channel can carry whatever bytes the names hold.
TEST(RecoveryNotice, EachSentenceNamesTheItemAndWhereItIs)
{
    using Kind = bnhost::RecoveryProblem::Kind;
    struct Case {
        bnhost::RecoveryProblem problem;
        std::vector<std::string> named;
    };
    const std::string notUtf8 = "caf\xe9.txt";
    const Case cases[] = {
        {{Kind::refused, "/d/r/set-aside/1.removal", "a.txt", "/h/a.txt", "why"}, {"\"a.txt\"", "at /h/a.txt."}},
        {{Kind::refused, "/d/r/set-aside/1.removal", "a.txt", "", "why"}, {"\"a.txt\"", "no longer where"}},
        {{Kind::unsettled, "/d/r/2.removal", "b", "/h/.brightnook-removing-x", "why"},
         {"\"b\"", "/h/.brightnook-removing-x", "next start"}},
        {{Kind::unreadable, "/d/r/set-aside/3.removal", "", "", "why"}, {"/d/r/set-aside/3.removal"}},
        {{Kind::refused, "/d/r/set-aside/4.removal", notUtf8, "/h/" + notUtf8, "why"}, {"caf\uFFFD.txt"}},
    };
    for (const Case& c : cases) {
        const std::string sentence = bnhost::RecoveryNotice::sentenceOf(c.problem);
        SCOPED_TRACE(sentence);
        EXPECT_TRUE(bn::isValidUtf8(sentence));
        for (const std::string& text : c.named)
            EXPECT_NE(sentence.find(text), std::string::npos) << text;
    }
    bnhost::RecoveryNotice notice;
    notice.add({cases[3].problem, cases[0].problem});
    EXPECT_EQ(notice.text(),
              "2 removals of an earlier run need your attention; the first is an unreadable record, set "
              "aside at /d/r/set-aside/3.removal, and the log lists them all.");
}

}  // namespace
