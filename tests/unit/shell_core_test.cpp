#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "appshell/args.h"
#include "appshell/command.h"
#include "appshell/pattern.h"
#include "appshell/text.h"

using nlohmann::json;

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
  auto refusal = [](auto result) { return result ? std::string("(accepted)") : result.error(); };
  const json::value_t array = json::value_t::array, object = json::value_t::object;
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
    const std::string expected = c.detail ? std::string("command c: argument 'k': ") + c.detail : "(accepted)";
    EXPECT_EQ(readers.at(c.reader)(c.args), expected) << c.reader << " " << c.args.dump();
  }
  EXPECT_EQ(appshell::arg_error_text("paths", "plugin:path|join", "expected texts"),
            "command plugin:path|join: argument 'paths': expected texts");
}

// A page's argument may be tens of megabytes: texts and members are handed out where they lie, not copied.
TEST(ArgReaders, TextsAndMembersPointIntoTheArguments) {
  const json args = {{"text", "x"}, {"list", {1, 2}}, {"none", nullptr}};
  EXPECT_EQ(appshell::arg_string(args, "text", "c").value(), &args["text"].get_ref<const std::string&>());
  EXPECT_EQ(appshell::arg_optional_string(args, "text", "c").value(), &args["text"].get_ref<const std::string&>());
  EXPECT_EQ(appshell::arg_member(args, "list", "c", json::value_t::array).value(), &args["list"]);
  EXPECT_EQ(appshell::arg_optional_member(args, "list", "c", json::value_t::array).value(), &args["list"]);
  EXPECT_EQ(appshell::arg_optional_string(args, "none", "c").value(), nullptr);
  EXPECT_EQ(appshell::arg_optional_member(args, "absent", "c", json::value_t::array).value(), nullptr);
}

TEST(ArgReaders, OptionalStringAndMap) {
  EXPECT_EQ(appshell::arg_optional_string(json::object(), "body", "c").value(), nullptr);
  EXPECT_EQ(appshell::arg_optional_string(json{{"body", nullptr}}, "body", "c").value(), nullptr);
  EXPECT_EQ(*appshell::arg_optional_string(json{{"body", ""}}, "body", "c").value(), "");
  EXPECT_FALSE(appshell::arg_optional_string(json{{"body", 1}}, "body", "c"));

  EXPECT_FALSE(appshell::arg_optional_string_map(json{{"h", json::array()}}, "h", "c"));
  EXPECT_FALSE(appshell::arg_optional_string_map(json{{"h", {{"a", "1"}, {"b", 2}}}}, "h", "c"));
  auto map = appshell::arg_optional_string_map(json{{"h", {{"a", "1"}}}}, "h", "c");
  ASSERT_TRUE(map);
  EXPECT_EQ(map.value()->at("a"), "1");
}

// Only A to Z change, for every byte and whatever the locale: a byte of a UTF-8 sequence stays what it was.
TEST(AsciiLower, MapsAToZAndKeepsEveryOtherByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  std::string expected = all;
  for (char c = 'A'; c <= 'Z'; ++c) expected[static_cast<unsigned char>(c)] = static_cast<char>(c - 'A' + 'a');
  EXPECT_EQ(appshell::ascii_lower(all), expected);
  EXPECT_EQ(appshell::ascii_lower("HTTPS://Ärger.DE"), "https://Ärger.de");
}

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
