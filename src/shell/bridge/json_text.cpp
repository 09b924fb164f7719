#include "appshell/json_text.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace appshell {
namespace {

using nlohmann::json;

// The parser's own tree builder, with every number written without a fraction or an exponent read again from its
// text; one that does not fit 64 bits stays the float the parser made of it, as it would anyway.
class WholeIntegers {
 public:
  explicit WholeIntegers(json& result) : tree_(result, false) {}

  bool number_float(json::number_float_t value, const std::string& text) {
    if (text.find_first_of(".eE") == std::string::npos) {
      const char* first = text.data();
      const char* last = first + text.size();
      if (text.front() == '-') {
        std::int64_t integer = 0;
        if (std::from_chars(first, last, integer).ec == std::errc()) return tree_.number_integer(integer);
      } else {
        std::uint64_t integer = 0;
        if (std::from_chars(first, last, integer).ec == std::errc()) return tree_.number_unsigned(integer);
      }
    }
    return tree_.number_float(value, text);
  }

  bool null() { return tree_.null(); }
  bool boolean(bool value) { return tree_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return tree_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return tree_.number_unsigned(value); }
  bool string(std::string& value) { return tree_.string(value); }
  bool binary(json::binary_t& value) { return tree_.binary(value); }
  bool start_object(std::size_t size) { return tree_.start_object(size); }
  bool key(std::string& value) { return tree_.key(value); }
  bool end_object() { return tree_.end_object(); }
  bool start_array(std::size_t size) { return tree_.start_array(size); }
  bool end_array() { return tree_.end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return tree_.parse_error(position, token, error);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<json> tree_;
};

}  // namespace

std::optional<json> read_json_text(std::string_view text) {
  json value;
  WholeIntegers reader(value);
  if (!json::sax_parse(text, &reader)) return std::nullopt;
  return value;
}

}  // namespace appshell
