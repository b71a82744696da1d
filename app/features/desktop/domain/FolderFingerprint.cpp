/*
 * Computes 32-bit FNV-1a hashes over UTF-16 code units taken from UTF-8 bytes, and builds the
 * records and stamps that identify a folder's state. The record functions feed path, type, size
 * and times into one hasher in a fixed order, so changing the order or a separator changes the
 * resulting hashes.
 */
#include "app/features/desktop/domain/FolderFingerprint.h"

#include <charconv>

namespace bn {

void Utf16Fnv1a::addUtf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    std::uint32_t h = h_;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            h = (h ^ c) * kPrime;
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t cp = 0;
        // The lead byte gives the length and the first bits. 0xC0, 0xC1 and anything above 0xF4
        // keep length 0 and count as invalid.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        bool valid = len != 0 && i + len <= n;
        for (std::size_t k = 1; valid && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms, surrogates and code points above U+10FFFF, which the bit pattern
        // alone lets through.
        if (valid && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                      (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            // Only bytes from 0x80 up get here, so the unit lies between 0xDC80 and 0xDCFF; 0xFF
            // becomes 0xDCFF.
            h = (h ^ (0xDC00u + c)) * kPrime;  // one escaped byte, then resynchronise
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 gives v = 0xF600, hashed as 0xD83D and then
            // 0xDE00.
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
    // The longest value, the 64-bit minimum, takes 20 characters, so the conversion always fits.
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
    // Separators keep neighbouring fields apart: without them, size 12 with time 3 would hash like
    // size 1 with time 23.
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
