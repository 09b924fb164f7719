/*
 * Tests the small shared helpers. wildcard_match matches patterns, and the argument readers pull
 * typed values out of a command's JSON arguments and word every refusal the same way. ascii_lower
 * lowers only A to Z, and Responder settles only once across threads. Most tests are case tables
 * run in one loop, with each case's inputs streamed into the failure message so the failing row is
 * named.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "appshell/args.h"
#include "appshell/command.h"
#include "appshell/pattern.h"
#include "appshell/text.h"

using nlohmann::json;

// '*' matches any run, including an empty one, and the whole text must match: "main2" and
// "xmailto:a" fail, and case matters. For "a*b*c" on "a-b-b-c", the first star may stop before the
// first "b", leaving "*c" to cover "-b-c". The empty pattern matches only empty text.
TEST(WildcardMatch, Table) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"https://*", "https://example.com/a?b#c", true},
      {"https://*", "https://", true},
      {"https://*", "HTTPS://example.com", false},
      {"https://*", "http://example.com", false},
      {"https://*", "https:\\\\example.com", true},  // "/" and "\" are the same character
      {"mailto:*", "mailto:", true},
      {"mailto:*", "xmailto:a", false},
      {"tel:*", "tel:+49 30 1234", true},
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"*", "", true},
      {"a*b*c", "a-b-b-c", true},
      {"a*b*c", "a-b-b-d", false},
      {"", "", true},
      {"", "x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(appshell::wildcard_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

// A refusal names the key in single quotes and names the command; an accepted string comes back as
// a pointer, hence the dereference.
TEST(ArgReaders, ErrorsNameKeyAndCommand) {
  auto missing = appshell::arg_string(json::object(), "url", "bw_fetch");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("'url'"), std::string::npos);
  EXPECT_NE(missing.error().find("bw_fetch"), std::string::npos);

  EXPECT_FALSE(appshell::arg_string(json{{"url", 5}}, "url", "c"));
  EXPECT_EQ(*appshell::arg_string(json{{"url", "x"}}, "url", "c").value(), "x");
}

// Every reader refuses in the one form, "command C: argument 'k': detail", with its own detail.
TEST(ArgReaders, EachRefusalReadsTheSame) {
  using Read = std::function<std::string(const json&)>;
  // Folds a result into its error text, or into "(accepted)", so every reader's outcome compares
  // as one string.
  auto refusal = [](auto result) { return result ? std::string("(accepted)") : result.error(); };
  const json::value_t array = json::value_t::array, object = json::value_t::object;
  // Each entry calls one reader with key "k" and command "c". The integer bounds (-2 to 7, and 0
  // to 9) show up in the range refusals.
  const std::map<std::string, Read> readers = {
      {"string", [&](const json& a) { return refusal(appshell::arg_string(a, "k", "c")); }},
      {"optional string", [&](const json& a) { return refusal(appshell::arg_optional_string(a, "k", "c")); }},
      {"array member", [&](const json& a) { return refusal(appshell::arg_member(a, "k", "c", array)); }},
      {"optional object", [&](const json& a) { return refusal(appshell::arg_optional_member(a, "k", "c", object)); }},
      {"string map", [&](const json& a) { return refusal(appshell::arg_optional_string_map(a, "k", "c")); }},
      {"integer", [&](const json& a) { return refusal(appshell::arg_integer(a, "k", "c", -2, 7)); }},
      {"optional integer", [&](const json& a) { return refusal(appshell::arg_optional_integer(a, "k", "c", 0, 9)); }},
      {"number", [&](const json& a) { return refusal(appshell::arg_number(a, "k", "c")); }},
      {"boolean", [&](const json& a) { return refusal(appshell::arg_bool(a, "k", "c")); }},
  };
  // Notable rows: arguments that are an array rather than an object hold no key, so the required
  // key is missing. For "integer", 2.5 and 8 both fail with the range wording, while -2.0 is
  // accepted. The string map refuses the whole map and names the member with the wrong type.
  struct Case {
    const char* reader;
    json args;
    const char* detail;  // nullptr: accepted
  } cases[] = {
      {"string", json::object(), "missing required key"},
      {"string", json::array(), "missing required key"},  // arguments that are no object hold no key
      {"string", {{"k", nullptr}}, "expected a string, got null"},
      {"string", {{"k", ""}}, nullptr},
      {"optional string", {{"k", 1}}, "expected a string or null, got number"},
      {"optional string", {{"k", nullptr}}, nullptr},
      {"array member", {{"k", "[]"}}, "expected array, got string"},
      {"array member", json::object(), "missing required key"},
      {"optional object", {{"k", json::array()}}, "expected object or null, got array"},
      {"optional object", json::object(), nullptr},
      {"string map", {{"k", json::array()}}, "expected an object or null, got array"},
      {"string map", {{"k", {{"a", "1"}, {"b", 2}}}}, "member 'b': expected a string, got number"},
      {"integer", {{"k", "1"}}, "expected an integer, got string"},
      {"integer", {{"k", 2.5}}, "expected an integer from -2 to 7"},
      {"integer", {{"k", 8}}, "expected an integer from -2 to 7"},
      {"integer", {{"k", -2.0}}, nullptr},
      {"optional integer", {{"k", -1}}, "expected an integer from 0 to 9"},
      {"optional integer", {{"k", nullptr}}, nullptr},
      {"number", {{"k", true}}, "expected a number, got boolean"},
      {"number", json::object(), "missing required key"},
      {"boolean", {{"k", 0}}, "expected a boolean, got number"},
  };
  for (const auto& c : cases) {
    // Builds the one refusal form, "command c: argument 'k': " followed by the case's detail.
    const std::string expected = c.detail ? std::string("command c: argument 'k': ") + c.detail : "(accepted)";
    EXPECT_EQ(readers.at(c.reader)(c.args), expected) << c.reader << " " << c.args.dump();
  }
  // arg_error_text builds that same form directly, so a command's own checks can word their
  // refusals alike.
  EXPECT_EQ(appshell::arg_error_text("paths", "plugin:path|join", "expected texts"),
            "command plugin:path|join: argument 'paths': expected texts");
}

// Integers are compared as integers: every bound holds exactly, far beyond what a double tells apart. The values are
// parsed from text, so each reaches the readers in the parser's own kind (signed, unsigned or float).
TEST(ArgReaders, IntegersAreExactAtEveryBound) {
  // 2^53 = 9007199254740992, the last point where doubles still hold every integer; 2^53 + 1 has
  // no double of its own. Refusing "9007199254740993" against a maximum of 2^53 therefore shows
  // that the bound is not compared through a double, where it would round down and pass.
  constexpr std::int64_t k2to53 = std::int64_t{1} << 53;
  struct Case {
    const char* text;
    std::int64_t min, max;
    // Floats read only up to 2^53 - 1 in magnitude. 9007199254740991.0 reads, but
    // 9007199254740992.0 is refused because "9007199254740993.0" parses to that same double. -2^63
    // as a double is refused for the same reason, though it equals INT64_MIN.
    std::optional<std::int64_t> read;  // none: refused
  } cases[] = {
      {"9007199254740992", 0, k2to53, k2to53},
      {"9007199254740993", 0, k2to53, std::nullopt},
      {"-9007199254740992", -k2to53, 0, -k2to53},
      {"-9007199254740993", -k2to53, 0, std::nullopt},
      {"9223372036854775807", 0, INT64_MAX, INT64_MAX},
      {"9223372036854775807", 0, INT64_MAX - 1, std::nullopt},
      {"9223372036854775806", 0, INT64_MAX - 1, INT64_MAX - 1},
      {"9223372036854775808", INT64_MIN, INT64_MAX, std::nullopt},  // unsigned kind, one above INT64_MAX
      {"18446744073709551615", INT64_MIN, INT64_MAX, std::nullopt},
      {"-9223372036854775808", INT64_MIN, 0, INT64_MIN},
      {"-9223372036854775807", INT64_MIN + 1, 0, INT64_MIN + 1},
      {"-9223372036854775808", INT64_MIN + 1, 0, std::nullopt},
      {"-9223372036854775809", INT64_MIN, 0, std::nullopt},  // parsed as the double -2^63
      {"3", 5, 9, std::nullopt},
      {"0", 0, 0, 0},
      // Written with a fraction or an exponent: only a whole value that a double holds exactly.
      {"2.0", 0, 9, 2},
      {"-0.0", 0, 0, 0},
      {"1E2", 0, 100, 100},
      {"1.5", INT64_MIN, INT64_MAX, std::nullopt},
      {"1e300", INT64_MIN, INT64_MAX, std::nullopt},
      {"-1e300", INT64_MIN, INT64_MAX, std::nullopt},
      {"9007199254740991.0", 0, INT64_MAX, k2to53 - 1},
      {"-9007199254740991.0", INT64_MIN, 0, 1 - k2to53},
      {"9007199254740992.0", 0, INT64_MAX, std::nullopt},  // also what "9007199254740993.0" reads as
      {"9223372036854775807.0", INT64_MIN, INT64_MAX, std::nullopt},
      {"1e-320", INT64_MIN, INT64_MAX, std::nullopt},
  };
  for (const auto& c : cases) {
    // Parsed from text so each value reaches the readers in the parser's kind;
    // "9223372036854775808" arrives unsigned, above every int64 bound.
    const json args = {{"k", json::parse(c.text)}};
    // The bounds are printed with to_string, so INT64_MIN appears as its full decimal text.
    const std::string refusal =
        "command c: argument 'k': expected an integer from " + std::to_string(c.min) + " to " + std::to_string(c.max);
    const auto read = appshell::arg_integer(args, "k", "c", c.min, c.max);
    // The optional reader must agree with arg_integer on every case, both on the value it reads
    // and on the exact refusal text.
    const auto optional = appshell::arg_optional_integer(args, "k", "c", c.min, c.max);
    if (c.read) {
      // On a refusal, -1 stands in for the value, and the error is added to the failure message.
      EXPECT_EQ(read ? read.value() : -1, *c.read) << c.text << (read ? "" : " refused: " + read.error());
      EXPECT_EQ(optional ? optional.value() : std::nullopt, c.read) << c.text;
    } else {
      EXPECT_EQ(read ? "(accepted " + std::to_string(read.value()) + ")" : read.error(), refusal) << c.text;
      EXPECT_EQ(optional ? "(accepted)" : optional.error(), refusal) << c.text;
    }
  }
  // Values the parser never makes, from a page's own arithmetic.
  for (const double odd : {NAN, INFINITY, -INFINITY})
    EXPECT_FALSE(appshell::arg_integer(json{{"k", odd}}, "k", "c", INT64_MIN, INT64_MAX)) << odd;
}

// The parser makes 5 unsigned and -5 signed: a member asked for by an integer kind takes either when the value fits
// the kind, a float kind takes any number, and a refusal says what was wanted.
TEST(ArgReaders, NumberMembersTakeEitherIntegerKind) {
  using json_kind = json::value_t;
  // Kinds a member can be asked for: signed, unsigned and float.
  constexpr json_kind kSigned = json_kind::number_integer, kUnsigned = json_kind::number_unsigned,
                      kFloat = json_kind::number_float;
  // The range refusals print each kind's full bounds.
  const std::string signed_range = "expected an integer from -9223372036854775808 to 9223372036854775807";
  const std::string unsigned_range = "expected an integer from 0 to 18446744073709551615";
  struct Case {
    json_kind want;
    json value;
    // The rows show what each kind takes. Signed takes the unsigned 5 and INT64_MAX, but refuses
    // 2^63 with the signed range. Unsigned takes a signed 5 and refuses -5 with its own range.
    // Float takes integers of either kind, and a wrong type is worded "expected an integer" or
    // "expected a number".
    std::string detail;  // empty: accepted
  } cases[] = {
      {kSigned, json::parse("5"), ""},
      {kSigned, json::parse("-5"), ""},
      {kSigned, json::parse("9223372036854775807"), ""},
      {kSigned, json::parse("9223372036854775808"), signed_range},
      {kSigned, json::parse("2.5"), signed_range},
      {kSigned, json::parse("2.0"), signed_range},  // a float is no integer kind; arg_integer reads it
      {kSigned, "5", "expected an integer, got string"},
      {kUnsigned, json::parse("18446744073709551615"), ""},
      {kUnsigned, json(std::int64_t{5}), ""},  // a signed 5 that a program, not the parser, made
      {kUnsigned, json::parse("-5"), unsigned_range},
      {kUnsigned, nullptr, "expected an integer, got null"},
      {kFloat, json::parse("5"), ""},
      {kFloat, json::parse("-5"), ""},
      {kFloat, json::parse("0.5"), ""},
      {kFloat, true, "expected a number, got boolean"},
  };
  for (const auto& c : cases) {
    const json args = {{"k", c.value}};
    const auto read = appshell::arg_member(args, "k", "c", c.want);
    const std::string text = read ? "" : read.error();
    EXPECT_EQ(text, c.detail.empty() ? "" : "command c: argument 'k': " + c.detail) << c.value.dump();
    if (read) {
      // The result must be the address of the member inside args, not of a copy.
      EXPECT_EQ(read.value(), &args["k"]);
    }
  }
  // The optional form adds "or null" only to the type refusal; its range refusal is worded the
  // same as the required form's.
  EXPECT_TRUE(appshell::arg_optional_member(json{{"k", json::parse("7")}}, "k", "c", kSigned));
  EXPECT_EQ(appshell::arg_optional_member(json{{"k", "7"}}, "k", "c", kSigned).error(),
            "command c: argument 'k': expected an integer or null, got string");
  EXPECT_EQ(appshell::arg_optional_member(json{{"k", json::parse("-7")}}, "k", "c", kUnsigned).error(),
            "command c: argument 'k': " + unsigned_range);
}

// A page's argument may be tens of megabytes: texts and members are handed out where they lie, not copied.
TEST(ArgReaders, TextsAndMembersPointIntoTheArguments) {
  // A text, an array and a null member: enough to check each reader's pointer and the null case.
  const json args = {{"text", "x"}, {"list", {1, 2}}, {"none", nullptr}};
  // Pointer equality with the stored string shows that the text is handed out in place.
  EXPECT_EQ(appshell::arg_string(args, "text", "c").value(), &args["text"].get_ref<const std::string&>());
  EXPECT_EQ(appshell::arg_optional_string(args, "text", "c").value(), &args["text"].get_ref<const std::string&>());
  EXPECT_EQ(appshell::arg_member(args, "list", "c", json::value_t::array).value(), &args["list"]);
  EXPECT_EQ(appshell::arg_optional_member(args, "list", "c", json::value_t::array).value(), &args["list"]);
  // A null member and an absent key both read as nullptr.
  EXPECT_EQ(appshell::arg_optional_string(args, "none", "c").value(), nullptr);
  EXPECT_EQ(appshell::arg_optional_member(args, "absent", "c", json::value_t::array).value(), nullptr);
}

TEST(ArgReaders, OptionalStringAndMap) {
  // An absent key and a null value both give nullptr, while an empty string is a present value; a
  // number is refused.
  EXPECT_EQ(appshell::arg_optional_string(json::object(), "body", "c").value(), nullptr);
  EXPECT_EQ(appshell::arg_optional_string(json{{"body", nullptr}}, "body", "c").value(), nullptr);
  EXPECT_EQ(*appshell::arg_optional_string(json{{"body", ""}}, "body", "c").value(), "");
  EXPECT_FALSE(appshell::arg_optional_string(json{{"body", 1}}, "body", "c"));

  // An array is refused, and one non-string member refuses the whole map; an accepted map is read
  // through the pointer.
  EXPECT_FALSE(appshell::arg_optional_string_map(json{{"h", json::array()}}, "h", "c"));
  EXPECT_FALSE(appshell::arg_optional_string_map(json{{"h", {{"a", "1"}, {"b", 2}}}}, "h", "c"));
  auto map = appshell::arg_optional_string_map(json{{"h", {{"a", "1"}}}}, "h", "c");
  ASSERT_TRUE(map);
  EXPECT_EQ(map.value()->at("a"), "1");
}

// Only A to Z change, for every byte and whatever the locale: a byte of a UTF-8 sequence stays what it was.
TEST(AsciiLower, MapsAToZAndKeepsEveryOtherByte) {
  std::string all;
  // Every byte value from 0 to 255, in order, so byte b sits at index b.
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  std::string expected = all;
  // Only indexes 'A' through 'Z' move, each by the fixed distance to its lowercase letter.
  for (char c = 'A'; c <= 'Z'; ++c) expected[static_cast<unsigned char>(c)] = static_cast<char>(c - 'A' + 'a');
  EXPECT_EQ(appshell::ascii_lower(all), expected);
  // Each byte of "Ä" is 0x80 or above, so it stays as it was, while the ASCII letters around it
  // are lowered.
  EXPECT_EQ(appshell::ascii_lower("HTTPS://Ärger.DE"), "https://Ärger.de");
}

// Each thread gets its own copy of the Responder; eight of them race, half resolving and half
// rejecting. Exactly one callback must run, and the original copy must report settled, so copies
// share one settled state.
TEST(Responder, SettlesExactlyOnceAcrossThreads) {
  std::atomic<int> calls{0};
  appshell::Responder responder([&](bool, const std::string&) { ++calls; });
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([responder, i] { i % 2 ? responder.resolve("{}") : responder.reject("no"); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(responder.settled());
}
