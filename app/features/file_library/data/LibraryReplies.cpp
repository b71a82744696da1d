/*
 * Turns the encoded load and scan replies into library records in one forward pass over the
 * decoder. Each helper must consume the value it stands at, even one it has no use for, since the
 * next key or element is read from where it stops. A helper's false means the decoder failed and
 * the pass ends as unreadable, while a value that breaks the record rules is kept as an Error. The
 * load reply reads its scan with the same map reader as the scan reply and gathers its other keys
 * for protocol::LoadReply.
 */
#include "app/features/file_library/data/LibraryReplies.h"

#include <unordered_set>

#include "protocol/LibraryEntry.h"
#include "protocol/LoadReply.h"

namespace bn {

namespace {

using Kind = engine::Decoder::Kind;
namespace scan_key = protocol::library_scan_key;

// The reply was checked whole before it is read, so a failed read here
// means the checked bytes changed under the reader.
Error unreadable() { return Error::type(QStringLiteral("The library reply could not be read")); }

Error missingReply(const char* what)
{
    return Error::type(QStringLiteral("The %1 reply is missing").arg(QLatin1String(what)));
}

// The next value as a scalar: lists, maps and bytes are passed over.
bool readScalar(engine::Decoder& d, LibraryScalar& out)
{
    switch (d.next()) {
    case Kind::text: {
        std::string text;
        if (!d.text(text))
            return false;
        out = std::move(text);
        return true;
    }
    // Recorded as a present value of the wrong kind, not as absent, so the record rules can reject
    // it.
    case Kind::list:
    case Kind::map:
    case Kind::bytes:
        out = LibraryOtherValue{};
        return d.skip();
    default: {
        engine::Value v;
        if (!d.value(v))
            return false;
        out = libraryScalar(v);
        return true;
    }
    }
}

// A map key: its text, or nullopt for a key of another kind (passed over).
bool readKey(engine::Decoder& d, std::optional<std::string>& key)
{
    key.reset();
    if (d.next() != Kind::text)
        return d.skip();
    return d.text(key.emplace());
}

// Two outcomes are kept apart: false means the decoder failed, while a map that breaks the entry
// rules gives true with the Error in out, so the rest of the list can still be read.
bool readEntry(engine::Decoder& d, Result<DesktopFileEntry>& out)
{
    if (d.next() != Kind::map) {
        out = Error::type(QStringLiteral("Desktop entry must be a map"));
        return d.skip();
    }
    std::size_t size = 0;
    if (!d.mapHeader(size))
        return false;
    DesktopEntryFields fields;
    std::optional<std::string> key;
    for (std::size_t i = 0; i < size; ++i) {
        if (!readKey(d, key))
            return false;
        const auto slot = key ? DesktopEntryFields::slotOf(*key) : std::nullopt;
        // A null also closes its slot, because nullptr is not the monostate that open() looks for.
        // With "opened" given as null and then as 5, the 5 is skipped.
        const bool read = slot && fields.open(*slot) ? readScalar(d, fields.values[*slot]) : d.skip();
        if (!read)
            return false;
    }
    out = DesktopFileEntry::fromFields(std::move(fields));
    return true;
}

// A value that is not a list is passed over with entriesList left untouched, which leaves the
// verdict to fromParts.
bool readEntries(engine::Decoder& d, DesktopScanParts& parts)
{
    if (d.next() != Kind::list)
        return d.skip();
    std::size_t size = 0;
    if (!d.listHeader(size))
        return false;
    parts.entriesList = true;
    parts.entryCount = size;
    // The limit is tested before reserve, so an oversized count claims no memory. The count is
    // still recorded and the elements are skipped one by one.
    const bool wanted = size <= protocol::kMaxLibraryEntries;
    if (wanted)
        parts.entries.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Once the collector wants no more entries, the remaining ones are still consumed, or the
        // next map key would be read from the middle of the list.
        if (!wanted || !parts.entries.wanted()) {
            if (!d.skip())
                return false;
            continue;
        }
        Result<DesktopFileEntry> entry = Error::type(QString());
        if (!readEntry(d, entry))
            return false;
        parts.entries.add(std::move(entry));
    }
    return true;
}

// A scan document whose map the decoder stands at. A key given twice counts
// with its first value, as a map lookup finds it.
Result<ScanPtr> readScanMap(engine::Decoder& d)
{
    std::size_t size = 0;
    if (!d.mapHeader(size))
        return unreadable();
    DesktopScanParts parts;
    std::unordered_set<std::string> seen;
    std::optional<std::string> key;
    for (std::size_t i = 0; i < size; ++i) {
        if (!readKey(d, key))
            return unreadable();
        bool read = false;
        // The insert both tests and records the key, so a repeat is skipped whatever its first
        // value was.
        if (!key || !seen.insert(*key).second)
            read = d.skip();
        else if (*key == scan_key::entries)
            read = readEntries(d, parts);
        else if (*key == scan_key::groups)
            read = d.value(parts.groups);
        else if (*key == scan_key::version)
            read = readScalar(d, parts.version);
        else if (*key == scan_key::scannedAt)
            read = readScalar(d, parts.scannedAt);
        else if (*key == scan_key::duplicatesChecked)
            read = readScalar(d, parts.duplicatesChecked);
        else if (*key == scan_key::complete)
            read = readScalar(d, parts.complete);
        else if (*key == scan_key::skipped)
            read = readScalar(d, parts.skipped);
        else
            read = d.skip();
        if (!read)
            return unreadable();
    }
    auto scan = DesktopLibraryScan::fromParts(std::move(parts));
    if (!scan)
        return scan.error();
    auto read = std::make_shared<const DesktopLibraryScan>(std::move(scan).value());
    read->prepare();  // here, off the UI thread, before any screen needs it
    return ScanPtr(std::move(read));
}

}  // namespace

