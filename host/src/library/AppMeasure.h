#pragma once
// Measuring an application bundle item by item: its size (regular files), a
// stamp that changes when any item inside changes, and whether every item
// could be counted. Hidden items are included and nothing inside is followed
// through a link. At most 200,000 items are measured.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bnhost::library {

struct AppMeasurement {
    std::int64_t bytes = 0;
    std::string stamp;  // "identity|sum|count|bytes"
    bool complete = true;
};

inline constexpr std::int64_t kMaxBundleItems = 200000;

// 64-bit FNV-1a over the bytes of `path` followed by those of `identity`.
std::uint64_t itemHash(std::string_view path, std::string_view identity);

struct MeasureHooks {
    // Throws LibraryFailure(cancelled) when a stop was requested.
    std::function<void()> checkStop;
    // Called with the path of every item visited (may be empty).
    std::function<void(const std::string&)> report;
};

// Throws LibraryFailure(cancelled) on a stop and LibraryFailure(changed) when
// the bundle is not a folder, cannot be opened, or its own identity moved
// while it was measured.
AppMeasurement measureApp(const std::string& bundle, const MeasureHooks& hooks);

}  // namespace bnhost::library
