#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "appshell/args.h"
#include "appshell/command.h"
#include "appshell/pattern.h"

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
  EXPECT_EQ(appshell::arg_string(json{{"url", "x"}}, "url", "c").value(), "x");
}

TEST(ArgReaders, OptionalStringAndMap) {
  EXPECT_FALSE(appshell::arg_optional_string(json::object(), "body", "c").value().has_value());
  EXPECT_FALSE(appshell::arg_optional_string(json{{"body", nullptr}}, "body", "c").value().has_value());
  EXPECT_EQ(*appshell::arg_optional_string(json{{"body", ""}}, "body", "c").value(), "");
  EXPECT_FALSE(appshell::arg_optional_string(json{{"body", 1}}, "body", "c"));

  EXPECT_FALSE(appshell::arg_optional_string_map(json{{"h", json::array()}}, "h", "c"));
  EXPECT_FALSE(appshell::arg_optional_string_map(json{{"h", {{"a", "1"}, {"b", 2}}}}, "h", "c"));
  auto map = appshell::arg_optional_string_map(json{{"h", {{"a", "1"}}}}, "h", "c");
  ASSERT_TRUE(map);
  EXPECT_EQ(map.value()->at("a"), "1");
}

TEST(Responder, SettlesExactlyOnceAcrossThreads) {
  std::atomic<int> calls{0};
  appshell::Responder responder([&](bool, std::string) { ++calls; });
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([responder, i] { i % 2 ? responder.resolve("{}") : responder.reject("no"); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(responder.settled());
}
