/*
 * Turns a folder path into a small JSON text that also holds the folder's identity, and later
 * checks that text against the file system. makeBookmark and resolveBookmark both go through
 * readIdentity, so the stored and current values are built the same way and can be compared
 * directly. Failures differ by direction: making a bookmark throws, resolving one answers nullopt.
 */
#include "host/src/grants/GrantBookmark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

namespace bnhost {

FolderIdentity readIdentity(const std::string& path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        throw std::system_error(errno, std::generic_category(), "statx");
    FolderIdentity identity;
    // Major number in the high half, minor in the low half: 8:1 becomes 8 * 2^32 + 1 =
    // 34359738369.
    identity.device = (static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    identity.inode = st.stx_ino;
    // The mask tells whether the file system supplied a birth time; without it the field stays
    // empty rather than reading as 0.
    if (st.stx_mask & STATX_BTIME) {
        identity.birthSeconds = st.stx_btime.tv_sec;
        identity.birthNanoseconds = st.stx_btime.tv_nsec;
    }
    return identity;
}

BookmarkBytes makeBookmark(const std::string& path)
{
    const FolderIdentity identity = readIdentity(path);
    nlohmann::json doc = {
        {"path", path},
        {"dev", identity.device},
        {"ino", identity.inode},
        {"birth", identity.birthSeconds ? nlohmann::json::array({*identity.birthSeconds, identity.birthNanoseconds})
                                        : nlohmann::json(nullptr)},
    };
    // Paths that are not UTF-8 cannot be stored as JSON text.
    const std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    return BookmarkBytes(text.begin(), text.end());
}

std::optional<BookmarkResolution> resolveBookmark(const BookmarkBytes& bookmark)
{
    // With exceptions off, bad JSON gives a discarded value, which fails the object test like any
    // other wrong type.
    const auto doc = nlohmann::json::parse(bookmark.begin(), bookmark.end(), nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    const auto path = doc.find("path");
    const auto dev = doc.find("dev");
    const auto ino = doc.find("ino");
    if (path == doc.end() || !path->is_string() || dev == doc.end() || !dev->is_number_unsigned() || ino == doc.end()
        || !ino->is_number_unsigned())
        return std::nullopt;
    std::optional<std::int64_t> birthSeconds;
    std::uint64_t birthNanoseconds = 0;
    if (const auto birth = doc.find("birth"); birth != doc.end() && !birth->is_null()) {
        // Seconds may be negative, for a birth before 1970; nanoseconds may not.
        if (!birth->is_array() || birth->size() != 2 || !(*birth)[0].is_number_integer()
            || !(*birth)[1].is_number_unsigned())
            return std::nullopt;
        birthSeconds = (*birth)[0].get<std::int64_t>();
        birthNanoseconds = (*birth)[1].get<std::uint64_t>();
    }

    BookmarkResolution resolution{path->get<std::string>(), false};
    FolderIdentity now;
    try {
        now = readIdentity(resolution.path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    if (now.inode != ino->get<std::uint64_t>())
        return std::nullopt;
    // A birth time missing on either side is no mismatch; the inode then decides alone, provided
    // the device is unchanged.
    const bool birthKnown = birthSeconds && now.birthSeconds;
    if (birthKnown && (*birthSeconds != *now.birthSeconds || birthNanoseconds != now.birthNanoseconds))
        return std::nullopt;
    // Inode numbers are unique only within one device. Stored 8:1 and now 8:17 with equal inode
    // and birth time gives a stale result; without both birth times the match could be chance, so
    // it is refused.
    if (now.device != dev->get<std::uint64_t>()) {
        if (!birthKnown)
            return std::nullopt;
        resolution.stale = true;
    }
    return resolution;
}

}  // namespace bnhost
