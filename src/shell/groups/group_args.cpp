/*
 * Reads the resource id and the target window out of a command's arguments. A missing or malformed
 * value becomes a failure with the reader's message.
 */
#include "group_args.h"

namespace appshell {

Result<std::uint32_t> arg_rid(const nlohmann::json& args, std::string_view command) {
  auto rid = arg_integer(args, "rid", command, 1, UINT32_MAX);
  if (!rid) return Result<std::uint32_t>::failure(rid.error());
  // The range 1..UINT32_MAX checked above rules out 0 and keeps the narrowing cast lossless.
  return static_cast<std::uint32_t>(rid.value());
}

Result<NamedWindow> arg_window(ShellAccess& shell, const CommandRequest& request) {
  auto label = arg_optional_string(request.args, "label", request.name);
  if (!label) return Result<NamedWindow>::failure(label.error());
  std::string wanted = label.value() ? *label.value() : request.origin.window_label;
  GtkWindow* window = shell.window(wanted);
  // An explicit label that names no window fails here, as does a caller whose own window is gone.
  if (!window) return Result<NamedWindow>::failure("no window with label '" + wanted + "'");
  return NamedWindow{std::move(wanted), window};
}

}  // namespace appshell
