#include "host/src/library/ContentCompare.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "host/src/errors/HostErrors.h"
#include "host/src/library/DeviceReaders.h"
#include "host/src/library/HashedRead.h"
#include "host/src/library/LazyCrypto.h"
#include "host/src/library/ReadAhead.h"

namespace bnhost::library {

namespace {

// A file that passed the checks, waiting for a reader.
struct Pending {
    std::size_t index = 0;  // in the call's entries
    std::string path;
    std::string identity;
};

struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// What became of a file handed to a reader.
enum class Outcome {
    answered,    // its answer is set
    waiting,     // it waits for the reader that holds its disk's turn
    handedOver,  // read ahead in its disk's turn; a hashing thread answers it
    stopped,     // a stop was requested meanwhile
};

// A file read whole in its disk's turn, digested on a hashing thread.
struct AheadRead {
    std::size_t index = 0;  // in the call's entries
    bn::fs::UniqueFd fd;
    ItemStatus opened;
    ReadAhead::File progress;
};
using HandOver = std::function<void(std::shared_ptr<AheadRead>)>;

// The answer of a file whose bytes went into `context`: its status after the
// read must still be the one it was opened with.
protocol::ComparedFile finishDigest(EVP_MD_CTX* context, int fd, const ItemStatus& opened, bool whole,
                                    std::optional<LibraryError> problem)
{
    const std::optional<ItemStatus> after = statusAt(fd, "");
    if (!problem && (!after || after->identity() != opened.identity()))
        problem = LibraryError::changedDuringRead;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!problem && EVP_DigestFinal_ex(context, digest, &length) != 1)
        problem = LibraryError::unreadable;
    if (problem)
        return {{}, false, errorCode(*problem)};
    return {hexText(digest, length), whole, {}};
}

// One reading thread's tools.
class Reader {
public:
    Reader(const EVP_MD* md, const LibraryScanner& scanner, bool whole, DiskTurns& turns, ReadAhead& ahead,
           HandOver handOver, const ContentComparer::AfterReadAhead& afterReadAhead)
        : md_(md),
          scanner_(scanner),
          whole_(whole),
          turns_(turns),
          ahead_(ahead),
          handOver_(std::move(handOver)),
          afterReadAhead_(afterReadAhead),
          context_(EVP_MD_CTX_new())
    {}

    // `position`: the file's number for the disk turns; `turnHeld`: this
    // reader already holds the turn of the file's disk (else tookTurn() tells
    // whether it took it).
    Outcome read(const Pending& file, std::size_t position, bool turnHeld, protocol::ComparedFile& answer)
    {
        tookTurn_ = false;
        // The lookup of the path for its grant's rules: no link on the way,
        // a regular file, and still the entry's identity.
        bn::fs::UniqueFd fd = openForHash(file.path);
        if (!fd.valid())
            return refuse(answer,
                          errno == EACCES || errno == EPERM ? LibraryError::unreadable : LibraryError::outsideScope);
        const std::optional<ItemStatus> opened = statusAt(fd.get(), "");
        if (!opened || !opened->isRegular())
            return refuse(answer, LibraryError::outsideScope);
        if (opened->identity() != file.identity)
            return refuse(answer, LibraryError::revisionChanged);
        if (const auto refusal = forkRefusal(fd.get()))
            return refuse(answer, *refusal);
        if (!context_ || EVP_DigestInit_ex(context_.get(), md_, nullptr) != 1)
            return refuse(answer, digestSetupError());

        // The device of the file opened, never one an entry names.
        device_ = static_cast<dev_t>(opened->device);
        const bool whole = whole_ || opened->size <= ContentComparer::kWholeUpTo;
        std::optional<LibraryError> problem;
        if (whole) {
            if (!turnHeld && turns_.takesTurns(device_) && !wholeInPageCache(fd.get(), opened->size)) {
                if (!turns_.takeOrWait(device_, position))
                    return Outcome::waiting;
                tookTurn_ = true;
            }
            if ((turnHeld || tookTurn_) && opened->size > ContentComparer::kReadAheadFrom)
                return readAhead({file.index, std::move(fd), *opened, {}});
            if (opened->size > static_cast<std::int64_t>(ContentComparer::kReadSize))
                ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
            if (!readAll(fd.get(), opened->size, problem))
                return Outcome::stopped;
        } else {
            problem = readPart(fd.get(), 0);
            if (!problem && opened->size > ContentComparer::kEndFrom)
                problem = readPart(fd.get(), opened->size - ContentComparer::kPartBytes);
        }
        answer = finishDigest(context_.get(), fd.get(), *opened, whole, problem);
        return Outcome::answered;
    }

