#pragma once
#include <string>
#include <utility>
#include <variant>

namespace appshell {

// A value or an error text. Errors travel to the page as plain text, so the error type is a string.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  static Result failure(std::string text) { return Result(Error{std::move(text)}); }

  explicit operator bool() const { return data_.index() == 0; }
  T& value() & { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  const T& value() const& { return std::get<0>(data_); }
  const std::string& error() const { return std::get<1>(data_).text; }

 private:
  struct Error {
    std::string text;
  };
  explicit Result(Error e) : data_(std::in_place_index<1>, std::move(e)) {}
  std::variant<T, Error> data_;
};

}  // namespace appshell
