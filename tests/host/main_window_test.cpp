// The host window: its fixed look, and its bridge in place before the app's first request.
#include <gtest/gtest.h>

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

#include "engine/MethodChannel.h"
#include "host/src/window/MainWindow.h"
#include "host/src/window/WindowPlacement.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds host windows on fresh messengers and checks how they look, where they land, what they
// answer and what they leave in a placement file. The fitting and file functions are also tested
// on plain values, and the last test joins the two sides by closing one window and building
// another from the same file. What arrives through the event loop is awaited with spinUntil under
// an ASSERT, so a failed wait ends the test before later lines read a state that never came.
TEST(MainWindow, IsDarkTitledAndKeepsItsFrame)
{
    auto messenger = engine::createMessenger();
    bnhost::MainWindow window(messenger);
    const QRect before = window.geometry();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("BrightNook"));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0x10, 0x12, 0x16));
    ASSERT_NE(window.rootView(), nullptr);
    // As a child widget the root view is destroyed with the window, so the test must not delete
    // it.
    EXPECT_EQ(window.rootView()->parentWidget(), &window);
    EXPECT_EQ(window.geometry().size(), before.size());
    EXPECT_NE(window.desktop(), nullptr);
}

TEST(MainWindow, LeavesItsPlaceToTheWindowManager)
{
    // A position set by the program is a user-specified one, which the window
    // manager honours even when it puts the title bar off screen.
    auto messenger = engine::createMessenger();
    bnhost::MainWindow window(messenger);
    // Qt sets WA_Moved once move or setGeometry has given a position. Checking before and after
    // show covers both the constructor and the showing.
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved));
    window.show();
    ASSERT_TRUE(bntest::spinUntil([&] { return window.isVisible(); }));
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved));
    EXPECT_EQ(window.minimumSize(), QSize(420, 560));
    const QSize room = window.screen()->availableGeometry().size();
    // The order matters: the screen caps the size first, then the minimum wins. A 1024x768 area
    // gives 1024x768, while a 400x500 one still gives 420x560.
    EXPECT_EQ(window.size(), QSize(1200, 800).boundedTo(room).expandedTo(QSize(420, 560)));
    // The app library's content area fills the window once it has been shown.
    ASSERT_TRUE(bntest::spinUntil([&] { return window.rootView()->isVisible(); }));
    EXPECT_EQ(window.rootView()->geometry(), window.rect());
}

TEST(MainWindow, AnswersTheLocalStatePathSentBeforeItExists)
{
    // The app sends its first request while the window is still being made:
    // delivery is queued, so the bridge created in the same pass answers it.
    auto messenger = engine::createMessenger();
    std::optional<engine::MethodResult> reply;
    // The channel is a temporary that ends with this statement, so the later reply must not depend
    // on it.
    engine::MethodChannel(messenger, "app.brightnook/media")
        .invokeMethod("localStatePath", {}, [&](const engine::MethodResult& r) { reply = r; });
    bnhost::MainWindow window(messenger);
    ASSERT_TRUE(bntest::spinUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->isSuccess());
    const std::string* path = reply->value().asString();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(QString::fromStdString(*path).endsWith(QStringLiteral("/BrightNook/local-state.json")));
}

TEST(WindowPlacement, KeepsTheTitleBarInReachAndTheSizeOnTheScreen)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1024)};
    const QSize minimum(420, 560);
    struct Case {
        const char* name;
        bnhost::WindowPlacement saved;
        QSize size;
        std::optional<QPoint> position;
    };
    // The second screen spans x 1920 to 3199, so x 2000 lies on it and x 4000 on neither, which
    // drops the position but keeps the size. 2500x1400 is cut to 1920x1050 and 200x100 raised to
    // 420x560, both keeping their position.
    const Case cases[] = {
        {"on the first screen", {{100, 80}, {900, 700}, false}, {900, 700}, QPoint(100, 80)},
        {"on the second screen", {{2000, 40}, {800, 600}, true}, {800, 600}, QPoint(2000, 40)},
        {"a screen that is gone", {{4000, 100}, {800, 600}, false}, {800, 600}, std::nullopt},
        {"title bar above the screen", {{100, -30}, {800, 600}, false}, {800, 600}, std::nullopt},
        {"larger than the screen", {{0, 0}, {2500, 1400}, false}, {1920, 1050}, QPoint(0, 0)},
        {"smaller than the minimum", {{10, 10}, {200, 100}, false}, minimum, QPoint(10, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bnhost::PlacementFit fit = bnhost::fitWindowPlacement(c.saved, screens, minimum);
        EXPECT_EQ(fit.size, c.size);
        EXPECT_EQ(fit.position, c.position);
        EXPECT_EQ(fit.maximized, c.saved.maximized);
    }
}

TEST(WindowPlacement, FileRoundTripAndDamagedFiles)
{
    QTemporaryDir dir;
    // Neither folder level exists yet, so the first read finds nothing and the write has to create
    // both.
    const std::string file = dir.filePath(QStringLiteral("config/BrightNook/window.json")).toStdString();
    EXPECT_FALSE(bnhost::readWindowPlacement(file));
    // The negative x must come back as it was: fitting to the screens is left to
    // fitWindowPlacement.
    ASSERT_TRUE(bnhost::writeWindowPlacement(file, {{-40, 25}, {640, 600}, true}));
    const auto back = bnhost::readWindowPlacement(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->position, QPoint(-40, 25));
    EXPECT_EQ(back->size, QSize(640, 600));
    EXPECT_TRUE(back->maximized);
    for (const char* damaged : {"", "[]", "{\"x\":1,\"y\":2,\"width\":0,\"height\":5,\"maximized\":false}",
                                "{\"x\":1,\"y\":2,\"width\":300,\"height\":\"5\",\"maximized\":false}",
                                "{\"x\":1,\"y\":2,\"width\":300,\"height\":500}"}) {
        SCOPED_TRACE(damaged);
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(damaged);
        // Closing flushes QFile's buffer; otherwise the read below might not see the damaged text
        // and would be refused for another reason.
        out.close();
        EXPECT_FALSE(bnhost::readWindowPlacement(file));
    }
}

TEST(MainWindow, OpensWhereAndAsLargeAsItClosed)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("window.json")).toStdString();
    auto messenger = engine::createMessenger();
    {
        bnhost::MainWindow first(messenger, nullptr, file);
        first.show();
        ASSERT_TRUE(bntest::spinUntil([&] { return first.isVisible(); }));
        EXPECT_FALSE(first.testAttribute(Qt::WA_Moved)) << "no file yet: the window manager places it";
        // Differs from the 1200x800 default and stays above the 420x560 minimum, so the saved size
        // can only come from this resize.
        first.resize(600, 570);
        first.move(30, 20);
        ASSERT_TRUE(bntest::spinUntil([&] { return first.size() == QSize(600, 570); }));
        first.close();
    }
    const auto saved = bnhost::readWindowPlacement(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size, QSize(600, 570));
    EXPECT_FALSE(saved->maximized);

    bnhost::MainWindow second(engine::createMessenger(), nullptr, file);
    EXPECT_EQ(second.size(), QSize(600, 570));
    EXPECT_TRUE(second.testAttribute(Qt::WA_Moved));
    // Compared with the saved position, not with (30, 20), since a window manager may have put the
    // first window elsewhere. The second window is never shown, so its constructor must apply the
    // placement.
    EXPECT_EQ(second.pos(), saved->position);
}

}  // namespace