    // The device of the file last opened, and whether its read took the
    // turn of that device.
    dev_t device() const { return device_; }
    bool tookTurn() const { return tookTurn_; }
    std::int64_t bytesRead() const { return bytesRead_; }

private:
    static Outcome refuse(protocol::ComparedFile& answer, LibraryError error)
    {
        answer = {{}, false, errorCode(error)};
        return Outcome::answered;
    }

    // In the disk's turn: the file's digest goes to a hashing thread, and
    // this reader reads the file ahead of it at the disk's pace.
    Outcome readAhead(AheadRead&& read)
    {
        auto shared = std::make_shared<AheadRead>(std::move(read));
        const int fd = shared->fd.get();
        const std::size_t index = shared->index;
        const std::int64_t size = shared->opened.size;
        ReadAhead::File& progress = shared->progress;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        handOver_(std::move(shared));  // the run keeps it until its digest ends
        const std::optional<std::int64_t> got =
            readAheadWhole(fd, size, {buffer(), ContentComparer::kReadSize}, ahead_, progress,
                           afterReadAhead_ ? [this, index](std::int64_t bytes) { afterReadAhead_(index, bytes); }
                                           : std::function<void(std::int64_t)>());
        if (!got)
            return Outcome::stopped;
        bytesRead_ += *got;
        return Outcome::handedOver;
    }

    unsigned char* buffer()
    {
        if (!buffer_)
            buffer_ = std::make_unique_for_overwrite<unsigned char[]>(ContentComparer::kReadSize);
        return buffer_.get();
    }

    // False when a stop was requested; `problem` set for a failed read. Ends
    // after `size` bytes without asking for more: a file that grew meanwhile
    // shows in its status after the read.
    bool readAll(int fd, std::int64_t size, std::optional<LibraryError>& problem)
    {
        for (std::int64_t got = 0; got < size || size == 0;) {
            const ssize_t n = ::read(fd, buffer(), ContentComparer::kReadSize);
            if (n == 0)
                return true;
            if (n > 0) {
                got += n;
                bytesRead_ += n;
                if (EVP_DigestUpdate(context_.get(), buffer(), static_cast<std::size_t>(n)) != 1) {
                    problem = LibraryError::unreadable;
                    return true;
                }
            } else if (errno != EINTR) {
                problem = LibraryError::unreadable;
                return true;
            }
            if (scanner_.stopped())
                return false;
        }
        return true;
    }

    // kPartBytes from `offset` (fewer only at the end of the file).
    std::optional<LibraryError> readPart(int fd, std::int64_t offset)
    {
        std::size_t got = 0;
        while (got < static_cast<std::size_t>(ContentComparer::kPartBytes)) {
            const ssize_t n = ::pread(fd, buffer() + got, ContentComparer::kPartBytes - got, offset + got);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return LibraryError::unreadable;
            }
            got += static_cast<std::size_t>(n);
        }
        bytesRead_ += static_cast<std::int64_t>(got);
        if (EVP_DigestUpdate(context_.get(), buffer(), got) != 1)
            return LibraryError::unreadable;
        return std::nullopt;
    }

