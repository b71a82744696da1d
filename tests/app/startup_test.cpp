// Start-up: the store choice and the one read that never stops the start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/app/Startup.h"
#include "app/core/platform/Platform.h"
#include "app/services/MemoryLocalStore.h"
#include "engine/LicenseRegistry.h"
#include "engine/MethodChannel.h"
#include "tests/support/TestSupport.h"

using namespace bn;

namespace {

// Checks which local store is chosen at start-up, what reading it delivers when things go wrong,
// and how the face model licences are registered. FakeMediaHost answers the path request on a real
// messenger, chooseLocalStore picks a store with that messenger, and startWith waits for the data
// read from it. A failed read still delivers a LocalData, with loaded false and an error text to
// show. The fixture gives each test its own temporary directory and clears the platform override
// afterwards.
const char* kFallbackError = "Saved protection is unavailable. Restart or retry in Settings.";

// A host that answers "localStatePath" with `path`, or not at all when empty.
struct FakeMediaHost {
    explicit FakeMediaHost(const QString& path)
        : messenger(engine::createMessenger()),
          channel(messenger, "app.brightnook/media")
    {
        // The path is captured by value because the tests pass a temporary string, which is gone
        // once the constructor has returned.
        channel.setMethodCallHandler([path](const engine::MethodCall& call, engine::MethodReply reply) {
            if (call.method == "localStatePath" && !path.isEmpty())
                reply.success(engine::Value(path.toStdString()));
            else
                reply.notImplemented();
        });
    }
    // Members are initialised in the order they are declared, so the messenger has to stay above
    // the channel that is built from it.
    std::shared_ptr<engine::BinaryMessenger> messenger;
    engine::MethodChannel channel;
};

// Returns nullopt when no data arrived before the wait gave up, so callers assert on the result
// before they look inside it.
std::optional<LocalData> startWith(const std::shared_ptr<LocalStore>& store)
{
    std::optional<LocalData> started;
    readStartupData(store, [&](const LocalData& data) { started = data; });
    bntest::spinUntil([&] { return started.has_value(); });
    return started;
}

class StartupTest : public ::testing::Test {
protected:
    // The platform override outlives a single test; without this reset the Android choice would
    // carry over into whichever test runs next.
    void TearDown() override { setTargetPlatformForTesting(std::nullopt); }
    QTemporaryDir dir;
    // The BrightNook directory is not created here, so by default neither the file nor its parent
    // exists. A test that wants a stored file has to make the directory first.
    QString path() const { return dir.filePath(QStringLiteral("BrightNook/local-state.json")); }
};

TEST_F(StartupTest, WithoutStateFileTheDefaultsAreLoaded)
{
    FakeMediaHost host(path());
    const auto data = startWith(chooseLocalStore(host.messenger));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->loaded);
    EXPECT_FALSE(data->error.has_value());
    EXPECT_EQ(data->minimum, 52428800);
}

TEST_F(StartupTest, UnreadableFileGivesTheFallbackThatNamesItAndKeepsItsBytes)
{
    QDir().mkpath(dir.filePath(QStringLiteral("BrightNook")));
    // Three ways to be unreadable: well-formed JSON whose minimum of 52428801 is one above the
    // default, text cut off after a comma, and 100000 opening brackets that are never closed. All
    // must end in the same fallback.
    const QByteArray rejected =
        R"({"version":1,"dailyRefresh":true,"theme":"dark","minimum":52428801,"protected":[],"history":[]})";
    for (const QByteArray& stored : {rejected, QByteArray(R"({"version":1,)"), QByteArray(100000, '[')}) {
        SCOPED_TRACE(stored.left(40).toStdString());
        {
            // The inner scope closes the file, and so writes out its buffer, before the store
            // reads it.
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(stored);
        }
        FakeMediaHost host(path());
        const auto data = startWith(chooseLocalStore(host.messenger));
        ASSERT_TRUE(data);
        EXPECT_FALSE(data->loaded);
        // Which file, that it was kept, and what to do.
        EXPECT_EQ(data->error, QStringLiteral("The saved data file %1 could not be read, so saved protection and "
                                              "cleanup totals are not used; it was kept unchanged. Fix or remove "
                                              "it, then restart BrightNook.")
                                   .arg(path()));
        // Read back only after the start-up read is over, so that any rewriting or truncating by
        // the store would show in the bytes.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), stored);
    }
}

TEST_F(StartupTest, HostWithoutLocalStatePathGivesTheFallback)
{
    // An empty path makes the fake host answer notImplemented. There is no file to name then, so
    // the general text is expected instead of the one with a path.
    FakeMediaHost host(QString{});
    const auto data = startWith(chooseLocalStore(host.messenger));
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->loaded);
    EXPECT_EQ(data->error, QString::fromLatin1(kFallbackError));
}

TEST_F(StartupTest, PhonesKeepTheirDataInMemory)
{
    // Must be set before the store is chosen. The host still offers a path, so it is the platform
    // and not a missing path that leads to the memory store.
    setTargetPlatformForTesting(TargetPlatform::Android);
    FakeMediaHost host(path());
    const auto store = chooseLocalStore(host.messenger);
    EXPECT_NE(std::dynamic_pointer_cast<MemoryLocalStore>(store), nullptr);
    const auto data = startWith(store);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->loaded);
}

TEST(StartupLicences, FaceModelTextsAreListedInOrderWithTheirLineBreaks)
{
    // The registry is shared by the whole process. It is emptied first so that the count of two
    // covers just these texts, and emptied again at the end so that they do not leak into other
    // tests.
    engine::LicenseRegistry::instance().reset();
    registerFaceModelLicences(engine::createDirectoryAssetBundle(QStringLiteral(BN_SOURCE_DIR)));
    std::vector<engine::LicenseEntry> entries;
    bool done = false;
    engine::LicenseRegistry::instance().collect(
        [&](const engine::LicenseEntry& entry) {
            entries.push_back(entry);
            return true;
        },
        [&] { done = true; });
    bntest::spinUntil([&] { return done; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].text.contains(QStringLiteral("MIT")));
    EXPECT_TRUE(entries[1].text.contains(QStringLiteral("Apache License")));
    EXPECT_TRUE(entries[1].text.contains(QLatin1Char('\n')));
    engine::LicenseRegistry::instance().reset();
}

}  // namespace
