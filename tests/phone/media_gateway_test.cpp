// The media gateway against the simulated phone host: what goes over the
// channel, and what comes back from a real folder.
#include <QCryptographicHash>
#include <QFile>

#include "app/services/media/PlatformMediaGateway.h"
#include "app/services/media/UntrustedImage.h"
#include "tests/phone/phone_fixture.h"
#include "tools/phonesim/src/ImageReplies.h"

namespace {

using bntest::await;
using phonesim::Fault;

// Shared ground for the tests below. photo() puts a picture in the folder the simulated host
// reads, host() reaches that host and its call log, and gateway() gives the object under test,
// wired to the host through messenger_. Calls return futures, so each one goes through await()
// before its result is read.
class MediaGatewayTest : public bntest::PhoneFixture {};

TEST_F(MediaGatewayTest, DesktopAccessSendsNothing)
{
    // Reached before the read, so that the empty call log at the end speaks of a host that was
    // there to be called.
    host();
    // The messenger is still the one that leads to the host; only the platform differs. A stray
    // message would therefore be logged, and the test would fail.
    bn::ProviderContainer desktop({bn::binaryMessengerProvider.overrideWithValue(messenger_),
                                   bn::targetPlatformProvider.overrideWithValue(bn::TargetPlatform::Linux)});
    const auto access = await(desktop.read(bn::mediaGatewayProvider)->access());
    ASSERT_TRUE(access.ok());
    EXPECT_EQ(access->label(), QStringLiteral("Requires Android 11+ or iOS 15+"));
    // A message that was merely queued would reach the host in the event loop, so the log is read
    // after the loop has run.
    bntest::drainEvents();
    EXPECT_TRUE(host().calls().empty());
}

TEST_F(MediaGatewayTest, PagesThroughAFolder)
{
    photo(QStringLiteral("DCIM/a.png"), 1);
    photo(QStringLiteral("DCIM/b.png"), 2);
    photo(QStringLiteral("DCIM/c.png"), 3);
    // Three photos at two per page give one full page that is not done and a last page with one
    // item.
    host({.pageSize = 2});
    auto gw = gateway();
    ASSERT_TRUE(await(gw->begin(QStringLiteral("t1"))).ok());
    const auto first = await(gw->page(QStringLiteral("t1"), bn::MediaKind::Image, 0));
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first->items.size(), 2u);
    EXPECT_FALSE(first->done);
    EXPECT_EQ(first->items[0].uri, QStringLiteral("sim:DCIM/a.png"));
    EXPECT_EQ(first->items[0].mime, QStringLiteral("image/png"));
    EXPECT_EQ(first->items[0].width, 90);
    EXPECT_EQ(first->items[0].date, 1'600'000'000);
    EXPECT_FALSE(first->items[0].revision.isEmpty());
    // The cursor goes back as the host gave it. It is 2 here, as the logged arguments at the end
    // of the test show.
    const auto second = await(gw->page(QStringLiteral("t1"), bn::MediaKind::Image, first->after));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->items.size(), 1u);
    EXPECT_TRUE(second->done);

