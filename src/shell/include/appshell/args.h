#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "appshell/result.h"

namespace appshell {

using StringMap = std::unordered_map<std::string, std::string>;

// Argument readers: an error names the key and the command, then the reader's detail.
Result<std::string> arg_string(const nlohmann::json& args, std::string_view key, std::string_view command);
// Absent or null gives no value.
Result<std::optional<std::string>> arg_optional_string(const nlohmann::json& args, std::string_view key,
                                                       std::string_view command);
// Absent or null gives no map; an object's members must all be strings.
Result<std::optional<StringMap>> arg_optional_string_map(const nlohmann::json& args, std::string_view key,
                                                         std::string_view command);

}  // namespace appshell
