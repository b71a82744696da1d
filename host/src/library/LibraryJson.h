#pragma once
// The stored library document written straight from entry records: the text
// encodeJson gives for the document map (LibraryScanDocument::toValue) with
// these entries' maps, without building a map per entry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/LibraryEntry.h"

namespace bnhost::library {

// The document's text, and where the entries' maps lie in it.
struct LibraryText {
    std::string text;
    std::size_t entriesFrom = 0;
    std::size_t entriesTo = 0;
    std::string_view entries() const { return std::string_view(text).substr(entriesFrom, entriesTo - entriesFrom); }
};

// One entry's map as encodeJson writes it, appended to `out`; false, with
// `out` partly written, for text that is not UTF-8.
bool appendEntryJson(std::string& out, const protocol::LibraryEntry& entry);

// `frame` gives every key but the entries (its own entries are ignored);
// nullopt for what encodeJson refuses (text that is not UTF-8).
std::optional<LibraryText> libraryJson(const std::vector<const protocol::LibraryEntry*>& entries,
                                       const protocol::LibraryScanDocument& frame);
// The same with the entries' text of an earlier document (LibraryText::entries).
std::optional<LibraryText> libraryJson(std::string_view entries, const protocol::LibraryScanDocument& frame);

}  // namespace bnhost::library
