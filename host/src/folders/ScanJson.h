#pragma once
// JSON text for stored documents, keeping map order. Encoding refuses what
// JSON cannot hold faithfully (byte arrays, NaN or infinite numbers, keys
// that are not text, text that is not UTF-8); both ways refuse nesting
// deeper than 128 levels.
#include <optional>
#include <string>
#include <string_view>

#include "engine/Value.h"

namespace bnhost {

std::optional<std::string> encodeJson(const engine::Value& value);
std::optional<engine::Value> decodeJson(std::string_view text);
// `text` as a JSON string, quotes included, appended to `out` as encodeJson
// writes it; false, with `out` partly written, for text that is not UTF-8.
bool appendJsonText(std::string& out, std::string_view text);
// `number` appended as encodeJson writes a double (always with a fraction or
// an exponent, so it reads back as one); false for NaN and infinities.
bool appendJsonNumber(std::string& out, double number);

// A number read as a 64-bit integer: integers as they are, finite doubles in
// range cut toward zero; nullopt for anything else (NaN, infinities, 1e300,
// texts, booleans).
std::optional<std::int64_t> numberAsInt64(const engine::Value& value);

}  // namespace bnhost
