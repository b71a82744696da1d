/*
 * Builds the library document's JSON text in two halves that are spliced together. The entries are
 * written field by field straight into strings, in slices on several threads when there are many.
 * The rest of the document goes through encodeJson with an empty entry list, and the entries' text
 * is then inserted between that list's brackets. A failure in either half discards the whole
 * result, so a caller gets a full document or none.
 */
#include "host/src/library/LibraryJson.h"

#include <algorithm>
#include <charconv>
#include <future>
#include <thread>
#include <type_traits>

#include "host/src/folders/ScanJson.h"

namespace bnhost::library {

namespace {

// The entries [from, to), comma-separated; nullopt for text that is not UTF-8.
std::optional<std::string> entriesText(const std::vector<const protocol::LibraryEntry*>& entries, std::size_t from,
                                       std::size_t to)
{
    std::string out;
    out.reserve((to - from) * 512);
    for (std::size_t i = from; i < to; ++i) {
        if (i > from)
            out.push_back(',');
        if (!appendEntryJson(out, *entries[i]))
            return std::nullopt;
    }
    return out;
}

// Entries per encoding thread, at least; a small library is written by one.
constexpr std::size_t kEntriesPerThread = 8192;
constexpr unsigned kMaxThreads = 8;

}  // namespace

bool appendEntryJson(std::string& out, const protocol::LibraryEntry& entry)
{
    // Once a text fails, later texts are skipped but their keys and the other fields are still
    // written, so `out` must be thrown away on false.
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
            // The longest 64-bit value, with its sign, takes 20 characters, so to_chars cannot run
            // out of room.
            char digits[24];
            out.append(digits, std::to_chars(digits, digits + sizeof digits, std::int64_t{value}).ptr);
        }
    });
    out.push_back('}');
    return sound;
}

std::optional<LibraryText> libraryJson(const std::vector<const protocol::LibraryEntry*>& entries,
                                       const protocol::LibraryScanDocument& frame)
{
    // Slices of the entries written side by side, then joined in order.
    const std::size_t threads =
        std::clamp<std::size_t>(entries.size() / kEntriesPerThread, 1,
                                std::min(kMaxThreads, std::max(1u, std::thread::hardware_concurrency())));
    // Rounded up so no entry is left over: 24577 entries on 3 threads give slices of 8193, 8193
    // and 8191. With no entries the slice is 0, and the loop below ends before its first step.
    const std::size_t slice = (entries.size() + threads - 1) / threads;
    std::vector<std::future<std::optional<std::string>>> parts;
    // The first slice is left for the calling thread. The tasks refer to `entries` without copying
    // it; futures from std::async wait when destroyed, so even an exception here cannot leave a
    // task reading it after the return.
    for (std::size_t from = slice; from < entries.size(); from += slice)
        parts.push_back(std::async(std::launch::async, entriesText, std::cref(entries), from,
                                   std::min(entries.size(), from + slice)));
    std::vector<std::optional<std::string>> texts;
    texts.push_back(entriesText(entries, 0, std::min(entries.size(), slice)));
    for (auto& part : parts)
        texts.push_back(part.get());
    // Starts at one per slice, which covers the commas between them.
    std::size_t size = texts.size();
    for (const auto& text : texts) {
        if (!text)
            return std::nullopt;
        size += text->size();
    }
    std::string joined;
    joined.reserve(size);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (k > 0)
            joined.push_back(',');
        joined += *texts[k];
        // Frees each slice once copied, so the entries are not held twice for longer than needed.
        texts[k].reset();
    }
    return libraryJson(joined, frame);
}

std::optional<LibraryText> libraryJson(std::string_view entries, const protocol::LibraryScanDocument& frame)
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
    LibraryText out;
    out.entriesFrom = at + slot.size();
    out.entriesTo = out.entriesFrom + entries.size();
    out.text.reserve(skeleton->size() + entries.size());
    out.text.append(*skeleton, 0, out.entriesFrom);
    out.text += entries;
    // Continues from the list's closing bracket.
    out.text.append(*skeleton, out.entriesFrom);
    return out;
}

}  // namespace bnhost::library
