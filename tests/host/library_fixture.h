#pragma once
// A temporary home with a "developer" grant, and a library scanner on it
// with a fixed clock, a scripted last-used source and scripted running
// applications.
#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "folders_fixture.h"
#include "host/src/bridge/Failure.h"
#include "host/src/library/LibraryScanner.h"
#include "protocol/LibraryEntry.h"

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

inline std::string plist(const std::string& identifier, const std::string& executable = "run")
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" + identifier
           + "</string><key>CFBundleExecutable</key><string>" + executable + "</string></dict></plist>";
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
        for (const char* name : {"Desktop", "Documents", "Downloads", "Pictures", "Movies", "Music", "Applications"})
            mkdirs(home + "/" + name);
        now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    }

    bnhost::library::LibraryScanner& scanner()
    {
        if (!scanner_) {
            bnhost::library::ScannerSettings settings;
            settings.nowMs = [this] { return now; };
            settings.ownBundle = ownBundle;
            settings.running = [this] { return running; };
            settings.lastUsed = lastUsed;
            scanner_ = std::make_unique<bnhost::library::LibraryScanner>(grants, stop, settings);
        }
        scanner_->beginOperation();
        return *scanner_;
    }

    // A bundle with an Info.plist and an executable.
    void makeApp(const std::string& path, const std::string& identifier = "com.example.app")
    {
        write(path + "/Contents/Info.plist", plist(identifier));
        write(path + "/Contents/MacOS/run", "binary");
    }

    engine::Value rowOf(const std::string& path, bool app = false) { return scanner().row(path, home, app).toValue(); }

    static void setTimes(const std::string& path, std::int64_t accessMs, std::int64_t modifyMs)
    {
        const timespec times[2] = {{accessMs / 1000, (accessMs % 1000) * 1000000},
                                   {modifyMs / 1000, (modifyMs % 1000) * 1000000}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    std::int64_t now = 0;
    std::string ownBundle;
    std::vector<std::string> running;
    std::shared_ptr<FakeLastUsed> lastUsed = std::make_shared<FakeLastUsed>();
    bnhost::LibraryStopFlag stop;

private:
    std::unique_ptr<bnhost::library::LibraryScanner> scanner_;
};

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
