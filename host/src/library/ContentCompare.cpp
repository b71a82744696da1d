#include "host/src/library/ContentCompare.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "host/src/errors/HostErrors.h"
#include "host/src/library/DeviceReaders.h"
#include "host/src/library/HashedRead.h"

namespace bnhost::library {

namespace {

// A file that passed the checks, waiting for a reader.
struct Pending {
    std::size_t index = 0;  // in the call's entries
    std::string path;
    std::string identity;
    std::int64_t size = 0;
};

// Device and size from an identity text "device:inode:size:...".
bool parseIdentity(const std::string& identity, dev_t& device, std::int64_t& size)
{
    const char* const end = identity.data() + identity.size();
    std::uint64_t dev = 0, inode = 0;
    auto r = std::from_chars(identity.data(), end, dev);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':')
        return false;
    r = std::from_chars(r.ptr + 1, end, inode);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':')
        return false;
    r = std::from_chars(r.ptr + 1, end, size);
    if (r.ec != std::errc())
        return false;
    device = static_cast<dev_t>(dev);
    return true;
}

struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// One reading thread's tools.
class Reader {
public:
    Reader(const EVP_MD* md, const LibraryScanner& scanner, bool whole)
        : md_(md),
          scanner_(scanner),
          whole_(whole),
          context_(EVP_MD_CTX_new())
    {}

    // nullopt: a stop was requested meanwhile.
    // `turn`: the disk's turn for whole reads that are not in the cache
    // (a spinning disk), or null.
    std::optional<protocol::ComparedFile> read(const Pending& file, std::mutex* turn)
    {
        // The lookup of the path for its grant's rules: no link on the way,
        // a regular file, and still the entry's identity.
        const bn::fs::UniqueFd fd = openForHash(file.path);
        if (!fd.valid())
            return refused(errno == EACCES || errno == EPERM ? LibraryError::unreadable : LibraryError::outsideScope);
        const std::optional<ItemStatus> opened = statusAt(fd.get(), "");
        if (!opened || !opened->isRegular())
            return refused(LibraryError::outsideScope);
        if (opened->identity() != file.identity)
            return refused(LibraryError::revisionChanged);
        if (const auto refusal = forkRefusal(fd.get()))
            return refused(*refusal);
        if (!context_ || EVP_DigestInit_ex(context_.get(), md_, nullptr) != 1)
            return refused(LibraryError::unreadable);

        const bool whole = whole_ || opened->size <= ContentComparer::kWholeUpTo;
        std::optional<LibraryError> problem;
        if (whole) {
            if (opened->size > static_cast<std::int64_t>(ContentComparer::kReadSize))
                ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
            if (!readAll(TurnTakingRead(fd.get(), opened->size, turn), opened->size, problem))
                return std::nullopt;
        } else {
            problem = readPart(fd.get(), 0);
            if (!problem && opened->size > ContentComparer::kEndFrom)
                problem = readPart(fd.get(), opened->size - ContentComparer::kPartBytes);
        }
        if (problem)
            return refused(*problem);
        const std::optional<ItemStatus> after = statusAt(fd.get(), "");
        if (!after || after->identity() != opened->identity())
            return refused(LibraryError::changedDuringRead);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
            return refused(LibraryError::unreadable);
        return protocol::ComparedFile{hexText(digest, length), whole, {}};
    }

    std::int64_t bytesRead() const { return bytesRead_; }

private:
    static protocol::ComparedFile refused(LibraryError error) { return {{}, false, errorCode(error)}; }

    unsigned char* buffer()
    {
        if (!buffer_)
            buffer_ = std::make_unique_for_overwrite<unsigned char[]>(ContentComparer::kReadSize);
        return buffer_.get();
    }

