#pragma once
// The library document a channel's value makes ("librarySave", the
// "current" of "libraryLoad"): each entry a record when shaped the way the
// host writes it, otherwise kept as it came. A value JSON has no form for (a
// key that is not text or is given twice) makes an entry that is no map, so
// the index refuses the document.
#include "engine/Value.h"
#include "host/src/library/LibraryDocument.h"

namespace bnhost {

library::LibraryDocument libraryDocumentOf(const engine::Value& document);

}  // namespace bnhost