Result<ScanPtr> readLibraryScanReply(engine::Decoder& reply)
{
    switch (reply.next()) {
    case Kind::null:
        return missingReply("library scan");
    case Kind::map:
        return readScanMap(reply);
    default:
        return Error::type(QStringLiteral("Library index must be a map"));
    }
}

Result<DesktopLibrarySetup> readLibrarySetupReply(engine::Decoder& reply)
{
    if (reply.next() == Kind::null)
        return missingReply("library load");
    // Everything but the scan is small: read as values, by the reply's own
    // rules (protocol::LoadReply); the scan is read as it comes.
    engine::Map rest;
    // Empty means no scan was given or it was null; an Error inside is a scan that broke its
    // rules. That Error waits until the other keys are decoded, so a fault among those is reported
    // first.
    std::optional<Result<ScanPtr>> scan;
    bool scanGiven = false;
    if (reply.next() == Kind::map) {
        std::size_t size = 0;
        if (!reply.mapHeader(size))
            return unreadable();
        std::optional<std::string> key;
        for (std::size_t i = 0; i < size; ++i) {
            if (!readKey(reply, key))
                return unreadable();
            if (key && *key == protocol::load_key::scan) {
                bool read = true;
                // A null counts as the first value too: scanGiven is set for it, and a later
                // "scan" map is skipped.
                if (scanGiven)
                    read = reply.skip();
                else if (reply.next() == Kind::null)
                    read = reply.skip();
                else if (reply.next() == Kind::map)
                    scan = readScanMap(reply);
                else {
                    scan = Error::type(QStringLiteral("The stored library scan must be a map"));
                    read = reply.skip();
                }
                scanGiven = true;
                // readScanMap returns an Error for both broken rules and broken bytes, so failed()
                // tells them apart: only the second stops the loop here.
                if (!read || reply.failed())
                    return unreadable();
                continue;
            }
            engine::Value value;
            if (!reply.value(value))
                return unreadable();
            // A key that is not text is replaced by null, which keeps the pair in the map without
            // matching a text key.
            rest.emplace_back(key ? engine::Value(*key) : engine::Value(), std::move(value));
        }
    } else {
        engine::Value other;
        if (!reply.value(other))
            return unreadable();
        return Error::type(QString::fromStdString(protocol::LoadReply::fromValue(other).error().message));
    }
    const auto decoded = protocol::LoadReply::fromValue(engine::Value(std::move(rest)));
    if (!decoded)
        return Error::type(QString::fromStdString(decoded.error().message));
    DesktopLibrarySetup setup;
    for (const auto& location : decoded->locations)
        setup.locations.push_back(FolderGrant::from(location));
    if (decoded->notice)
        setup.notice = QString::fromStdString(*decoded->notice);
    if (scan) {
        if (!*scan)
            return scan->error();
        setup.scan = std::move(*scan).value();
    }
    return setup;
}

}  // namespace bn
