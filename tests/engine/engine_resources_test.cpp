// Asset bundle, licence registry and plugin registry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/AssetBundle.h"
#include "engine/LicenseRegistry.h"
#include "engine/PluginRegistry.h"

using namespace engine;

TEST(EngineAssets, LoadsFromTheRootCachesTextAndStaysInside)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("assets/licenses"));
    // ASSERT_TRUE leaves only this lambda when it fails, not the test. The file is closed when f
    // goes out of scope, so the content is on disk once write() returns.
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QString file = root.path() + QStringLiteral("/assets/licenses/a.txt");
    write(file, "Grüße\nline two");
    // This file lies next to the assets folder, so a key can reach it only by climbing out of the
    // bundle's root.
    write(root.path() + QStringLiteral("/secret"), "outside assets");

    auto bundle = createDirectoryAssetBundle(root.path() + QStringLiteral("/assets"));
    EXPECT_EQ(bundle->load(QStringLiteral("licenses/a.txt")), QByteArray("Grüße\nline two"));
    EXPECT_EQ(bundle->loadString(QStringLiteral("licenses/a.txt")), QStringLiteral("Grüße\nline two"));
    write(file, "changed");
    EXPECT_EQ(bundle->loadString(QStringLiteral("licenses/a.txt")), QStringLiteral("Grüße\nline two"));  // cached

    // The keys are a missing file, two ways of climbing out, an absolute path, an empty key and a
    // folder. "licenses/../../secret" goes down one level and up two, ending beside the root even
    // though it starts with a valid folder.
    for (const char* key : {"missing.txt", "../secret", "licenses/../../secret", "/etc/hostname", "", "licenses"})
        EXPECT_FALSE(bundle->load(QString::fromUtf8(key)).has_value()) << key;
    EXPECT_FALSE(bundle->loadString(QStringLiteral("missing.txt")).has_value());
}

TEST(EngineLicenses, CollectsSourcesInOrderAndStopsOnCancel)
{
    LicenseRegistry& registry = LicenseRegistry::instance();
    // The registry is one shared instance, so sources left by other code would change the counts
    // below.
    registry.reset();
    std::vector<QString> ran;
    std::function<void()> finishSecond;
    bool secondStoppedEarly = false;
    registry.addSource([&](LicenseEmit emit, std::function<void()> done) {
        ran.push_back(QStringLiteral("first"));
        emit({{QStringLiteral("a")}, QStringLiteral("A text")});
        done();
        done();  // a second done does not skip a source
    });
    registry.addSource([&](LicenseEmit emit, std::function<void()> done) {
        ran.push_back(QStringLiteral("second"));
        for (int i = 0; i < 3; ++i) {
            // emit() returns false once the collector wants no more, and a source is expected to
            // stop then.
            if (!emit({{QStringLiteral("b%1").arg(i)}, QStringLiteral("B")})) {
                secondStoppedEarly = true;
                break;
            }
        }
        // Every run of this source stores a new done, so the second collect() below needs its own
        // finishSecond() call.
        finishSecond = done;  // finishes later
    });
    registry.addSource([&](LicenseEmit emit, std::function<void()> done) {
        ran.push_back(QStringLiteral("third"));
        emit({{QStringLiteral("c"), QStringLiteral("d")}, QStringLiteral("C\nD")});
        done();
    });
    EXPECT_TRUE(ran.empty());  // sources run only when collected

    std::vector<QStringList> packages;
    int doneCount = 0;
    registry.collect(
        [&](const LicenseEntry& e) {
            packages.push_back(e.packages);
            return true;
        },
        [&] { ++doneCount; });
    // The third source waits until the second reports done, so collecting pauses here although
    // collect() has returned.
    EXPECT_EQ(ran, (std::vector<QString>{"first", "second"}));
    EXPECT_EQ(doneCount, 0);
    finishSecond();
    EXPECT_EQ(ran, (std::vector<QString>{"first", "second", "third"}));
    // One entry from the first source, three from the second and one from the third: 1 + 3 + 1 =
    // 5.
    EXPECT_EQ(packages.size(), 5u);
    EXPECT_EQ(packages.back(), (QStringList{"c", "d"}));
    EXPECT_EQ(doneCount, 1);

    // Cancelling in the second source stops it and skips the rest.
    ran.clear();
    packages.clear();
    doneCount = 0;
    registry.collect(
        [&](const LicenseEntry& e) {
            packages.push_back(e.packages);
            // The size is taken after the push: "a" makes it 1 and returns true, "b0" makes it 2
            // and returns false. The second source therefore breaks off at i = 0.
            return packages.size() < 2;
        },
        [&] { ++doneCount; });
    // A done that comes after the cancel must neither start the third source nor report the whole
    // collection as finished.
    finishSecond();
    EXPECT_TRUE(secondStoppedEarly);
    EXPECT_EQ(ran, (std::vector<QString>{"first", "second"}));
    EXPECT_EQ(packages.size(), 2u);
    EXPECT_EQ(doneCount, 0);
    // The sources hold references to locals of this test, so they must be gone from the shared
    // registry before it returns.
    registry.reset();
}

TEST(EnginePlugins, RegistersAndFindsByName)
{
    struct P : Plugin {};
    PluginRegistry registry;
    auto p = std::make_shared<P>();
    registry.registerPlugin(QStringLiteral("picker"), p);
    EXPECT_EQ(registry.plugin(QStringLiteral("picker")), p);
    EXPECT_EQ(registry.plugin(QStringLiteral("other")), nullptr);
}
