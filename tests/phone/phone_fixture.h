#pragma once
// The simulated phone host in-process over a generated folder of pattern
// photos, with a provider container set up as the phone form runs it.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "app/core/platform/PlatformProvider.h"
#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/services/HostChannels.h"
#include "app/services/media/MediaProviders.h"
#include "engine/BinaryMessenger.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/src/PhotoFixture.h"
#include "tools/phonesim/src/SimulatedPhoneHost.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace bntest {

// Waits (on the event loop) for a future and gives its result.
template <class T>
bn::Result<T> await(const bn::Future<T>& future, int ms = 10000)
{
    EXPECT_TRUE(spinUntil([&] { return future.isReady(); }, ms)) << "the future never completed";
    if (!future.isReady())
        return bn::Error::io(QStringLiteral("never completed"));
    return *future.result();
}

class PhoneFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString media() const { return dir_.path(); }
    // A 90 x 80 PNG of 9 x 8 blocks from `seed`.
    void photo(const QString& relative, quint32 seed, int brighten = 0, qint64 dateSecs = 1'600'000'000)
    {
        ASSERT_TRUE(phonesim::writePhoto(media() + u'/' + relative, phonesim::patternPhoto(seed, {90, 80}, brighten),
                                         "PNG", QDateTime::fromSecsSinceEpoch(dateSecs)));
    }
    void copy(const QString& from, const QString& to, qint64 dateSecs = 1'600'000'000)
    {
        ASSERT_TRUE(
            phonesim::copyPhoto(media() + u'/' + from, media() + u'/' + to, QDateTime::fromSecsSinceEpoch(dateSecs)));
    }

    phonesim::SimulatedPhoneHost& host(phonesim::PhoneHostOptions options = {})
    {
        if (!host_) {
            options.mediaDir = media();
            host_ = std::make_unique<phonesim::SimulatedPhoneHost>(messenger_, options);
        }
        return *host_;
    }

    std::vector<bn::Override> phoneOverrides()
    {
        return {bn::binaryMessengerProvider.overrideWithValue(messenger_),
                bn::targetPlatformProvider.overrideWithValue(bn::TargetPlatform::Android)};
    }
    std::shared_ptr<bn::MediaGateway> gateway()
    {
        if (!container_)
            container_ = std::make_unique<bn::ProviderContainer>(phoneOverrides());
        return container_->read(bn::mediaGatewayProvider);
    }

    QTemporaryDir dir_;
    std::shared_ptr<engine::BinaryMessenger> messenger_ = engine::createMessenger();
    std::unique_ptr<phonesim::SimulatedPhoneHost> host_;
    std::unique_ptr<bn::ProviderContainer> container_;
};

}  // namespace bntest
