// The local state file and the file store: round trip, the unsafe inputs a
// file store meets (links, FIFOs, huge files, a second writer), and the host's
// path answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <thread>

#include "app/services/DeviceLocalStore.h"
#include "app/services/HostChannels.h"
#include "app/services/LocalStateFile.h"
#include "engine/MethodChannel.h"
#include "tests/support/TestSupport.h"

namespace bn {
namespace {

// Fixed values, with no clock or random part, so a fresh call can be compared with a record that
// was written and read back.
LocalData sampleRecord()
{
    LocalData data;
    data.protectedIds = IdSet({"content://1"});
    data.cleanup = CleanupProgress{4096, 1, 0, 0, 0};
    data.history = {ScanSummary{UtcTime(std::chrono::seconds(1700000000)), 9, 1234}};
    return data;
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a missing file
// does not fail here but in the caller's comparison.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The parent folder must already exist. A failed ASSERT leaves only this helper and the test goes
// on. The file closes when the helper returns, so the text is on disk for the next step.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

class LocalStateFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The fixture does not create the BrightNook folder: the first successful write does. Tests
    // that place a raw file here need such a write, or mkpath, beforehand.
    QString path() const { return dir.filePath(QStringLiteral("BrightNook/local-state.json")); }
    // The bytes are returned by value, so a constData() pointer taken from the call lives only
    // until the end of that full expression.
    QByteArray native(const QString& p) const { return p.toLocal8Bit(); }
};

TEST_F(LocalStateFileTest, WriteThenReadGivesTheSameRecordWithPrivateModes)
{
    // Nothing has been written yet: a missing file reads as the default record, not as an error.
    const auto missing = readLocalStateFile(path());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing.value(), LocalData::defaults());