    // False when a stop was requested; `problem` set for a failed read. Ends
    // after `size` bytes without asking for more: a file that grew meanwhile
    // shows in its status after the read.
    bool readAll(TurnTakingRead reads, std::int64_t size, std::optional<LibraryError>& problem)
    {
        for (std::int64_t got = 0; got < size || size == 0;) {
            const long n = reads.next(buffer(), ContentComparer::kReadSize);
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
    std::unique_ptr<EVP_MD_CTX, ContextFree> context_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::int64_t bytesRead_ = 0;
};

// The files of one device that passed their checks, handed to its readers
// as the checks go on.
struct DeviceQueue {
    std::vector<Pending> files;
    std::size_t next = 0;
    std::size_t expected = 0;              // entries listed on this device
    std::unique_ptr<std::mutex> diskTurn;  // for whole reads of a spinning disk
};

// Files checked before the readers of their device are woken.
constexpr std::size_t kHandOver = 32;

[[noreturn]] void fail(LibraryError error) { throw LibraryFailure(error); }

// One call's reading: the queues of the devices its entries are on, their
// reader threads (started at once) and the answers. The checks that fill the
// queues run on the calling thread.
class CompareRun {
public:
    CompareRun(const EVP_MD* md, const LibraryScanner& scanner, bool whole,
               const std::vector<protocol::SentLibraryEntry>& entries)
        : md_(md),
          scanner_(scanner),
          whole_(whole),
          answers_(entries.size())
    {
        expectDevices(entries);
        for (auto& [device, queue] : devices_)
            for (std::size_t n = std::min<std::size_t>(kReadersPerDevice, queue.expected); n > 0; --n)
                threads_.emplace_back([this, &queue] { readFiles(queue); });
    }
    // Stops and joins the readers when finish() was not called.
    ~CompareRun() { finish(true); }

    CompareRun(const CompareRun&) = delete;
    CompareRun& operator=(const CompareRun&) = delete;

    bool stopped() const { return stopped_; }
    // A file that passed its checks, for a reader of its device.
    void add(dev_t device, Pending file)
    {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            DeviceQueue& queue = devices_[device];
            queue.files.push_back(std::move(file));
            wake = queue.files.size() - queue.next == kHandOver;
        }
        if (wake)
            ready_.notify_all();
    }
    void refuse(std::size_t index, LibraryError error) { answers_[index].error = errorCode(error); }
    // No more files: the readers finish their queues (or stop at once with
    // `stop`) and are joined.
    void finish(bool stop)
    {
        {
            std::lock_guard lock(mutex_);
            checksDone_ = true;
            stopped_ = stopped_ || stop;
        }
        ready_.notify_all();
        threads_.clear();  // joins
    }
    std::int64_t bytesRead() const { return read_; }
    std::vector<protocol::ComparedFile> takeAnswers() { return std::move(answers_); }

private:
    // The devices as the entries list them, so that their readers start at
    // once; a file whose identity no longer holds fails its check anyway.
    void expectDevices(const std::vector<protocol::SentLibraryEntry>& entries)
    {
        for (const protocol::SentLibraryEntry& entry : entries) {
            dev_t device = 0;
            std::int64_t size = 0;
            if (entry.identity && parseIdentity(*entry.identity, device, size)) {
                DeviceQueue& queue = devices_[device];
                if (queue.expected++ == 0 && whole_ && rotational(device))
                    queue.diskTurn = std::make_unique<std::mutex>();
            }
        }
    }

    // A reader thread: the queue's files one after the other.
    void readFiles(DeviceQueue& queue)
    {
        Reader reader(md_, scanner_, whole_);
        while (!stopped_) {
            Pending file;
            {
                std::unique_lock lock(mutex_);
                // Woken for a handful of files at a time, not for each one.
                ready_.wait(lock,
                            [&] { return stopped_ || checksDone_ || queue.files.size() - queue.next >= kHandOver; });
                if (stopped_ || queue.next >= queue.files.size())
                    break;
                file = std::move(queue.files[queue.next++]);
            }
            if (scanner_.stopped()) {
                stopped_ = true;
                break;
            }
            std::optional<protocol::ComparedFile> answer = reader.read(file, queue.diskTurn.get());
            if (!answer) {
                stopped_ = true;
                break;
            }
            answers_[file.index] = std::move(*answer);
        }
        read_ += reader.bytesRead();
    }

    const EVP_MD* md_;
    const LibraryScanner& scanner_;
    bool whole_;
    std::vector<protocol::ComparedFile> answers_;
    std::map<dev_t, DeviceQueue> devices_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool checksDone_ = false;
    std::atomic<bool> stopped_ = false;
    std::atomic<std::int64_t> read_ = 0;
    std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

// The checks of one entry before its read: refused by a LibraryFailure, else
// its place in `run`'s queues.
void queueFile(LibraryScanner& scanner, CompareRun& run, const protocol::SentLibraryEntry& entry, std::size_t index)
{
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
    dev_t device = 0;
    std::int64_t size = 0;
    if (!parseIdentity(*entry.identity, device, size))
        fail(LibraryError::revisionChanged);
    run.add(device, Pending{index, std::move(*path), *entry.identity, size});
}

}  // namespace

std::vector<protocol::ComparedFile> ContentComparer::compare(const std::vector<protocol::SentLibraryEntry>& entries,
                                                             bool whole)
{
    const std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    if (!md)
        fail(LibraryError::unreadable);
    CompareRun run(md.get(), scanner_, whole, entries);
    {
        // The checks use the scanner's caches: on this thread only.
        const LibraryScanner::SharedFolderChecks shared(scanner_);
        for (std::size_t i = 0; i < entries.size() && !run.stopped(); ++i) {
            scanner_.checkStop();
            try {
                queueFile(scanner_, run, entries[i], i);
            } catch (const LibraryFailure& e) {
                if (e.error() == LibraryError::cancelled)
                    throw;
                run.refuse(i, e.error());
            }
        }
    }
    run.finish(false);
    bytesRead_ += run.bytesRead();
    if (run.stopped() || scanner_.stopped())
        fail(LibraryError::cancelled);
    return run.takeAnswers();
}

}  // namespace bnhost::library
