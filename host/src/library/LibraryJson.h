#pragma once
// The stored library document written straight from entry records: the text
// encodeJson gives for the document map (LibraryScanDocument::toValue) with
// these entries' maps, without building a map per entry.
#include <optional>
#include <string>
#include <vector>

#include "protocol/LibraryEntry.h"

namespace bnhost::library {

// `frame` gives every key but the entries (its own entries are ignored);
// nullopt for what encodeJson refuses (text that is not UTF-8).
std::optional<std::string> libraryJson(const std::vector<const protocol::LibraryEntry*>& entries,
                                       const protocol::LibraryScanDocument& frame);

}  // namespace bnhost::library
