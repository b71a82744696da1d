#pragma once
// A library entry not shaped the way the host writes it (keys in another
// order, left out or added, values of other kinds, not a map at all), kept
// as the JSON value it came as so the stored file and the load's reply give
// it back unchanged; the filter reads the fields it checks from it.
// Integers are held as 64-bit integers, other numbers as doubles, byte
// arrays (only a channel sends them) as binary values.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/StandardCodec.h"
#include "protocol/SentLibraryEntry.h"

namespace bnhost::library {

using LooseValue = nlohmann::ordered_json;

struct LooseEntry {
    LooseValue value;
};

// Texts, flags and numbers of a loose value's key: nullptr or nullopt when
// the value is no map, lacks the key or holds another kind there.
const std::string* looseText(const LooseValue& map, const char* key);
std::optional<bool> looseFlag(const LooseValue& map, const char* key);
// A number as a 64-bit integer: integers as they are, finite doubles in
// range cut toward zero.
std::optional<std::int64_t> looseWholeNumber(const LooseValue& value);
std::optional<std::int64_t> looseWholeNumber(const LooseValue& map, const char* key);

// The fields the scanner checks an entry by.
protocol::SentLibraryEntry sentForm(const LooseEntry& entry);

// The value as the codec writes it (engine/StandardCodec).
void encodeLoose(engine::Bytes& out, const LooseValue& value);
// The value as JSON text, as the stored file holds it; false, with `out`
// partly written, for what JSON cannot hold (byte arrays, NaN or infinite
// numbers, text that is not UTF-8) or nesting past `depthLeft` levels.
bool appendLooseJson(std::string& out, const LooseValue& value, int depthLeft);

}  // namespace bnhost::library
