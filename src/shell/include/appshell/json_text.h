#pragma once
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace appshell {

// A JSON text as a value, or nothing when it is not JSON. An integer is an integer whatever errno says: the parser
// tells integers from floats by errno after strtoull, and on the main thread the script engine's collector stops
// the thread with a signal whose handler can leave errno set in between, so "85" would arrive as 85.0.
std::optional<nlohmann::json> read_json_text(std::string_view text);

}  // namespace appshell
