#pragma once
// The one way to list a folder: straight from a descriptor with getdents64,
// names as the bytes the file system holds, errors as values.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>

namespace bn::fs {

struct FolderEntry {
    std::string name;                 // raw bytes, never converted
    unsigned char type = DT_UNKNOWN;  // the d_type the file system gave (DT_UNKNOWN when it gives none)
};

// Calls `visit` for every entry of the folder open at `folderFd` except "."
// and "..", from the start of the folder (the descriptor is rewound first);
// `visit` returns false to stop early. Nothing is followed or opened. Gives 0,
// or the errno value of the read that failed (entries visited so far stay
// visited). Removing entries from inside `visit` is allowed.
[[nodiscard]] int visitFolder(int folderFd,
                              const std::function<bool(std::string_view name, unsigned char type)>& visit);

// Every entry of the folder open at `folderFd` but "." and "..", in the order
// the file system gives them. `entries` is replaced; 0 or an errno value as
// visitFolder gives it.
[[nodiscard]] int listFolder(int folderFd, std::vector<FolderEntry>& entries);

}  // namespace bn::fs
