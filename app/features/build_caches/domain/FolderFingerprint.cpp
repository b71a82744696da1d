/*
 * Turns entry names, link targets and numbers into 32-bit hashes, and joins a folder's totals into
 * one stamp text. Both record functions feed their pieces in order through one Utf16Fnv1a, so the
 * result equals hashing the joined text without building it.
 */
#include "app/features/build_caches/domain/FolderFingerprint.h"

#include <charconv>

#include "base/Utf8.h"

namespace bn {

// Each call decodes only its own bytes, so a sequence split over two calls would hash as invalid
// bytes; pass whole names.
void Utf16Fnv1a::addUtf8(std::string_view bytes)
{
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    std::uint32_t h = h_;
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            h = (h ^ c) * kPrime;
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = decodeUtf8Sequence(bytes.substr(i), cp);
        if (len == 0) {
            h = (h ^ (0xDC00u + c)) * kPrime;  // one escaped byte, then resynchronise
            ++i;
            continue;
        }
        // Splits the code point into a surrogate pair: U+1F600 gives v = 0xF600, hence the units
        // 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            h = (h ^ (0xD800u + (v >> 10))) * kPrime;
            h = (h ^ (0xDC00u + (v & 0x3FF))) * kPrime;
        } else {
            h = (h ^ cp) * kPrime;
        }
        i += len;
    }
    h_ = h;
}

void Utf16Fnv1a::addNumber(std::int64_t value)
{
    // The longest value takes 20 characters with its minus sign. to_chars writes no terminating
    // zero, so the loop must stop at r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    for (const char* p = buf; p != r.ptr; ++p)
        addUnit(static_cast<unsigned char>(*p));
}

std::uint32_t linkRecordHash(std::string_view relativePath, std::string_view target)
{
    Utf16Fnv1a h;
    h.addUtf8(relativePath);
    h.addUtf8("|link|");
    h.addUtf8(target);
    return h.value();
}

std::uint32_t entryRecordHash(std::string_view relativePath, std::string_view typeName, std::int64_t size,
                              std::int64_t modifiedUs, std::int64_t changedUs)
{
    Utf16Fnv1a h;
    h.addUtf8(relativePath);
    h.addUnit('|');
    h.addUtf8(typeName);
    h.addUnit('|');
    h.addNumber(size);
    h.addUnit('|');
    h.addNumber(modifiedUs);
    h.addUnit('|');
    h.addNumber(changedUs);
    return h.value();
}

std::string folderStamp(std::uint32_t signature, std::int64_t files, std::int64_t bytes, std::int64_t modifiedUs)
{
    std::string out = std::to_string(signature);
    out += ':';
    out += std::to_string(files);
    out += ':';
    out += std::to_string(bytes);
    out += ':';
    out += std::to_string(modifiedUs);
    return out;
}

}  // namespace bn
