/*
 * Reads and writes the local state record as a JSON file. Reading opens the file, caps its size,
 * checks nesting, parses it and lets LocalData::fromJson decide on the content. Writing turns the
 * record into text, proves that the reader accepts it and replaces the file atomically.
 * updateLocalStateFile joins both under one lock, which it takes itself and tells writeRecord
 * about. Failures come back as Error values, with system errors worded by ioError.
 */
#include "app/services/LocalStateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "base/Fd.h"
#include "base/FileLock.h"
#include "base/Folders.h"
#include "base/JsonNesting.h"
#include "base/Paths.h"

namespace bn {
namespace {

using fs::AtomicWriteFailure;
using fs::UniqueFd;

Error ioError(const char* what, int error)
{
    return Error::io(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error))));
}

QByteArray native(const QString& path) { return path.toLocal8Bit(); }

// Turns the step that failed into a message. There is no default case, so a compiler that checks
// enum switches can point out a newly added step; flushFolder uses the return after the switch.
Error writeError(const AtomicWriteFailure& failure)
{
    using Step = AtomicWriteFailure::Step;
    switch (failure.step) {
    case Step::openLock:
        return ioError("Could not open the local state lock", failure.error);
    case Step::lock:
        return ioError("Could not lock the local state file", failure.error);
    case Step::openFolder:
    case Step::create:
        return ioError("Could not create the local state file", failure.error);
    case Step::write:
        return ioError("Could not write the local state file", failure.error);
    case Step::flush:
        return ioError("Could not flush the local state file", failure.error);
    case Step::close:
        return ioError("Could not close the local state file", failure.error);
    case Step::clearTemporary:
    case Step::replace:
        return ioError("Could not replace the local state file", failure.error);
    case Step::flushFolder:
        break;
    }
    return ioError("Could not flush the local state folder", failure.error);
}

}  // namespace

namespace {

Result<LocalData> readRecord(const QString& path)
{
    const QByteArray file = native(path);
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before readCapped could report
    // that it is not a regular file. O_CLOEXEC keeps the descriptor out of programs the process
    // starts.
    UniqueFd fd(::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        // Only a missing file counts as a first start. Any other failure must stay an error, or an
        // update would write defaults over a record that merely could not be opened.
        if (errno == ENOENT)
            return LocalData::defaults();
        return ioError("Could not open the local state file", errno);
    }
    const fs::CappedRead read = fs::readCapped(fd.get(), static_cast<std::size_t>(kMaxLocalStateFileBytes));
    switch (read.problem) {
    case fs::CappedRead::Problem::none:
        break;
    case fs::CappedRead::Problem::notRegular:
        return Error::io(QStringLiteral("The local state file is not a regular file"));
    case fs::CappedRead::Problem::tooLarge:
        return Error::io(QStringLiteral("The local state file is too large"));
    case fs::CappedRead::Problem::failed:
        return ioError("Could not read the local state file", read.error);
    }
    const std::string& text = read.text;

    // Done on the raw text, so a deeply nested document is turned away before a tree is built from
    // it.
    if (!jsonNestingWithin(text))
        return Error::format(QStringLiteral("The local state file is nested too deeply"));
    // With exceptions off, bad syntax yields a discarded value, which the next test turns into an
    // error.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return Error::format(QStringLiteral("The local state file is not valid JSON"));
    if (!document.is_object())
        return Error::type(QStringLiteral("The local state file must hold an object"));
    return LocalData::fromJson(document);
}

}  // namespace

Result<LocalData> readLocalStateFile(const QString& path)
{
    // readRecord's errors carry no path; it is added here once for all of them.
    Result<LocalData> read = readRecord(path);
    if (read)
        return read;
    Error error = read.error();
    error.file = path;
    return error;
}

namespace {

// Writes `data` to `path`; `lockHeld` when the caller holds its lock.
Result<void> writeRecord(const QString& path, const LocalData& data, bool lockHeld)
{
    // The same text is checked and then written, so the check covers exactly what reaches the
    // disk.
    const std::string text = data.toJsonText();
    // Never write what the next start could not read.
    const auto check = LocalData::fromJson(nlohmann::json::parse(text, nullptr, false));
    if (!check)
        return check.error();

    if (!path.startsWith(u'/'))
        return Error::io(QStringLiteral("The local state path is not absolute"));
    const std::string file = native(path).toStdString();
    if (!fs::makeFolders(splitParent(file).first, 0700))
        return ioError("Could not create the local state folder", errno);
    // The result holds a value only on failure. When the caller already has the lock, the writer
    // is told so and does not try to take it a second time.
    if (const auto failure =
            fs::writeFileAtomically(file, text, {.mode = 0600, .lock = !lockHeld, .lockHeld = lockHeld}))
        return writeError(*failure);
    return ok();
}

}  // namespace

Result<void> writeLocalStateFile(const QString& path, const LocalData& data) { return writeRecord(path, data, false); }

Result<LocalData> updateLocalStateFile(const QString& path,
                                       const std::function<Result<LocalData>(const LocalData&)>& change)
{
    // Tested here as well as in writeRecord, so that a relative path fails before a folder or lock
    // file is created for it.
    if (!path.startsWith(u'/'))
        return Error::io(QStringLiteral("The local state path is not absolute"));
    const std::string file = native(path).toStdString();
    // The lock file lies beside the state file, so the folder has to exist before locking.
    if (!fs::makeFolders(splitParent(file).first, 0700))
        return ioError("Could not create the local state folder", errno);
    // Held until the function returns, across read, change and write. If two copies each add 10 to
    // a total of 100, the second reads 110 and writes 120; with the lock around the write alone,
    // both could read 100 and write 110.
    const fs::UniqueFd lock = fs::lockFileOf(file);
    // errno separates a lock that is held elsewhere (EWOULDBLOCK) from a lock file that could not
    // be opened.
    if (!lock.valid())
        return ioError(
            errno == EWOULDBLOCK ? "Could not lock the local state file" : "Could not open the local state lock",
            errno);
    const Result<LocalData> stored = readLocalStateFile(path);
    if (!stored)
        return stored.error();
    // Runs while the lock is held, so a slow change keeps other writers out; an error from it
    // leaves the file as it was.
    Result<LocalData> next = change(stored.value());
    if (!next)
        return next.error();
    if (const Result<void> written = writeRecord(path, next.value(), true); !written)
        return written.error();
    return next;
}

}  // namespace bn