    // The last argument asks for the digest too, which is then compared with a SHA-256 of the same
    // file, computed here from its bytes as lower-case hex.
    const auto measured = await(gw->measure(QStringLiteral("t1"), first->items[0], true));
    ASSERT_TRUE(measured.ok());
    QFile file(media() + QStringLiteral("/DCIM/a.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(measured->digest,
              QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    ASSERT_TRUE(await(gw->end(QStringLiteral("t1"))).ok());
    EXPECT_TRUE(host().violations().isEmpty()) << host().violations().join(u'\n').toStdString();

    const engine::Value expected = engine::Map{{"token", "t1"}, {"kind", "image"}, {"after", 2}};
    // Index 2 is the second page request: begin is call 0 and the first page is call 1. Comparing
    // the whole map also catches an extra or missing argument.
    EXPECT_EQ(host().calls()[2].arguments, expected);
}

TEST_F(MediaGatewayTest, HostFaultsReachTheCaller)
{
    photo(QStringLiteral("a.png"), 1);
    // Each fault is tied to one method name, so four faults can wait side by side and each call
    // below meets its own.
    host().addFault({.kind = Fault::Kind::Error, .method = "requestAccess", .code = "denied", .message = "No"});
    host().addFault({.kind = Fault::Kind::NotImplemented, .method = "documents"});
    host().addFault({.kind = Fault::Kind::NullReply, .method = "page"});
    host().addFault({.kind = Fault::Kind::WrongShape, .method = "access"});
    auto gw = gateway();
    const auto request = await(gw->requestAccess());
    ASSERT_FALSE(request.ok());
    EXPECT_EQ(request.error().code, QStringLiteral("denied"));
    EXPECT_EQ(request.error().message, QStringLiteral("No"));
    EXPECT_EQ(await(gw->documents()).error().kind, bn::ErrorKind::NotImplemented);
    // A null reply is no transport error. It fails when the reply is read as a page, hence the
    // Type kind.
    EXPECT_EQ(await(gw->page(QStringLiteral("t"), bn::MediaKind::Image, 0)).error().kind, bn::ErrorKind::Type);
    EXPECT_EQ(await(gw->access()).error().kind, bn::ErrorKind::Type);
}

TEST_F(MediaGatewayTest, ThumbnailsAreDecodedWithinLimits)
{
    photo(QStringLiteral("a.png"), 1);
    // The fault is limited to one uri, so a.png still gets its real thumbnail. No b.png is written
    // to the folder.
    host().addFault({.kind = Fault::Kind::BombThumbnail, .method = "thumbnail", .uri = "sim:b.png"});
    auto gw = gateway();
    const auto bytes = await(gw->thumbnail(QStringLiteral("sim:a.png")));
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(bytes->has_value());
    // The first star opens the result and the second the optional inside it.
    EXPECT_EQ(bn::decodeUntrustedImage(**bytes).size(), QSize(90, 80));
    // A missing picture is a successful call with an empty optional, not an error.
    EXPECT_FALSE(await(gw->thumbnail(QStringLiteral("sim:missing.png")))->has_value());

    const auto bomb = await(gw->thumbnail(QStringLiteral("sim:b.png")));
    ASSERT_TRUE(bomb.ok() && bomb->has_value());
    // The encoded bytes are few, so a limit on input length would let this image through. The
    // decoder has to refuse it on other grounds.
    EXPECT_LT((*bomb)->size(), 200);
    EXPECT_TRUE(bn::decodeUntrustedImage(**bomb).isNull());
    // Asking for a tiny target size must not get round the limit.
    EXPECT_TRUE(bn::decodeUntrustedImage(**bomb, QSize(9, 8)).isNull());
    EXPECT_TRUE(bn::decodeUntrustedImage(QByteArray("not an image")).isNull());
}

TEST_F(MediaGatewayTest, ImageProvidersKeyOnRevision)
{
    photo(QStringLiteral("a.png"), 1);
    host();
    bn::ProviderContainer container(phoneOverrides());
    const bn::MediaImageKey key{QStringLiteral("sim:a.png"), QStringLiteral("r1")};
    std::optional<bn::AsyncValue<QImage>> seen;
    // The callback writes to seen by reference. Since seen is declared first, it is destroyed
    // after the subscription and outlives it.
    auto subscription = container.listen(bn::mediaThumbnailProvider(key), [&](const auto& v) { seen = v; });
    ASSERT_TRUE(bntest::spinUntil([&] { return seen && seen->hasData(); }));
    EXPECT_EQ(seen->value()->size(), QSize(90, 80));
    // Compares addresses: the same uri with another revision must give another provider, or a
    // changed file would go on showing its old picture.
    EXPECT_NE(&bn::mediaThumbnailProvider(key),
              &bn::mediaThumbnailProvider({QStringLiteral("sim:a.png"), QStringLiteral("r2")}));
}

}  // namespace
