#include "appshell/args.h"

#include <algorithm>

namespace appshell {
namespace {

std::string arg_error(std::string_view key, std::string_view command, std::string_view detail) {
  return "command " + std::string(command) + ": argument '" + std::string(key) + "': " + std::string(detail);
}

std::string wrong_type(const nlohmann::json& value, std::string_view wanted) {
  return "expected " + std::string(wanted) + ", got " + value.type_name();
}

const nlohmann::json* member(const nlohmann::json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

Result<std::string> arg_string(const nlohmann::json& args, std::string_view key, std::string_view command) {
  const nlohmann::json* value = member(args, key);
  if (!value) return Result<std::string>::failure(arg_error(key, command, "missing required key"));
  if (!value->is_string()) return Result<std::string>::failure(arg_error(key, command, wrong_type(*value, "a string")));
  return value->get<std::string>();
}

Result<std::optional<std::string>> arg_optional_string(const nlohmann::json& args, std::string_view key,
                                                       std::string_view command) {
  using R = Result<std::optional<std::string>>;
  const nlohmann::json* value = member(args, key);
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return R::failure(arg_error(key, command, wrong_type(*value, "a string or null")));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::optional<StringMap>> arg_optional_string_map(const nlohmann::json& args, std::string_view key,
                                                         std::string_view command) {
  using R = Result<std::optional<StringMap>>;
  const nlohmann::json* value = member(args, key);
  if (!value || value->is_null()) return std::optional<StringMap>();
  if (!value->is_object()) return R::failure(arg_error(key, command, wrong_type(*value, "an object or null")));
  StringMap map;
  // A huge member count must not make the reservation itself huge.
  map.reserve(std::min<std::size_t>(value->size(), 21845));
  for (const auto& [name, item] : value->items()) {
    if (!item.is_string())
      return R::failure(arg_error(key, command, "member '" + name + "': " + wrong_type(item, "a string")));
    map.emplace(name, item.get<std::string>());
  }
  return std::optional<StringMap>(std::move(map));
}

}  // namespace appshell
