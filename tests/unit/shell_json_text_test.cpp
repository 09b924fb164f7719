// Reading JSON text when errno is left set between the parser's strtoull and its check, as a signal handler that
// runs just then can leave it. The stand-ins below replace the C library's integer readers in this test program.
#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "appshell/bridge.h"
#include "appshell/json_text.h"

namespace {
// read_integer reads this after every conversion. The fixture sets it for each test and clears it
// afterwards, so any other test in the program gets the usual errno behaviour.
bool leave_errno_set = false;

// This gives strtoull/strtoll's contract through std::from_chars: the value returned, *end at the
// first character not read, and errno set on failure.
template <class Integer>
Integer read_integer(const char* text, char** end, int base) {
  Integer value = 0;
  // The input is read up to its terminating zero. On failure from_chars leaves value untouched, so
  // the result is 0. For example, "18446744073709551616" with unsigned long long is out of range
  // and returns 0.
  const auto [stop, error] = std::from_chars(text, text + std::strlen(text), value, base);
  // On text with no digits from_chars sets stop to text itself, so the caller sees that nothing
  // was consumed.
  if (end) *end = const_cast<char*>(stop);  // NOLINT(cppcoreguidelines-pro-type-const-cast): the C signature
  // Every failure, including input with no digits, is reported as ERANGE.
  if (error != std::errc()) errno = ERANGE;
  // This runs after successful reads too, so errno is nonzero even when the value read is exact.
  if (leave_errno_set) errno = EINTR;
  return value;
}
}  // namespace

// The C library's declarations name their parameters in its reserved style.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" unsigned long long strtoull(const char* text, char** end, int base) {
  return read_integer<unsigned long long>(text, end, base);
}
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" long long strtoll(const char* text, char** end, int base) {
  return read_integer<long long>(text, end, base);
}

namespace {

using nlohmann::json;

// Every test in this fixture runs with errno left set after each integer read.
class JsonText : public ::testing::Test {
 protected:
  void SetUp() override { leave_errno_set = true; }
  void TearDown() override { leave_errno_set = false; }
};

// Non-negative integers must come out as number_unsigned and negative ones, including -0, as
// number_integer. 18446744073709551616, one past UINT64_MAX, must fall back to a float, as every
// fraction and exponent does.
TEST_F(JsonText, IntegersStayIntegersWhateverErrnoSays) {
  const auto value = appshell::read_json_text(
      R"([0, 85, -3, -0, 9007199254740993, 18446744073709551615, -9223372036854775808, 18446744073709551616, 1.5,
          2.0, 1e3, -2E-1])");
  ASSERT_TRUE(value);
  const json& items = *value;
  const std::vector<json::value_t> kinds{
      json::value_t::number_unsigned, json::value_t::number_unsigned, json::value_t::number_integer,
      json::value_t::number_integer,  json::value_t::number_unsigned, json::value_t::number_unsigned,
      json::value_t::number_integer,  json::value_t::number_float,    json::value_t::number_float,
      json::value_t::number_float,    json::value_t::number_float,    json::value_t::number_float};
  // The sizes are checked first so the indexing below stays in range.
  ASSERT_EQ(items.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(items[i].type(), kinds[i]) << "item " << i;
  EXPECT_EQ(items[1].get<std::uint64_t>(), 85U);
  EXPECT_EQ(items[2].get<std::int64_t>(), -3);
  // A double has a 53-bit significand, so this odd value above 2^53 keeps its last digit only if
  // it was read as an integer.
  EXPECT_EQ(items[4].get<std::uint64_t>(), 9007199254740993U);
  EXPECT_EQ(items[5].get<std::uint64_t>(), UINT64_MAX);
  EXPECT_EQ(items[6].get<std::int64_t>(), INT64_MIN);
  EXPECT_EQ(items[8].get<double>(), 1.5);
}

TEST_F(JsonText, APageMessageKeepsItsIntegerArguments) {
  // The same key is embedded in the message and passed as the key to check, so parsing gets as far
  // as the arguments.
  const std::string key(32, 'a');
  const auto message = appshell::parse_bridge_message(
      R"({"key":")" + key + R"(","page":"appshell://localhost/","document":"d","cmd":"c","args":{"bytes":[85,0,255]}})",
      key);
  ASSERT_TRUE(message) << message.error();
  for (const json& byte : message.value().args["bytes"]) EXPECT_TRUE(byte.is_number_unsigned()) << byte.dump();
}

// Each text is malformed in one way: empty, unclosed, trailing text, a missing value, a leading
// zero, a bare minus, a fraction or exponent without digits, or an unknown escape. Each one must
// give an empty result.
TEST_F(JsonText, WhatIsNotJsonIsNothing) {
  for (const char* text : {"", "[1,", "[1] x", "{\"a\":}", "01", "-", "1.", "[1e]", "\"\\x\""})
    EXPECT_FALSE(appshell::read_json_text(text)) << text;
}

}  // namespace
