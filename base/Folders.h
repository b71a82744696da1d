#pragma once
// Creating a folder with its missing parents.
#include <sys/types.h>

#include <string>

namespace bn::fs {

// Creates every missing folder of `path` with `mode` (existing ones are kept
// as they are). True when `path` is a folder afterwards; false with errno set
// otherwise (ENOTDIR when something else is in the way).
bool makeFolders(const std::string& path, mode_t mode);

}  // namespace bn::fs
