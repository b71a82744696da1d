#pragma once
// One file or application of the desktop library as the host describes it
// (an entry map of fifteen keys), and the library scan document that holds
// the entries ("libraryScan", "librarySave", "libraryLoad"). The app reads
// both with its own validation (DesktopFileEntry, DesktopLibraryScan); the
// host writes them with these records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Value.h"

namespace protocol {

// The keys of an entry map, in the order they are written.
namespace entry_key {
inline constexpr const char* root = "root";          // text: the granted folder the item was found under
inline constexpr const char* path = "path";          // text: absolute, strictly inside root
inline constexpr const char* name = "name";          // text
inline constexpr const char* bytes = "bytes";        // integer >= 0
inline constexpr const char* identity = "identity";  // text: the item's state on disk
inline constexpr const char* stamp = "stamp";        // text: change stamp
inline constexpr const char* fileId = "fileId";      // text: "device:inode"
inline constexpr const char* created = "created";    // ms since 1970
inline constexpr const char* modified = "modified";  // ms since 1970
inline constexpr const char* opened = "opened";      // ms since 1970, only when known
inline constexpr const char* app = "app";            // bool: an application (an AppImage)
inline constexpr const char* links = "links";        // integer >= 1
inline constexpr const char* canTrash = "canTrash";  // bool
inline constexpr const char* complete = "complete";  // bool
inline constexpr const char* area = "area";          // "files" or "downloads"
}  // namespace entry_key

namespace library_area {
inline constexpr const char* files = "files";
inline constexpr const char* downloads = "downloads";
}  // namespace library_area

struct LibraryEntry {
    std::string root;
    std::string path;
    std::string name;
    std::int64_t bytes = 0;
    std::string identity;
    std::string stamp;
    std::string fileId;
    std::int64_t created = 0;   // ms since 1970
    std::int64_t modified = 0;  // ms since 1970
    std::optional<std::int64_t> opened;
    bool app = false;
    std::int64_t links = 1;
    bool canTrash = false;
    bool complete = true;
    std::string area = library_area::files;

    // The keys and values in entry_key order, each given to put(key, value)
    // with a text (std::string), an integer (std::int64_t) or a bool;
    // "opened" only when known.
    template <typename Put>
    void forEachField(Put&& put) const
    {
        fieldsOf(*this, put);
    }

    // The entry map, keys in entry_key order; "opened" only when known.
    engine::Value toValue() const;
    // The same map written straight to the codec's bytes.
    void encodeTo(engine::Bytes& out) const;
    // The record of a map that is exactly what toValue() gives for it (its
    // keys, their order, the kind of each value, integers as
    // engine::Value::integer holds them); nullopt for any other value.
    static std::optional<LibraryEntry> fromValue(const engine::Value& entry);

private:
    // forEachField, also over a record being read.
    template <typename Entry, typename Put>
    static void fieldsOf(Entry& e, Put& put)
    {
        put(entry_key::root, e.root);
        put(entry_key::path, e.path);
        put(entry_key::name, e.name);
        put(entry_key::bytes, e.bytes);
        put(entry_key::identity, e.identity);
        put(entry_key::stamp, e.stamp);
        put(entry_key::fileId, e.fileId);
        put(entry_key::created, e.created);
        put(entry_key::modified, e.modified);
        if (e.opened)
            put(entry_key::opened, *e.opened);
        put(entry_key::app, e.app);
        put(entry_key::links, e.links);
        put(entry_key::canTrash, e.canTrash);
        put(entry_key::complete, e.complete);
        put(entry_key::area, e.area);
    }
};

// The keys of a library scan document, in the order they are written.
namespace library_scan_key {
inline constexpr const char* version = "version";                      // the integer 1
inline constexpr const char* entries = "entries";                      // list of entry maps
inline constexpr const char* groups = "groups";                        // list of lists of paths
inline constexpr const char* scannedAt = "scannedAt";                  // ms since 1970
inline constexpr const char* duplicatesChecked = "duplicatesChecked";  // bool
inline constexpr const char* skipped = "skipped";                      // integer
inline constexpr const char* complete = "complete";                    // bool
}  // namespace library_scan_key

inline constexpr int kLibraryScanVersion = 1;
// A library holds at most this many entries; a longer document is refused.
inline constexpr std::size_t kMaxLibraryEntries = 100000;

struct LibraryScanDocument {
    engine::List entries;  // entry maps, in order
    std::vector<std::vector<std::string>> groups;
    std::int64_t scannedAt = 0;
    bool duplicatesChecked = false;
    std::int64_t skipped = 0;
    bool complete = false;

    // The document map, keys in library_scan_key order, "version" 1.
    engine::Value toValue() const;
};

// A library scan document with no groups and duplicatesChecked false whose
// entries are held as records, not maps (the host's walk): written straight
// to the codec's bytes, the same bytes as encode() of the LibraryScanDocument
// with these entries' maps, at a fraction of the memory.
struct LibraryScanRows {
    std::vector<LibraryEntry> entries;
    std::int64_t scannedAt = 0;
    std::int64_t skipped = 0;
    bool complete = false;

    engine::Bytes encode() const;
};

// The reply of "libraryLoad" has the keys of LoadReply ("locations", "scan").

}  // namespace protocol
