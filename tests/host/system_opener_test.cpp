// Opening a folder or the Trash without a file manager on the bus: the
// answer is what the opener program did, not whether it could be started.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "host/src/system/FreedesktopOpener.h"
#include "tests/support/TestSupport.h"

namespace {

// A stand-in opener that ends with `code` and records its arguments.
QString opener(const QTemporaryDir& dir, const QString& name, int code)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\necho \"$@\" > \"%1.args\"\nexit %2\n").arg(path).arg(code).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

std::optional<bool> openTrash(const QString& program)
{
    // No file manager answers on a bus that is not there.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    bnhost::FreedesktopOpener systemOpener(program);
    std::optional<bool> answer;
    systemOpener.open({.tool = "trash", .kind = bnhost::SystemTarget::Kind::folder, .location = "trash:///"},
                      [&](bool opened) { answer = opened; });
    bntest::spinUntil([&] { return answer.has_value(); }, 10'000);
    if (bus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    return answer;
}

TEST(FreedesktopOpener, AnswersWhatTheOpenerDid)
{
    QTemporaryDir dir;
    const QString good = opener(dir, "good", 0);
    EXPECT_EQ(openTrash(good), std::optional<bool>(true));
    QFile args(good + ".args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll().trimmed(), QByteArray("open trash:///"));

    // "gio open" ends with an error when no application handles folders.
    EXPECT_EQ(openTrash(opener(dir, "no-handler", 1)), std::optional<bool>(false));
    EXPECT_EQ(openTrash(dir.filePath("missing")), std::optional<bool>(false));
}

}  // namespace