    ASSERT_TRUE(writeLocalStateFile(path(), sampleRecord()));
    EXPECT_EQ(contents(path()).toStdString(), sampleRecord().toJsonText());
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".writing")));
    struct stat info {};
    ASSERT_EQ(::stat(native(path()).constData(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits. 0600 lets only
    // the owner read and write; the folder below needs 0700 so the owner can enter it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(native(dir.filePath(QStringLiteral("BrightNook"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const auto back = readLocalStateFile(path());
    ASSERT_TRUE(back) << back.error().message.toStdString();
    EXPECT_EQ(back.value(), sampleRecord());
}

TEST_F(LocalStateFileTest, LinkAtTheWritingNameIsReplacedNotFollowed)
{
    // Creates the folder for the link below. Storing the defaults first also means that reading
    // the sample record at the end proves the second write took effect.
    ASSERT_TRUE(writeLocalStateFile(path(), LocalData::defaults()));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    writeText(victim, "keep me");
    ASSERT_EQ(::symlink(native(victim).constData(), native(path() + QStringLiteral(".writing")).constData()), 0);

    ASSERT_TRUE(writeLocalStateFile(path(), sampleRecord()));
    // A write that followed the link would have put the JSON text in the victim file.
    EXPECT_EQ(contents(victim), QByteArray("keep me"));
    EXPECT_EQ(readLocalStateFile(path()).value(), sampleRecord());
}

TEST_F(LocalStateFileTest, FailureBeforeTheRenameKeepsThePreviousFile)
{
    ASSERT_TRUE(writeLocalStateFile(path(), sampleRecord()));
    const QByteArray before = contents(path());
    // A non-empty folder at the temporary name cannot be replaced.
    const QString blocker = path() + QStringLiteral(".writing");
    ASSERT_EQ(::mkdir(native(blocker).constData(), 0700), 0);
    writeText(blocker + QStringLiteral("/x"), "x");

    const auto written = writeLocalStateFile(path(), LocalData::defaults());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ErrorKind::Io);
    EXPECT_EQ(contents(path()), before);
}

TEST_F(LocalStateFileTest, SecondWriterHoldingTheLockMakesTheWriteFail)
{
    ASSERT_TRUE(writeLocalStateFile(path(), sampleRecord()));
    const QByteArray before = contents(path());
    // Opened without O_CREAT, so this relies on the lock file that the write above leaves behind.
    const int other = ::open(native(path() + QStringLiteral(".lock")).constData(), O_RDWR);
    ASSERT_GE(other, 0);
    // A flock lock belongs to the open file description, so this separate open conflicts with the
    // writer's own, even inside one process.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);

    // The write has to give up rather than wait without end: the lock is released further down on
    // this same thread.
    EXPECT_FALSE(writeLocalStateFile(path(), LocalData::defaults()));
    EXPECT_EQ(contents(path()), before);

    ::close(other);
    // Closing the only descriptor dropped the lock, so the same write now succeeds.
    EXPECT_TRUE(writeLocalStateFile(path(), LocalData::defaults()));
}

// Two running copies recording cleanups at the same time: each change is
// added to what is on disk, so none is lost.
TEST_F(LocalStateFileTest, TwoCopiesAddingCleanupsKeepEveryOne)
{
    constexpr int kPerCopy = 20;
    const auto copy = [&] {
        for (int i = 0; i < kPerCopy; ++i) {
            // No file exists at the start, so whichever thread comes first builds on the default
            // totals. With separate reads and writes, both threads could start from the same total
            // and one addition would vanish.
            const auto stored = updateLocalStateFile(path(), [](const LocalData& data) -> Result<LocalData> {
                auto totals = data.cleanup.add(100, 1, true, 0);
                if (!totals)
                    return totals.error();
                return data.copy({.cleanup = totals.value()});
            });
            // This ASSERT only ends the current thread's loop. The other thread runs on, and the
            // totals below then come out short as well.
            ASSERT_TRUE(stored) << stored.error().message.toStdString();
        }
    };
    std::thread first(copy);
    std::thread second(copy);
    // The lambda uses the fixture by reference, so both threads must end before the file is read
    // and the folder removed.
    first.join();
    second.join();
    const auto read = readLocalStateFile(path());
    ASSERT_TRUE(read);
    // 2 copies with 20 rounds of 1 item give 40 items, and at 100 bytes each 4000 bytes.
    EXPECT_EQ(read.value().cleanup.trashedItems, 2 * kPerCopy);
    EXPECT_EQ(read.value().cleanup.trashedBytes, 2 * kPerCopy * 100);
}

TEST_F(LocalStateFileTest, UnreadableFileIsNotUpdatedAndStaleTemporariesGo)
{
    ASSERT_TRUE(writeLocalStateFile(path(), sampleRecord()));
    const QString folder = QFileInfo(path()).absolutePath();
    // Two leftover forms: the fixed temporary name, and a hidden one with an extra part in the
    // middle. An update has to clear both, even when the record does not change.
    writeText(path() + QStringLiteral(".writing"), "half");
    writeText(folder + QStringLiteral("/.local-state.json.1234abcd.writing"), "half");
    const auto keep = [](const LocalData& data) -> Result<LocalData> { return data; };
    ASSERT_TRUE(updateLocalStateFile(path(), keep));
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".writing")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/.local-state.json.1234abcd.writing")));

    // Nested far too deep: refused when read, and left as it is.
    const QByteArray deep = "{\"cleanup\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    writeText(path(), deep);
    EXPECT_FALSE(readLocalStateFile(path()));
    // An update that treated the unreadable file as empty would replace it with defaults, so it
    // must fail before writing.
    EXPECT_FALSE(updateLocalStateFile(path(), keep));
    EXPECT_EQ(contents(path()), deep);
}

