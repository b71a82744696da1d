#pragma once
// The fingerprint of a measured folder: every entry's record text is hashed
// with 32-bit FNV-1a over UTF-16 code units and the hashes are summed, so the
// signature does not depend on listing order.
//
// Names are bytes on Linux. Valid UTF-8 is decoded to UTF-16; every byte that
// is not part of a valid sequence becomes the lone code unit 0xDC00 + byte
// (the usual "surrogate escape"), so any name hashes the same way in the scan
// and in the review, and two different names never decode to the same text.
#include <cstdint>
#include <string>
#include <string_view>

namespace bn {

class Utf16Fnv1a {
public:
    static constexpr std::uint32_t kOffset = 2166136261u;
    static constexpr std::uint32_t kPrime = 16777619u;

    Utf16Fnv1a() = default;
    explicit Utf16Fnv1a(std::uint32_t state) : h_(state) {}

    // Adds the UTF-16 code units of UTF-8 bytes (see above for invalid bytes).
    void addUtf8(std::string_view bytes);
    // Adds a decimal number.
    void addNumber(std::int64_t value);
    void addUnit(std::uint32_t unit)
    {
        h_ ^= unit;
        h_ *= kPrime;
    }
    std::uint32_t value() const { return h_; }

private:
    std::uint32_t h_ = kOffset;
};

// One entry's record text and its hash (the measuring builds the same text
// incrementally without allocating).
//   link:  "<rel>|link|<target>"
//   other: "<rel>|<type>|<size>|<mtimeUs>|<ctimeUs>"
std::uint32_t linkRecordHash(std::string_view relativePath, std::string_view target);
std::uint32_t entryRecordHash(std::string_view relativePath, std::string_view typeName, std::int64_t size,
                              std::int64_t modifiedUs, std::int64_t changedUs);

// "signature:files:bytes:modifiedUs".
std::string folderStamp(std::uint32_t signature, std::int64_t files, std::int64_t bytes, std::int64_t modifiedUs);

}  // namespace bn
