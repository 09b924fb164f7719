#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "appshell/args.h"
#include "appshell/builtin_groups.h"
#include "appshell/result.h"

namespace appshell {

// Readers of the arguments that name what the built-in groups hold: resources and windows.

// A resource id: a positive 32-bit number under "rid".
Result<std::uint32_t> arg_rid(const nlohmann::json& args, std::string_view command);

// The window named by the optional "label" argument, else the caller's own window.
struct NamedWindow {
  std::string label;
  GtkWindow* window;
};
Result<NamedWindow> arg_window(ShellAccess& shell, const CommandRequest& request);

}  // namespace appshell
