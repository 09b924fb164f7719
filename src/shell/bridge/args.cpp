#include "appshell/args.h"

#include <algorithm>
#include <cmath>

namespace appshell {
namespace {

using nlohmann::json;

constexpr std::string_view kMissing = "missing required key";

const json* member(const json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

bool absent(const json* value) { return !value || value->is_null(); }

std::string expected(std::string_view wanted, const json& value) {
  return "expected " + std::string(wanted) + ", got " + value.type_name();
}

std::string type_name(json::value_t type) { return json(type).type_name(); }

template <class T>
Result<T> arg_scalar(const json& args, std::string_view key, std::string_view command,
                     bool (json::*is)() const noexcept, std::string_view wanted) {
  const json* value = member(args, key);
  if (!value) return Result<T>::failure(arg_error_text(key, command, kMissing));
  if (!(value->*is)()) return Result<T>::failure(arg_error_text(key, command, expected(wanted, *value)));
  return value->get<T>();
}

}  // namespace

std::string arg_error_text(std::string_view key, std::string_view command, std::string_view detail) {
  return "command " + std::string(command) + ": argument '" + std::string(key) + "': " + std::string(detail);
}

Result<const std::string*> arg_string(const json& args, std::string_view key, std::string_view command) {
  using R = Result<const std::string*>;
  const json* value = member(args, key);
  if (!value) return R::failure(arg_error_text(key, command, kMissing));
  if (!value->is_string()) return R::failure(arg_error_text(key, command, expected("a string", *value)));
  return &value->get_ref<const std::string&>();
}

Result<const std::string*> arg_optional_string(const json& args, std::string_view key, std::string_view command) {
  using R = Result<const std::string*>;
  const json* value = member(args, key);
  if (absent(value)) return static_cast<const std::string*>(nullptr);
  if (!value->is_string()) return R::failure(arg_error_text(key, command, expected("a string or null", *value)));
  return &value->get_ref<const std::string&>();
}

Result<const json*> arg_member(const json& args, std::string_view key, std::string_view command, json::value_t type) {
  using R = Result<const json*>;
  const json* value = member(args, key);
  if (!value) return R::failure(arg_error_text(key, command, kMissing));
  if (value->type() != type) return R::failure(arg_error_text(key, command, expected(type_name(type), *value)));
  return value;
}

Result<const json*> arg_optional_member(const json& args, std::string_view key, std::string_view command,
                                        json::value_t type) {
  using R = Result<const json*>;
  const json* value = member(args, key);
  if (absent(value)) return static_cast<const json*>(nullptr);
  if (value->type() != type)
    return R::failure(arg_error_text(key, command, expected(type_name(type) + " or null", *value)));
  return value;
}

Result<std::optional<StringMap>> arg_optional_string_map(const json& args, std::string_view key,
                                                         std::string_view command) {
  using R = Result<std::optional<StringMap>>;
  const json* value = member(args, key);
  if (absent(value)) return std::optional<StringMap>();
  if (!value->is_object()) return R::failure(arg_error_text(key, command, expected("an object or null", *value)));
  StringMap map;
  // A huge member count must not make the reservation itself huge.
  map.reserve(std::min<std::size_t>(value->size(), 21845));
  for (const auto& [name, item] : value->items()) {
    if (!item.is_string())
      return R::failure(arg_error_text(key, command, "member '" + name + "': " + expected("a string", item)));
    map.emplace(name, item.get<std::string>());
  }
  return std::optional<StringMap>(std::move(map));
}

Result<std::int64_t> arg_integer(const json& args, std::string_view key, std::string_view command, std::int64_t min,
                                 std::int64_t max) {
  using R = Result<std::int64_t>;
  const json* value = member(args, key);
  if (!value) return R::failure(arg_error_text(key, command, kMissing));
  if (!value->is_number()) return R::failure(arg_error_text(key, command, expected("an integer", *value)));
  double number = value->get<double>();
  if (std::trunc(number) != number || number < static_cast<double>(min) || number > static_cast<double>(max))
    return R::failure(
        arg_error_text(key, command, "expected an integer from " + std::to_string(min) + " to " + std::to_string(max)));
  return static_cast<std::int64_t>(number);
}

Result<std::optional<std::int64_t>> arg_optional_integer(const json& args, std::string_view key,
                                                         std::string_view command, std::int64_t min, std::int64_t max) {
  using R = Result<std::optional<std::int64_t>>;
  if (absent(member(args, key))) return std::optional<std::int64_t>();
  auto number = arg_integer(args, key, command, min, max);
  if (!number) return R::failure(number.error());
  return std::optional<std::int64_t>(number.value());
}

Result<double> arg_number(const json& args, std::string_view key, std::string_view command) {
  return arg_scalar<double>(args, key, command, &json::is_number, "a number");
}

Result<bool> arg_bool(const json& args, std::string_view key, std::string_view command) {
  return arg_scalar<bool>(args, key, command, &json::is_boolean, "a boolean");
}

}  // namespace appshell
