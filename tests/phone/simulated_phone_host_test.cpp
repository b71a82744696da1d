// The simulated phone host itself: which files of the folder it lists, that a
// new listing sees the folder as it is now, and that a scripted fault is
// spent only by a call it is meant for.
#include <QDir>
#include <QFile>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "app/services/media/PlatformMediaGateway.h"
#include "engine/MethodChannel.h"
#include "protocol/Channels.h"
#include "tests/phone/phone_fixture.h"

namespace {

using bntest::await;
using phonesim::Fault;

class SimulatedPhoneHostTest : public bntest::PhoneFixture {
protected:
    QStringList listedUris()
    {
        auto gw = gateway();
        const QString token = QStringLiteral("t%1").arg(++tokens_);
        EXPECT_TRUE(await(gw->begin(token)).ok());
        const auto page = await(gw->page(token, bn::MediaKind::Image, 0));
        EXPECT_TRUE(await(gw->end(token)).ok());
        QStringList uris;
        if (page.ok())
            for (const bn::MediaItem& item : page->items)
                uris << item.uri;
        return uris;
    }
    int tokens_ = 0;
};

TEST_F(SimulatedPhoneHostTest, HiddenFilesAndFoldersAreNotMedia)
{
    photo(QStringLiteral("DCIM/a.png"), 1);
    photo(QStringLiteral("DCIM/.thumbnails/a_thumb.png"), 1);
    photo(QStringLiteral("DCIM/.pending-b.png"), 2);
    photo(QStringLiteral(".phone-sim-trash/DCIM/c.png"), 3);
    photo(QStringLiteral("Pictures/.hidden/deep/d.png"), 4);
    photo(QStringLiteral("Pictures/e.png"), 5);
    QStringList listed;
    for (const auto& file : phonesim::listMediaFolder(media()).files)
        listed << file.relativePath;
    EXPECT_EQ(listed, (QStringList{"DCIM/a.png", "Pictures/e.png"}));
}

// The walk follows no link and opens nothing that is not a regular file
// (a pipe would wait for a writer).
TEST_F(SimulatedPhoneHostTest, LinksAndSpecialFilesAreNotMedia)
{
    photo(QStringLiteral("Pictures/a.png"), 1);
    photo(QStringLiteral("elsewhere/b.png"), 2);
    const QString root = media();
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/Pictures/a.png"), root + QStringLiteral("/Pictures/link.png")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/elsewhere"), root + QStringLiteral("/Linked")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/Pictures/pipe.png")).constData(), 0600), 0);
    QStringList listed;
    for (const auto& file : phonesim::listMediaFolder(media()).files)
        listed << file.relativePath;
    EXPECT_EQ(listed, (QStringList{"Pictures/a.png", "elsewhere/b.png"}));
}

