#pragma once
// The stored library scan: "library-scan.json" beside the folder scan file.
// Every document that comes in or goes out passes one filter, which refuses
// a malformed document whole and drops each entry that no longer names a
// file or application the host would report; an item that changed since its
// entry was made (size, dates, status) is described again and kept, outside
// its duplicate group, and the duplicates count as not compared. The file is
// replaced atomically and never read past 64 MiB; a damaged file counts as
// none.
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/StandardCodec.h"
#include "host/src/library/LibraryDocument.h"
#include "host/src/library/LibraryJson.h"
#include "host/src/library/LibraryScanner.h"
#include "protocol/LibraryEntry.h"
#include "protocol/LibraryWalkSave.h"
#include "protocol/Location.h"

namespace bnhost::library {

class LibraryIndex {
public:
    static constexpr std::size_t kMaxBytes = 64u * 1024u * 1024u;
    static constexpr const char* kFileName = "library-scan.json";

    // `dataHome`: the user's data folder; `fileOverride` replaces the file's
    // location (no folder is made then).
    LibraryIndex(LibraryScanner& scanner, std::string dataHome, std::optional<std::string> fileOverride = {});

    // Throws HostFailure(invalidCache) for a malformed document. The
    // folder checks are shared by the entries of a folder.
    CheckedLibrary filtered(LibraryDocument document) { return check(std::move(document), false); }
    // The entries of a walk that just ended. The host remembers the entries
    // it checked last (by this, or by the last filter), and the next save
    // keeps each of them that comes back unchanged (same path and identity)
    // without checking it against the disk again, so one scan is not
    // checked twice on its way to the file. Any other entry is checked as
    // always, and every load checks all of them.
    void vouch(const protocol::LibraryScanRows& walk);
    // vouch(walk), and the walk's entries are kept under `session` for
    // saveWalk: until the next walk, forgetChecked, forgetWalk or the save of
    // a comparison's groups (duplicatesChecked).
    void hold(std::string session, protocol::LibraryScanRows walk);
    // A load replaces the app's scan: the held walk can no longer be saved.
    void forgetWalk() { held_.reset(); }
    // Before anything changes files: what was checked counts no more, and no
    // walk is held.
    void forgetChecked()
    {
        vouched_.clear();
        held_.reset();
    }
    // Filters, encodes and writes; throws HostFailure(invalidCache) for a
    // malformed or unencodable document, HostFailure(tooLarge) for one
    // past kMaxBytes, or the system's error.
    void save(LibraryDocument document);
    // save() of the held walk of `request.session` with the request's groups
    // and flags, its entries passing the same filter (those checked last
    // pass without a new check); false, and nothing written, when no walk of
    // that session is held. Throws as save() does.
    bool saveWalk(const protocol::LibraryWalkSave& request);
    // The reply {"locations", "scan" when there is one, "notice" when
    // given}, encoded (engine/StandardCodec). With `current`, the scan is
    // that document filtered (its error passes); without, the stored file
    // filtered, left out for any problem. The stored file is read into
    // records, not a tree of values, and the reply is written from them.
    engine::Bytes loadEncoded(std::optional<LibraryDocument> current, const std::vector<protocol::Location>& locations,
                              const std::optional<std::string>& notice = std::nullopt);
    // The file's path (creates its folder); throws the system's error.
    std::string cacheFile() const;

private:
    // `trustChecked`: entries checked last pass without a new check.
    CheckedLibrary check(LibraryDocument document, bool trustChecked);
    static std::uint64_t vouchKey(const std::string& path, const std::string& identity);
    // Writes the JSON text of a filtered document.
    void store(const std::string& text);

    struct HeldWalk {
        std::string session;
        protocol::LibraryScanRows rows;
        // The text last written when it held every entry as walked: the
        // next save of the walk (the comparison's, after the walk's) takes
        // the entries' text from it instead of writing them again.
        std::optional<LibraryText> written;
        // The rows' text, written as the walk ends, for its first save.
        // Declared last: it is waited for before the rows go.
        std::future<std::optional<LibraryText>> writing;
    };

    LibraryScanner& scanner_;
    std::unordered_set<std::uint64_t> vouched_;
    std::optional<HeldWalk> held_;
    std::string dataHome_;
    std::optional<std::string> override_;
};

}  // namespace bnhost::library
