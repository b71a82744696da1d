#pragma once
// Path helpers for generated folders. Paths are byte strings (Linux names need
// not be UTF-8); containment compares whole components, never string prefixes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bn {

// True for an absolute path without empty, "." or ".." components and without
// a trailing "/" ("/" itself is clean).
bool isCleanAbsolutePath(std::string_view path);

// Makes an absolute path clean: drops empty and "." components and applies
// ".." lexically (never above "/"). Relative paths give nullopt.
std::optional<std::string> normalizeAbsolutePath(std::string_view path);

// True when `path` lies strictly inside `root` (a path is not inside itself),
// comparing whole components: "/h/proj2" is not inside "/h/proj". Both must be
// clean absolute paths; anything else (a ".." component, say) answers false.
bool isStrictlyInside(std::string_view path, std::string_view root);

// The path of `path` relative to `root`, when strictly inside it (clean paths).
std::optional<std::string_view> relativeInside(std::string_view path, std::string_view root);

// Last component of a clean absolute path ("" for "/").
std::string_view lastComponent(std::string_view path);

// Joins a clean absolute folder path and a relative name ("a" or "a/b").
std::string joinPath(std::string_view folder, std::string_view name);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(std::string_view text);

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

}  // namespace bn
