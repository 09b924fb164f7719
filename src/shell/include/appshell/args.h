#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "appshell/result.h"

namespace appshell {

using StringMap = std::unordered_map<std::string, std::string>;

// The one text of a refused argument: "command C: argument 'k': detail".
std::string arg_error_text(std::string_view key, std::string_view command, std::string_view detail);

// Readers of one member of a command's arguments (a JSON object); a refusal is an arg_error_text. Texts and members
// are handed out as pointers into `args`, never copied: a page's argument may be tens of megabytes. A reader named
// optional takes an absent or null member as none (nullptr, or no value); the others refuse it as missing.
Result<const std::string*> arg_string(const nlohmann::json& args, std::string_view key, std::string_view command);
Result<const std::string*> arg_optional_string(const nlohmann::json& args, std::string_view key,
                                               std::string_view command);
// A member of `type`. An integer kind also takes the parser's other integer kind when the value fits the one asked
// for (the parser makes 5 unsigned and -5 signed); number_float takes any number.
Result<const nlohmann::json*> arg_member(const nlohmann::json& args, std::string_view key, std::string_view command,
                                         nlohmann::json::value_t type);
Result<const nlohmann::json*> arg_optional_member(const nlohmann::json& args, std::string_view key,
                                                  std::string_view command, nlohmann::json::value_t type);
// An object whose members must all be texts, as a new map.
Result<std::optional<StringMap>> arg_optional_string_map(const nlohmann::json& args, std::string_view key,
                                                         std::string_view command);
// A whole number from `min` to `max`, compared exactly at every bound. Written with a fraction or an exponent it
// counts when its value is a whole number of at most 2^53 - 1 (2.0 and -0.0 count; 2.5, 1e300 and 9007199254740993.0,
// which the parser reads as 2^53, do not).
Result<std::int64_t> arg_integer(const nlohmann::json& args, std::string_view key, std::string_view command,
                                 std::int64_t min, std::int64_t max);
Result<std::optional<std::int64_t>> arg_optional_integer(const nlohmann::json& args, std::string_view key,
                                                         std::string_view command, std::int64_t min, std::int64_t max);
Result<double> arg_number(const nlohmann::json& args, std::string_view key, std::string_view command);
Result<bool> arg_bool(const nlohmann::json& args, std::string_view key, std::string_view command);

}  // namespace appshell
