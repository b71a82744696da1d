#pragma once
// "libraryCompare": content digests of many library files in one call, the
// duplicate check's way to the host ("libraryHash" stays the one-file method
// the removal checks use).
//
//   arguments {"entries": [entry map, ...], "whole": bool}
//   reply     [one map per entry, in order]:
//             {"digest": 64 lowercase hex, "whole": bool}   or   {"error": error code}
//
// Without "whole" the host reads only the start of each file (and its end,
// for a large file); "whole" in an answer says the digest covers every byte,
// which it always does for a small file and for a call with "whole" true. A
// digest of a part only tells files apart: two equal ones prove nothing.
#include <string>
#include <vector>

#include "engine/Value.h"
#include "protocol/Decoded.h"
#include "protocol/SentLibraryEntry.h"

namespace protocol {

namespace compare_key {
inline constexpr const char* entries = "entries";
inline constexpr const char* whole = "whole";
inline constexpr const char* digest = "digest";
inline constexpr const char* error = "error";
}  // namespace compare_key

struct LibraryCompareRequest {
    std::vector<SentLibraryEntry> entries;  // each empty (not a map) where the caller sent something else
    bool whole = false;

    engine::Value toValue() const;
    // Never fails: missing or mistyped keys give no entries / false.
    static LibraryCompareRequest fromValue(const engine::Value& arguments);
};

// One file's answer.
struct ComparedFile {
    std::string digest;  // empty when `error` is set
    bool whole = false;
    std::string error;  // the error code of a file that could not be read as listed

    bool operator==(const ComparedFile&) const = default;
    engine::Value toValue() const;
    static Decoded<ComparedFile> fromValue(const engine::Value& value);
};

// The reply as a whole: a list of answers.
Decoded<std::vector<ComparedFile>> readComparedFiles(const engine::Value& reply);
engine::Value comparedFilesValue(const std::vector<ComparedFile>& files);

}  // namespace protocol
