#pragma once
// The folder that holds the saved scans (the folder scan and the library
// scan), <data home>/BrightNook/SavedScans: it holds nothing else and carries
// a CACHEDIR.TAG, so backup tools that honour cache directory tags leave it
// out. Scans saved by earlier versions in <data home>/BrightNook/DesktopIndex
// are moved in the first time the folder is asked for.
#include <string>

#include "host/src/folders/FolderError.h"

namespace bnhost {

inline constexpr const char* kCacheDirTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

// The folder, created (0700) with its missing parents, tagged and with the
// old scans moved in; unavailable for a data home that is not absolute, the
// system's error when the folder or its tag cannot be made.
FolderResult<std::string> savedScansFolder(const std::string& dataHome);

}  // namespace bnhost