    const EVP_MD* md_;
    const LibraryScanner& scanner_;
    bool whole_;
    DiskTurns& turns_;
    ReadAhead& ahead_;
    HandOver handOver_;
    const ContentComparer::AfterReadAhead& afterReadAhead_;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::int64_t bytesRead_ = 0;
    dev_t device_ = 0;
    bool tookTurn_ = false;
};

// Files checked before the readers are woken.
constexpr std::size_t kHandOver = 32;

// One call's readers, on the process's reader pool, and the files handed to
// them as the checks go on; and the digests of the files read ahead in a
// disk's turn, on the hashing pool. Each answer is written by the one thread
// that digested its file.
class ReadersRun {
public:
    ReadersRun(const EVP_MD* md, const LibraryScanner& scanner, bool whole, DiskTurns::Rotational rotational,
               const ContentComparer::AfterReadAhead& afterReadAhead, std::vector<protocol::ComparedFile>& answers)
        : md_(md),
          scanner_(scanner),
          whole_(whole),
          turns_(std::move(rotational)),
          ahead_(ReadAhead::defaultWindow(), [this] { return stopped_ || scanner_.stopped(); }),
          afterReadAhead_(afterReadAhead),
          answers_(answers)
    {}

    void start(std::size_t readers)
    {
        running_ = readers;
        for (std::size_t n = 0; n < readers; ++n)
            readerPool().start([this] {
                work();
                ended();
            });
    }

    // From the checking thread.
    void add(Pending file)
    {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            files_.push_back(std::move(file));
            wake = files_.size() - next_ == kHandOver;
        }
        if (wake)
            ready_.notify_all();
    }

    // No more files (or a stop): waits for every reader and digest to end.
    void finish(bool stop)
    {
        {
            std::lock_guard lock(mutex_);
            checksDone_ = true;
            stopped_ = stopped_ || stop;
        }
        ready_.notify_all();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return running_ == 0; });
    }

    bool stopped() const { return stopped_; }
    std::int64_t bytesRead() const { return read_; }

private:
    // A reader or a digest has ended.
    void ended()
    {
        std::lock_guard lock(mutex_);
        // Under the lock: once the count is seen at zero, the run may go.
        if (--running_ == 0)
            done_.notify_all();
    }

    void work()
    {
        Reader reader(
            md_, scanner_, whole_, turns_, ahead_, [this](auto read) { digestAhead(std::move(read)); },
            afterReadAhead_);
        while (const std::optional<std::size_t> position = take()) {
            if (scanner_.stopped() || !readAt(reader, *position)) {
                stopped_ = true;
                break;
            }
        }
        read_ += reader.bytesRead();
    }

    // The digest of a file its reader reads ahead, on the hashing pool.
    void digestAhead(std::shared_ptr<AheadRead> read)
    {
        {
            std::lock_guard lock(mutex_);
            ++running_;
        }
        hashPool().start([this, read = std::move(read)] {
            const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
            std::optional<LibraryError> problem;
            if (!context || EVP_DigestInit_ex(context.get(), md_, nullptr) != 1)
                problem = digestSetupError();
            // One buffer per hashing thread, kept for the run.
            thread_local const auto buffer =
                std::make_unique_for_overwrite<unsigned char[]>(ContentComparer::kReadSize);
            if (!problem)
                problem = digestReadAhead(read->fd.get(), context.get(), {buffer.get(), ContentComparer::kReadSize},
                                          ahead_, read->progress);
            else
                ahead_.endDigest(read->progress);
            if (problem == LibraryError::cancelled)
                stopped_ = true;
            else
                answers_[read->index] = finishDigest(context.get(), read->fd.get(), read->opened, true, problem);
            ended();
        });
    }

    // The next file to read, once a handful wait or the checks are done.
    std::optional<std::size_t> take()
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopped_ || checksDone_ || files_.size() - next_ >= kHandOver; });
        if (stopped_ || next_ >= files_.size())
            return std::nullopt;
        return next_++;
    }

    Pending fileAt(std::size_t position)
    {
        std::lock_guard lock(mutex_);
        return files_[position];
    }

    // False when a stop was requested.
    bool readAt(Reader& reader, std::size_t position)
    {
        const Pending file = fileAt(position);
        protocol::ComparedFile answer;
        const Outcome outcome = reader.read(file, position, false, answer);
        if (outcome == Outcome::stopped)
            return false;
        if (outcome == Outcome::answered)
            answers_[file.index] = std::move(answer);
        return !reader.tookTurn() || readWaiting(reader, reader.device());
    }

    // With the turn of `device`: the files that waited for it, then the
    // turn goes back. False when a stop was requested.
    bool readWaiting(Reader& reader, dev_t device)
    {
        while (const std::optional<std::size_t> position = turns_.nextOrRelease(device)) {
            if (scanner_.stopped())
                return false;
            const Pending file = fileAt(*position);
            protocol::ComparedFile answer;
            const Outcome outcome = reader.read(file, *position, true, answer);
            if (outcome == Outcome::stopped)
                return false;
            if (outcome == Outcome::answered)
                answers_[file.index] = std::move(answer);
        }
        return true;
    }

    const EVP_MD* md_;
    const LibraryScanner& scanner_;
    bool whole_;
    DiskTurns turns_;
    ReadAhead ahead_;
    const ContentComparer::AfterReadAhead& afterReadAhead_;
    std::vector<protocol::ComparedFile>& answers_;

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable done_;
    std::vector<Pending> files_;
    std::size_t next_ = 0;
    bool checksDone_ = false;
    std::size_t running_ = 0;  // readers and digests
    std::atomic<bool> stopped_ = false;
    std::atomic<std::int64_t> read_ = 0;
};

