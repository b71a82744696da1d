#pragma once
// A guard for JSON text from disk: a document nested deeper than a reader
// expects is refused before any parser builds (or later destroys, or dumps)
// a tree of that depth recursively.
#include <string_view>

namespace bn {

// The nesting depth every stored JSON document of ours stays within.
inline constexpr int kMaxJsonNesting = 128;

// Whether brackets outside strings nest at most `limit` levels deep.
bool jsonNestingWithin(std::string_view text, int limit = kMaxJsonNesting);

}  // namespace bn
