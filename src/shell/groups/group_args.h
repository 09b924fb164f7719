#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "appshell/builtin_groups.h"
#include "appshell/result.h"

namespace appshell {

// Readers for the number, flag and member arguments of the built-in commands.
// Errors read like the shell's string readers: "command C: argument 'k': detail".
std::string arg_error_text(std::string_view key, std::string_view command, std::string_view detail);
Result<std::int64_t> arg_integer(const nlohmann::json& args, std::string_view key, std::string_view command,
                                 std::int64_t min, std::int64_t max);
Result<double> arg_number(const nlohmann::json& args, std::string_view key, std::string_view command);
Result<bool> arg_bool(const nlohmann::json& args, std::string_view key, std::string_view command);
// Absent or null gives no value.
Result<std::optional<std::int64_t>> arg_optional_integer(const nlohmann::json& args, std::string_view key,
                                                         std::string_view command, std::int64_t min, std::int64_t max);
// The member of `args`, which must be of `type`; never nullptr. Members are not copied: a page's argument may be
// tens of megabytes.
Result<const nlohmann::json*> arg_member(const nlohmann::json& args, std::string_view key, std::string_view command,
                                         nlohmann::json::value_t type);
// Absent or null gives nullptr; otherwise the member of `args`, which must be of `type`.
Result<const nlohmann::json*> arg_optional_member(const nlohmann::json& args, std::string_view key,
                                                  std::string_view command, nlohmann::json::value_t type);
// A resource id: a positive 32-bit number under "rid".
Result<std::uint32_t> arg_rid(const nlohmann::json& args, std::string_view command);

// The window named by the optional "label" argument, else the caller's own window.
struct NamedWindow {
  std::string label;
  GtkWindow* window;
};
Result<NamedWindow> arg_window(ShellAccess& shell, const CommandRequest& request);

}  // namespace appshell
