// Loading the app library and running its entry.
#include <gtest/gtest.h>

#include "engine/AppEntry.h"

using namespace engine;

TEST(EngineLoader, RunsTheEntryOfTheGivenLibrary)
{
    AppContext context;
    // The entry needs a registry to put its plugin in; the same library run without one ends in
    // the failure checked at the end of the next test.
    context.plugins = std::make_shared<PluginRegistry>();
    LoadResult result = loadAndRunApp(&context, QStringLiteral(BN_FAKE_APP_PATH));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty());
    // Finding the plugin shows that the entry really ran with this context, not merely that the
    // library was loaded.
    EXPECT_NE(context.plugins->plugin(QStringLiteral("fake_app")), nullptr);
}

TEST(EngineLoader, ReportsWhyLoadingFailed)
{
    struct Case {
        const char* name;
        QString path;
        const char* expected;  // part of the error text
    };
    // Each case stops one stage further on: no file, a file that is no library, a library that
    // lacks the entry symbol.
    const std::vector<Case> cases = {
        {"missing library", QStringLiteral("/nonexistent/libApp.so"), "not found"},
        {"not a library", QStringLiteral(BN_SOURCE_DIR "/CMakeLists.txt"), "Cannot load"},
        {"library without the entry", QStringLiteral(BN_ENGINE_LIBRARY_PATH), "brightnook_app_main"},
    };
    for (const Case& c : cases) {
        AppContext context;
        LoadResult result = loadAndRunApp(&context, c.path);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.error.contains(QLatin1String(c.expected))) << c.name << ": " << result.error.toStdString();
    }

    // The entry ran but reported failure (no plugin registry given).
    AppContext empty;
    // This library loads fine, so the error must carry the status the entry returned.
    LoadResult failed = loadAndRunApp(&empty, QStringLiteral(BN_FAKE_APP_PATH));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.error.contains(QLatin1String("status 7"))) << failed.error.toStdString();
}