// A path that is not UTF-8 has no uri that names it: converting it would
// give a name that another file may carry (both of these read back as
// "\uFFFD.png"). Such files are left out and counted on their kind's last
// page, whether the bad bytes are in the file's name or a folder's.
TEST_F(SimulatedPhoneHostTest, PathsThatAreNotUtf8AreSkippedAndCounted)
{
    photo(QStringLiteral("a.png"), 1);
    copy(QStringLiteral("a.png"), QStringLiteral("a-copy.png"));
    photo(QStringLiteral("b.png"), 2);
    ASSERT_TRUE(phonesim::writeFakeVideo(media() + QStringLiteral("/clip.mp4"), 4096));
    ASSERT_TRUE(QDir(media()).mkpath(QStringLiteral("folder")));
    const QByteArray root = QFile::encodeName(media()) + '/';
    const struct {
        const char* from;
        QByteArray to;
    } renames[] = {
        {"a-copy.png", "\xff.png"},            // a real copy of a.png
        {"b.png", "\xfe.png"},                 // the same name as the one above, once converted
        {"folder", "Folder\xc3("},             // a folder's name cut inside a character
        {"clip.mp4", "clip\xed\xa0\x80.mp4"},  // an encoded surrogate
    };
    photo(QStringLiteral("folder/c.png"), 3);
    for (const auto& rename : renames)
        ASSERT_EQ(std::rename((root + rename.from).constData(), (root + rename.to).constData()), 0) << rename.from;

    // QTemporaryDir cannot remove what it cannot name.
    const auto cleanUp = qScopeGuard([&] {
        for (const auto& rename : renames)
            std::rename((root + rename.to).constData(), (root + rename.from).constData());
    });
    const phonesim::MediaFolderListing listing = phonesim::listMediaFolder(media());
    ASSERT_EQ(listing.files.size(), 1u);
    EXPECT_EQ(listing.files[0].uri, QStringLiteral("sim:a.png"));
    EXPECT_EQ(listing.skippedImages, 3);
    EXPECT_EQ(listing.skippedVideos, 1);

    // Through the channel: the items, and the counts on each kind's last page.
    host();
    auto gw = gateway();
    ASSERT_TRUE(await(gw->begin(QStringLiteral("t"))).ok());
    const auto images = await(gw->page(QStringLiteral("t"), bn::MediaKind::Image, 0));
    const auto videos = await(gw->page(QStringLiteral("t"), bn::MediaKind::Video, 0));
    ASSERT_TRUE(await(gw->end(QStringLiteral("t"))).ok());
    ASSERT_TRUE(images.ok() && videos.ok());
    ASSERT_EQ(images->items.size(), 1u);
    EXPECT_EQ(images->items[0].uri, QStringLiteral("sim:a.png"));
    EXPECT_EQ(images->skipped, 3);
    EXPECT_TRUE(videos->items.empty());
    EXPECT_EQ(videos->skipped, 1);

    // Nothing can be measured, previewed or deleted through a converted name.
    for (const QString& uri : {QStringLiteral("sim:\uFFFD.png"), QStringLiteral("sim:Folder\uFFFD(/c.png")}) {
        ASSERT_TRUE(await(gw->begin(QStringLiteral("u"))).ok());
        bn::MediaItem item;
        item.uri = uri;
        EXPECT_FALSE(await(gw->measure(QStringLiteral("u"), item, true)).ok()) << uri.toStdString();
        ASSERT_TRUE(await(gw->end(QStringLiteral("u"))).ok());
        const auto thumbnail = await(gw->thumbnail(uri));
        EXPECT_TRUE(thumbnail.ok() && !thumbnail.value()) << uri.toStdString();
        const auto deleted = await(gw->deleteItems({uri}));
        ASSERT_TRUE(deleted.ok());
        EXPECT_TRUE(deleted->removed.isEmpty());
    }
    for (const char* left : {"\xff.png", "\xfe.png"})
        EXPECT_EQ(::access((root + left).constData(), F_OK), 0) << "still in its place";
}

// A page carries each listed file as its item map (encoded once, when the
// folder is listed), with the cursor and the end as the page asks, also when
// a fault holds the cursor back.
TEST_F(SimulatedPhoneHostTest, APageCarriesEachFileAsItsItemMap)
{
    photo(QStringLiteral("a.png"), 1);
    photo(QStringLiteral("DCIM/Screenshots/Screenshot_1.png"), 2);
    ASSERT_TRUE(phonesim::writeFakeVideo(media() + QStringLiteral("/clip.mp4"), 4096));
    host().addFault({.kind = Fault::Kind::StuckCursor, .method = "page", .times = 1});
    const engine::MethodChannel channel(messenger_, protocol::kMediaChannel);
    const auto page = [&](const char* kind) {
        std::optional<engine::MethodResult> result;
        channel.invokeMethod("page", engine::Map{{"token", "t"}, {"kind", kind}, {"after", 0}},
                             [&](const engine::MethodResult& r) { result = r; });
        EXPECT_TRUE(bntest::spinUntil([&] { return result.has_value(); }));
        return result && result->isSuccess() ? result->value() : engine::Value();
    };
    const engine::Value stuck = page("image");
    const engine::Value images = page("image");
    const engine::Value videos = page("video");
    std::vector<engine::Value> expected;
    for (const auto& file : host().files())
        expected.push_back(file.toValue());
    ASSERT_EQ(expected.size(), 3u);
    const auto items = [](const engine::Value& reply) {
        const engine::Value* list = reply.find("items");
        return list && list->isList() ? *list->asList() : engine::List();
    };
    // The files are sorted by path: the two images, then the video.
    EXPECT_EQ(items(stuck), (engine::List{expected[0], expected[1]}));
    EXPECT_EQ(*stuck.find("after"), engine::Value(0));
    EXPECT_EQ(items(images), (engine::List{expected[0], expected[1]}));
    EXPECT_EQ(*images.find("after"), engine::Value(2));
    EXPECT_EQ(*images.find("done"), engine::Value(true));
    EXPECT_EQ(items(videos), engine::List{expected[2]});
}

