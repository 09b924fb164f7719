#include "group_args.h"

#include <cmath>
#include <string>

#include "appshell/args.h"

namespace appshell {
namespace {

const nlohmann::json* member(const nlohmann::json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

std::string type_name(nlohmann::json::value_t type) {
  nlohmann::json sample(type);
  return sample.type_name();
}

template <class T>
Result<T> arg_scalar(const nlohmann::json& args, std::string_view key, std::string_view command,
                     bool (nlohmann::json::*is)() const noexcept, std::string_view wanted) {
  const nlohmann::json* value = member(args, key);
  if (!value) return Result<T>::failure(arg_error_text(key, command, "missing required key"));
  if (!(value->*is)())
    return Result<T>::failure(
        arg_error_text(key, command, "expected " + std::string(wanted) + ", got " + value->type_name()));
  return value->get<T>();
}

}  // namespace

std::string arg_error_text(std::string_view key, std::string_view command, std::string_view detail) {
  return "command " + std::string(command) + ": argument '" + std::string(key) + "': " + std::string(detail);
}

Result<std::int64_t> arg_integer(const nlohmann::json& args, std::string_view key, std::string_view command,
                                 std::int64_t min, std::int64_t max) {
  using R = Result<std::int64_t>;
  const nlohmann::json* value = member(args, key);
  if (!value) return R::failure(arg_error_text(key, command, "missing required key"));
  if (!value->is_number())
    return R::failure(arg_error_text(key, command, std::string("expected an integer, got ") + value->type_name()));
  double number = value->get<double>();
  if (std::trunc(number) != number || number < static_cast<double>(min) || number > static_cast<double>(max))
    return R::failure(
        arg_error_text(key, command, "expected an integer from " + std::to_string(min) + " to " + std::to_string(max)));
  return static_cast<std::int64_t>(number);
}

Result<std::optional<std::int64_t>> arg_optional_integer(const nlohmann::json& args, std::string_view key,
                                                         std::string_view command, std::int64_t min, std::int64_t max) {
  using R = Result<std::optional<std::int64_t>>;
  const nlohmann::json* value = member(args, key);
  if (!value || value->is_null()) return std::optional<std::int64_t>();
  auto number = arg_integer(args, key, command, min, max);
  if (!number) return R::failure(number.error());
  return std::optional<std::int64_t>(number.value());
}

Result<double> arg_number(const nlohmann::json& args, std::string_view key, std::string_view command) {
  return arg_scalar<double>(args, key, command, &nlohmann::json::is_number, "a number");
}

Result<bool> arg_bool(const nlohmann::json& args, std::string_view key, std::string_view command) {
  return arg_scalar<bool>(args, key, command, &nlohmann::json::is_boolean, "a boolean");
}

Result<const nlohmann::json*> arg_member(const nlohmann::json& args, std::string_view key, std::string_view command,
                                         nlohmann::json::value_t type) {
  using R = Result<const nlohmann::json*>;
  const nlohmann::json* value = member(args, key);
  if (!value) return R::failure(arg_error_text(key, command, "missing required key"));
  if (value->type() != type)
    return R::failure(arg_error_text(key, command, "expected " + type_name(type) + ", got " + value->type_name()));
  return value;
}

Result<const nlohmann::json*> arg_optional_member(const nlohmann::json& args, std::string_view key,
                                                  std::string_view command, nlohmann::json::value_t type) {
  using R = Result<const nlohmann::json*>;
  const nlohmann::json* value = member(args, key);
  if (!value || value->is_null()) return static_cast<const nlohmann::json*>(nullptr);
  if (value->type() != type)
    return R::failure(
        arg_error_text(key, command, "expected " + type_name(type) + " or null, got " + value->type_name()));
  return value;
}

Result<std::uint32_t> arg_rid(const nlohmann::json& args, std::string_view command) {
  auto rid = arg_integer(args, "rid", command, 1, UINT32_MAX);
  if (!rid) return Result<std::uint32_t>::failure(rid.error());
  return static_cast<std::uint32_t>(rid.value());
}

Result<NamedWindow> arg_window(ShellAccess& shell, const CommandRequest& request) {
  auto label = arg_optional_string(request.args, "label", request.name);
  if (!label) return Result<NamedWindow>::failure(label.error());
  std::string wanted = label.value().value_or(request.origin.window_label);
  GtkWindow* window = shell.window(wanted);
  if (!window) return Result<NamedWindow>::failure("no window with label '" + wanted + "'");
  return NamedWindow{std::move(wanted), window};
}

}  // namespace appshell
