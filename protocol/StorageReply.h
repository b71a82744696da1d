#pragma once
// The reply of the media channel's "storage": the numbers of the volume that
// holds the home folder.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Value.h"
#include "protocol/Decoded.h"
#include "protocol/MediaMethods.h"

namespace protocol {

struct StorageReply {
    std::int64_t capacity = 0;                // bytes
    std::int64_t available = 0;               // bytes
    std::optional<std::int64_t> allocatable;  // bytes; only some hosts know it
    std::optional<std::string> label;         // the volume's name for the user
    // bytes not in use, with those the file system keeps back for the system
    // (a desktop host's): what is used is capacity less this, as df counts it
    std::optional<std::int64_t> free;

    // {"capacity", "available", "allocatable", "label", "free"}, in this
    // order; the optional keys only when set.
    engine::Value toValue() const;
    // The numbers may be integers or doubles (cut to integers; NaN, infinities
    // and values outside int64 are refused); "allocatable", "label" and
    // "free" may be missing or null.
    static Decoded<StorageReply> fromValue(const engine::Value& reply);
};

}  // namespace protocol