// The first page waits for a listing made on the host's threads. A host
// may go meanwhile: the page is then answered from the listing already made
// or left unanswered (not implemented), and nothing touches the gone host.
TEST_F(SimulatedPhoneHostTest, AHostMayGoWhileItLists)
{
    photo(QStringLiteral("a.png"), 1);
    bool asked = false;
    QObject::connect(&host(), &phonesim::SimulatedPhoneHost::called,
                     [&](const QString& method) { asked = asked || method == QLatin1String("page"); });
    auto gw = gateway();
    ASSERT_TRUE(await(gw->begin(QStringLiteral("t"))).ok());
    const auto page = gw->page(QStringLiteral("t"), bn::MediaKind::Image, 0);
    ASSERT_TRUE(bntest::spinUntil([&] { return asked; }));
    host_.reset();
    const auto answer = await(page);
    EXPECT_TRUE(answer.ok() || answer.error().kind == bn::ErrorKind::NotImplemented);
}

TEST_F(SimulatedPhoneHostTest, ANewListingSeesFilesAddedAndRemovedMeanwhile)
{
    photo(QStringLiteral("a.png"), 1);
    host();
    EXPECT_EQ(listedUris(), QStringList{"sim:a.png"});
    photo(QStringLiteral("b.png"), 2);
    ASSERT_TRUE(QFile::remove(media() + QStringLiteral("/a.png")));
    EXPECT_EQ(listedUris(), QStringList{"sim:b.png"});
    EXPECT_TRUE(host().violations().isEmpty()) << host().violations().join(u'\n').toStdString();
}

// A fault waits for the call it was scripted for: calls of other methods,
// other uris, or one file of a larger delete do not spend it.
TEST_F(SimulatedPhoneHostTest, FaultsAreSpentOnlyByTheirCalls)
{
    photo(QStringLiteral("a.png"), 1);
    photo(QStringLiteral("b.png"), 2);
    photo(QStringLiteral("c.png"), 3);
    host().addFault({.kind = Fault::Kind::MissingDigest, .uri = "sim:a.png", .times = 1});
    host().addFault({.kind = Fault::Kind::DeleteFailed, .method = "delete", .times = 2});
    auto gw = gateway();
    const QString token = QStringLiteral("t");
    ASSERT_TRUE(await(gw->begin(token)).ok());
    const auto page = await(gw->page(token, bn::MediaKind::Image, 0));
    ASSERT_TRUE(page.ok());
    ASSERT_EQ(page->items.size(), 3u);

    // A thumbnail of a does not take the digest fault meant for measuring a.
    ASSERT_TRUE(await(gw->thumbnail(QStringLiteral("sim:a.png")))->has_value());
    EXPECT_FALSE(await(gw->measure(token, page->items[0], true))->digest);
    EXPECT_TRUE(await(gw->measure(token, page->items[0], true))->digest) << "times 1: spent once";
    ASSERT_TRUE(await(gw->end(token)).ok());

    // "times": 2 means two delete calls, whatever the number of files in each.
    const auto first = await(gw->deleteItems({QStringLiteral("sim:a.png"), QStringLiteral("sim:b.png")}));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->failed, (QStringList{"sim:a.png", "sim:b.png"}));
    const auto second = await(gw->deleteItems({QStringLiteral("sim:c.png")}));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->failed, QStringList{"sim:c.png"});
    const auto third = await(gw->deleteItems({QStringLiteral("sim:c.png")}));
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third->removed, QStringList{"sim:c.png"});
}

}  // namespace
