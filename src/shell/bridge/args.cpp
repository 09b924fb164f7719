#include "appshell/args.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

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

template <class Bound>
std::string out_of_range(Bound min, Bound max) {
  return "expected an integer from " + std::to_string(min) + " to " + std::to_string(max);
}

// Beyond this a double no longer tells a whole number from its neighbours: "9007199254740993.0" and
// "-9223372036854775809" both reach us as doubles that look whole and in range, but are not what the page wrote.
// The page's own limit for exact integers (Number.MAX_SAFE_INTEGER).
constexpr double kLargestExactDouble = 9007199254740991.0;

template <class Integer>
bool within(Integer number, std::int64_t min, std::int64_t max) {
  return !std::cmp_less(number, min) && !std::cmp_greater(number, max);
}

template <class Integer>
std::optional<std::int64_t> if_within(Integer number, std::int64_t min, std::int64_t max) {
  if (!within(number, min, max)) return std::nullopt;
  return static_cast<std::int64_t>(number);
}

// The number exactly as the page wrote it, when it is a whole one from `min` to `max`. Integers are compared as the
// parser's signed or unsigned kind, never through a double; a number written with a fraction or an exponent counts
// when its value is whole and exact (2.0 and -0.0 do, 2.5 and 1e300 do not).
std::optional<std::int64_t> whole_number_within(const json& value, std::int64_t min, std::int64_t max) {
  switch (value.type()) {
    case json::value_t::number_integer: return if_within(value.get<std::int64_t>(), min, max);
    case json::value_t::number_unsigned: return if_within(value.get<std::uint64_t>(), min, max);
    case json::value_t::number_float: {
      const auto number = value.get<double>();
      // NaN fails the first test; a whole double of at most 2^53 - 1 converts to int64 exactly.
      if (!(std::abs(number) <= kLargestExactDouble) || std::trunc(number) != number) return std::nullopt;
      return if_within(static_cast<std::int64_t>(number), min, max);
    }
    default: return std::nullopt;
  }
}

// Whether a member will do where the parser's kind `want` is asked for. The parser gives every
// non-negative integer the unsigned kind and every negative one the signed kind, so an integer kind takes the
// other when the value fits it; a float takes any number (a page's 1.0 arrives as 1).
bool is_of_kind(const json& value, json::value_t want) {
  if (value.type() == want) return true;
  switch (want) {
    case json::value_t::number_integer:
      return value.is_number_unsigned() && within(value.get<std::uint64_t>(), 0, INT64_MAX);
    case json::value_t::number_unsigned: return value.is_number_integer() && value.get<std::int64_t>() >= 0;
    case json::value_t::number_float: return value.is_number();
    default: return false;
  }
}

// Why a member is not of kind `want`, in the words of the reader of that kind: a number outside an integer kind
// by its range, anything else by its type.
std::string not_of_kind(const json& value, json::value_t want, std::string_view or_null) {
  const bool integer_kind = want == json::value_t::number_integer || want == json::value_t::number_unsigned;
  if (integer_kind && value.is_number())
    return want == json::value_t::number_integer ? out_of_range(INT64_MIN, INT64_MAX)
                                                 : out_of_range<std::uint64_t>(0, UINT64_MAX);
  std::string wanted = type_name(want);
  if (integer_kind) wanted = "an integer";
  if (want == json::value_t::number_float) wanted = "a number";
  return expected(wanted.append(or_null), value);
}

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
  if (!is_of_kind(*value, type)) return R::failure(arg_error_text(key, command, not_of_kind(*value, type, "")));
  return value;
}

Result<const json*> arg_optional_member(const json& args, std::string_view key, std::string_view command,
                                        json::value_t type) {
  using R = Result<const json*>;
  const json* value = member(args, key);
  if (absent(value)) return static_cast<const json*>(nullptr);
  if (!is_of_kind(*value, type)) return R::failure(arg_error_text(key, command, not_of_kind(*value, type, " or null")));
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
  std::optional<std::int64_t> number = whole_number_within(*value, min, max);
  if (!number) return R::failure(arg_error_text(key, command, out_of_range(min, max)));
  return *number;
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
