#pragma once
// JSON <-> channel values for the host driver. Typed forms: {"$bytes":
// "<base64>"}, {"$double": 1.5 | "NaN" | "Infinity" | "-Infinity"},
// {"$int64": 5}; other integers are int32 when they fit, else int64.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/Value.h"

namespace hostctl {

using Json = nlohmann::ordered_json;

// nullopt with `error` set when the JSON has no channel value.
std::optional<engine::Value> toValue(const Json& json, std::string& error);
Json toJson(const engine::Value& value);

}  // namespace hostctl