[[noreturn]] void fail(LibraryError error) { throw LibraryFailure(error); }

// The checks of each entry, on the calling thread (they use the scanner's
// caches): a file that passes goes to the readers, one that fails is
// answered with its error.
void checkEntries(LibraryScanner& scanner, const std::vector<protocol::SentLibraryEntry>& entries, ReadersRun& run,
                  std::vector<protocol::ComparedFile>& answers)
{
    const LibraryScanner::SharedFolderChecks shared(scanner);
    for (std::size_t i = 0; i < entries.size() && !run.stopped(); ++i) {
        scanner.checkStop();
        const protocol::SentLibraryEntry& entry = entries[i];
        try {
            if (entry.app != std::optional<bool>(false)) {
                // As "libraryHash" answers: checked, then refused as no file.
                scanner.current(entry, false);
                fail(LibraryError::invalidFileType);
            }
            // The folder rules here; the lookup and status in the reader.
            std::optional<std::string> path = scanner.fileByRules(entry);
            if (!path)
                fail(LibraryError::outsideScope);
            if (!entry.identity)
                fail(LibraryError::revisionChanged);
            run.add(Pending{i, std::move(*path), *entry.identity});
        } catch (const LibraryFailure& e) {
            if (e.error() == LibraryError::cancelled)
                throw;
            answers[i].error = errorCode(e.error());
        }
    }
}

}  // namespace

std::vector<protocol::ComparedFile> ContentComparer::compare(const std::vector<protocol::SentLibraryEntry>& entries,
                                                             bool whole)
{
    const std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    if (!md)
        fail(digestSetupError());
    std::vector<protocol::ComparedFile> answers(entries.size());
    ReadersRun run(md.get(), scanner_, whole, rotational_, afterReadAhead_, answers);
    run.start(std::min<std::size_t>(maxReaders(), entries.size()));
    try {
        checkEntries(scanner_, entries, run, answers);
    } catch (...) {
        run.finish(true);
        throw;
    }
    run.finish(false);
    bytesRead_ += run.bytesRead();
    if (run.stopped() || scanner_.stopped())
        fail(LibraryError::cancelled);
    return answers;
}

}  // namespace bnhost::library
