#pragma once
// A temporary home with a "developer" grant, and a library scanner on it
// with a fixed clock, a scripted last-used source and scripted running
// applications (AppImages).
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "folders_fixture.h"
#include "host/src/bridge/Failure.h"
#include "host/src/library/LibraryScanner.h"
#include "protocol/LibraryEntry.h"
#include "protocol/LibraryRemoval.h"
#include "protocol/SentLibraryEntry.h"

namespace library_test {

constexpr std::int64_t kDayMs = 86400000;

class FakeLastUsed : public bnhost::library::LastUsedSource {
public:
    std::map<std::string, std::int64_t> times;
    std::optional<std::int64_t> lastUsed(const std::string& path, const std::optional<bnhost::ItemStatus>&) override
    {
        const auto found = times.find(path);
        return found == times.end() ? std::nullopt : std::optional(found->second);
    }
};

// The first bytes of an AppImage of type 2: an ELF header whose padding
// carries "AI" and the type.
inline std::string appImageBytes(std::size_t size = 64)
{
    std::string bytes = std::string(
                            "\x7f"
                            "ELF\x02\x01\x01\x00",
                            8)
                        + std::string("AI\x02", 3);
    bytes.resize(std::max(size, bytes.size()), '\0');
    return bytes;
}

// The error a call throws, as a LibraryError (or nullopt when it throws none
// or another kind).
template <typename F>
std::optional<bnhost::LibraryError> libraryError(F&& f)
{
    try {
        f();
    } catch (const bnhost::LibraryFailure& e) {
        return e.error();
    } catch (...) {
    }
    return std::nullopt;
}

class LibraryFixture : public folders_test::TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        for (const char* name : {"Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music", "Applications"})
            mkdirs(home + "/" + name);
        now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    }

    bnhost::library::LibraryScanner& scanner()
    {
        if (!scanner_) {
            bnhost::library::ScannerSettings settings;
            settings.nowMs = [this] { return now; };
            settings.ownPrograms = ownPrograms;
            settings.running = [this] { return running; };
            settings.lastUsed = lastUsed;
            scanner_ = std::make_unique<bnhost::library::LibraryScanner>(grants, stop, settings);
        }
        scanner_->beginOperation();
        return *scanner_;
    }

    // An AppImage of `size` bytes, executable.
    static void makeApp(const std::string& path, std::size_t size = 64)
    {
        write(path, appImageBytes(size));
        ::chmod(path.c_str(), 0755);
    }

    engine::Value rowOf(const std::string& path, bool app = false) { return scanner().row(path, home, app).toValue(); }

    static void setTimes(const std::string& path, std::int64_t accessMs, std::int64_t modifyMs)
    {
        const timespec times[2] = {{accessMs / 1000, (accessMs % 1000) * 1000000},
                                   {modifyMs / 1000, (modifyMs % 1000) * 1000000}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    std::int64_t now = 0;
    std::vector<std::string> ownPrograms;
    std::vector<std::string> running;
    std::shared_ptr<FakeLastUsed> lastUsed = std::make_shared<FakeLastUsed>();
    bnhost::LibraryStopFlag stop;

private:
    std::unique_ptr<bnhost::library::LibraryScanner> scanner_;
};

// An entry map as the app sends it back.
inline protocol::SentLibraryEntry sent(const engine::Value& entry)
{
    return protocol::SentLibraryEntry::fromValue(entry);
}

// A removal of the entry map `entry` as "libraryTrash" reads it.
inline protocol::LibraryRemoval removalOf(const engine::Value& entry, std::optional<std::int64_t> days = {},
                                          std::optional<bool> unknown = {},
                                          const std::optional<engine::Value>& keeper = {})
{
    return {sent(entry), days, unknown, keeper ? std::optional(sent(*keeper)) : std::nullopt};
}

inline const engine::Value& at(const engine::Value& map, const char* key)
{
    static const engine::Value missing;
    const engine::Value* v = map.find(key);
    return v ? *v : missing;
}

inline std::vector<std::string> paths(const engine::Value& document)
{
    std::vector<std::string> out;
    for (const engine::Value& entry : *at(document, "entries").asList())
        out.push_back(*at(entry, "path").asString());
    return out;
}

}  // namespace library_test
