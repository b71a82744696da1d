#pragma once
// UTF-8 checks on byte strings (Linux names need not be UTF-8).
#include <QByteArrayView>

#include <cstddef>
#include <string>
#include <string_view>

namespace bn {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
inline bool isValidUtf8(std::string_view text)
{
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

// Decodes the UTF-8 sequence at the start of `bytes`: its length (1 to 4) with
// the code point in `cp`, or 0 when the bytes there do not start a well-formed
// sequence (a stray or missing continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF, or no bytes at all). Inline: the
// folder fingerprint calls it for every non-ASCII character it hashes.
inline std::size_t decodeUtf8Sequence(std::string_view bytes, char32_t& cp)
{
    if (bytes.empty())
        return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char c = s[0];
    std::size_t len = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (len > bytes.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// The first `limit` bytes of `name`, not cutting a UTF-8 sequence (the
// sequence the limit would cut is left out whole).
inline std::string utf8Prefix(std::string_view name, std::size_t limit)
{
    if (name.size() <= limit)
        return std::string(name);
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(name.substr(0, cut));
}

}  // namespace bn
