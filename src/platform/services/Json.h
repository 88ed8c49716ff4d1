#pragma once
// JSON for plain records, through nlohmann-json: game code includes this
// instead of the library.
#include <nlohmann/json.hpp>

namespace rs {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace rs
