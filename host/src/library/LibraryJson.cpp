#include "host/src/library/LibraryJson.h"

#include <charconv>
#include <type_traits>

#include "host/src/folders/ScanJson.h"

namespace bnhost::library {

namespace {

bool appendEntry(std::string& out, const protocol::LibraryEntry& entry)
{
    bool sound = true;
    bool first = true;
    out.push_back('{');
    entry.forEachField([&](const char* key, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if (!first)
            out.push_back(',');
        first = false;
        // The keys are plain ASCII names: nothing to escape.
        out.push_back('"');
        out += key;
        out += "\":";
        if constexpr (std::is_same_v<T, std::string>) {
            sound = sound && appendJsonText(out, value);
        } else if constexpr (std::is_same_v<T, bool>) {
            out += value ? "true" : "false";
        } else {
            char digits[24];
            out.append(digits, std::to_chars(digits, digits + sizeof digits, std::int64_t{value}).ptr);
        }
    });
    out.push_back('}');
    return sound;
}

}  // namespace

std::optional<std::string> libraryJson(const std::vector<const protocol::LibraryEntry*>& entries,
                                       const protocol::LibraryScanDocument& frame)
{
    protocol::LibraryScanDocument empty;
    empty.groups = frame.groups;
    empty.scannedAt = frame.scannedAt;
    empty.duplicatesChecked = frame.duplicatesChecked;
    empty.skipped = frame.skipped;
    empty.complete = frame.complete;
    const std::optional<std::string> skeleton = encodeJson(empty.toValue());
    // Only "version", an integer, comes before the entries: the first such
    // text is their place.
    const std::string slot = std::string("\"") + protocol::library_scan_key::entries + "\":[";
    const std::size_t at = skeleton ? skeleton->find(slot) : std::string::npos;
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t inside = at + slot.size();
    std::string out;
    out.reserve(skeleton->size() + entries.size() * 512);
    out.append(*skeleton, 0, inside);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        if (!appendEntry(out, *entries[i]))
            return std::nullopt;
    }
    out.append(*skeleton, inside);
    return out;
}

}  // namespace bnhost::library
