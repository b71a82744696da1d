// The host window: its fixed look, and its bridge in place before the app's first request.
#include <gtest/gtest.h>

#include <QScreen>

#include "engine/MethodChannel.h"
#include "host/src/window/MainWindow.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(MainWindow, IsDarkTitledAndKeepsItsFrame)
{
    auto messenger = engine::createMessenger();
    bnhost::MainWindow window(messenger);
    const QRect before = window.geometry();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("BrightNook"));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0x10, 0x12, 0x16));
    ASSERT_NE(window.rootView(), nullptr);
    EXPECT_EQ(window.centralWidget(), window.rootView());
    EXPECT_EQ(window.geometry().size(), before.size());
    EXPECT_NE(window.desktop(), nullptr);
}

TEST(MainWindow, LeavesItsPlaceToTheWindowManager)
{
    // A position set by the program is a user-specified one, which the window
    // manager honours even when it puts the title bar off screen.
    auto messenger = engine::createMessenger();
    bnhost::MainWindow window(messenger);
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved));
    window.show();
    ASSERT_TRUE(bntest::spinUntil([&] { return window.isVisible(); }));
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved));
    EXPECT_EQ(window.minimumSize(), QSize(420, 560));
    const QSize room = window.screen()->availableGeometry().size();
    EXPECT_EQ(window.size(), QSize(1200, 800).boundedTo(room).expandedTo(QSize(420, 560)));
}

TEST(MainWindow, AnswersTheLocalStatePathSentBeforeItExists)
{
    // The app sends its first request while the window is still being made:
    // delivery is queued, so the bridge created in the same pass answers it.
    auto messenger = engine::createMessenger();
    std::optional<engine::MethodResult> reply;
    engine::MethodChannel(messenger, "app.brightnook/media")
        .invokeMethod("localStatePath", {}, [&](const engine::MethodResult& r) { reply = r; });
    bnhost::MainWindow window(messenger);
    ASSERT_TRUE(bntest::spinUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->isSuccess());
    const std::string* path = reply->value().asString();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(QString::fromStdString(*path).endsWith(QStringLiteral("/BrightNook/local-state.json")));
}

}  // namespace