TEST_F(LocalStateFileTest, RecordTheReaderWouldRejectIsNeverWritten)
{
    LocalData bad;
    // A minimum the record's own check refuses. As this test writes nothing else, the missing file
    // at the end shows that the check comes before the file is put in place.
    bad.minimum = 12345;
    const auto written = writeLocalStateFile(path(), bad);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, QStringLiteral("Invalid threshold"));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(LocalStateFileTest, ReadRejectsAnythingButASmallRegularJsonObject)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("BrightNook")));
    const QByteArray file = native(path());

    // A FIFO must fail at once instead of blocking the start.
    ASSERT_EQ(::mkfifo(file.constData(), 0600), 0);
    auto result = readLocalStateFile(path());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::Io);
    // The FIFO has to go first: writeText would otherwise open it for writing and block, as nobody
    // reads from it.
    ASSERT_EQ(::unlink(file.constData()), 0);

    // One byte over the limit (a sparse file).
    writeText(path(), "{}");
    ASSERT_EQ(::truncate(file.constData(), kMaxLocalStateFileBytes + 1), 0);
    result = readLocalStateFile(path());
    ASSERT_FALSE(result);
    // The zero bytes after "{}" would fail as JSON too, so it is the message that shows the size
    // limit was the reason.
    EXPECT_EQ(result.error().message, QStringLiteral("The local state file is too large"));

    // Text cut off in the middle is a Format error, while the valid JSON list after it is a Type
    // error because the top level must be an object.
    writeText(path(), "{\"version\":1,");
    EXPECT_EQ(readLocalStateFile(path()).error().kind, ErrorKind::Format);
    writeText(path(), "[1]");
    EXPECT_EQ(readLocalStateFile(path()).error().kind, ErrorKind::Type);
    writeText(path(), QByteArray("{\"version\":1,\"protected\":[\"") + QByteArray("\xff") + "\"]}");
    EXPECT_EQ(readLocalStateFile(path()).error().kind, ErrorKind::Format);  // not UTF-8
    writeText(path(), "{\"version\":2}");
    EXPECT_EQ(readLocalStateFile(path()).error().message, QStringLiteral("Unsupported local data"));
}

// The file store against a real messenger with a fake host handler.
class DeviceLocalStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        messenger = engine::createMessenger();
        // The channel object is a temporary, but the handler stays registered with the messenger.
        // It reads the answer member on each call, so a test can change the reply between two
        // requests.
        engine::MethodChannel(messenger, protocol::kMediaChannel)
            .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodReply reply) {
                calls.push_back(call.method);
                answer(reply);
            });
    }

    // On a timeout the EXPECT marks the test as failed and an Io error is returned, so even
    // callers that expect a failure cannot pass by waiting too long.
    template <class T>
    Result<T> wait(const Future<T>& future)
    {
        EXPECT_TRUE(bntest::spinUntil([&] { return future.isReady(); }));
        return future.isReady() ? *future.result() : Result<T>(Error::io(QStringLiteral("timed out")));
    }

    QTemporaryDir dir;
    std::shared_ptr<engine::BinaryMessenger> messenger;
    std::vector<std::string> calls;
    std::function<void(engine::MethodReply&)> answer = [this](engine::MethodReply& reply) {
        reply.success(dir.filePath(QStringLiteral("BrightNook/local-state.json")).toStdString());
    };
};

TEST_F(DeviceLocalStoreTest, AsksThePathForEveryReadAndWrite)
{
    DeviceLocalStore store(messenger);
    auto first = wait(store.read());
    ASSERT_TRUE(first) << first.error().message.toStdString();
    EXPECT_EQ(first.value(), LocalData::defaults());

    const auto pending = store.write(sampleRecord());
    EXPECT_FALSE(pending.isReady());  // the host's reply comes later on the event loop
    ASSERT_TRUE(wait(pending));
    const auto back = wait(store.read());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), sampleRecord());
    // One request for each of the three operations: a path from an earlier reply is not reused.
    EXPECT_EQ(calls, (std::vector<std::string>{"localStatePath", "localStatePath", "localStatePath"}));
}

TEST_F(DeviceLocalStoreTest, PathFailuresArePassedOn)
{
    DeviceLocalStore store(messenger);
    answer = [](engine::MethodReply& reply) { reply.success(); };  // null
    EXPECT_FALSE(wait(store.read()));
    // A relative path would depend on the working directory, so the store must refuse it although
    // the host reported success.
    answer = [](engine::MethodReply& reply) { reply.success("relative/local-state.json"); };
    EXPECT_FALSE(wait(store.write(sampleRecord())));
    answer = [](engine::MethodReply& reply) { reply.error("unavailable", "Local settings are unavailable."); };
    const auto hostError = wait(store.read());
    ASSERT_FALSE(hostError);
    EXPECT_EQ(hostError.error().kind, ErrorKind::Host);
    EXPECT_EQ(hostError.error().code, QStringLiteral("unavailable"));
    answer = [](engine::MethodReply& reply) { reply.notImplemented(); };
    EXPECT_EQ(wait(store.read()).error().kind, ErrorKind::NotImplemented);

    // Without a messenger the future still completes, with an error, so the caller is not left
    // waiting.
    DeviceLocalStore unconnected(nullptr);
    EXPECT_FALSE(wait(unconnected.read()));
}

}  // namespace
}  // namespace bn
