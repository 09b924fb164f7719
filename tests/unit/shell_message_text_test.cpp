#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "appshell/bridge.h"
#include "appshell/message_text.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct Read {
  int calls = 0;
  bool settled_at_once = false;
  std::optional<std::string> text;
  std::string error;
};

// Reads the value of `expression`, running the main loop until the read is settled.
Read read_expression(const std::string& expression) {
  JSCContext* context = jsc_context_new();
  JSCValue* value = jsc_context_evaluate(context, expression.c_str(), -1);
  Read read;
  appshell::read_message_text(value, [&read](appshell::Result<std::string> text) {
    ++read.calls;
    if (text)
      read.text = std::move(text).value();
    else
      read.error = text.error();
  });
  read.settled_at_once = read.calls > 0;
  while (read.calls == 0) g_main_context_iteration(nullptr, TRUE);
  g_object_unref(value);
  g_object_unref(context);
  return read;
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

TEST(MessageText, ReadsWholeTextsInSlicesWithoutCuttingACharacter) {
  const std::string smiley = "\xF0\x9F\x98\x80", umlaut_euro = "\xC3\xA4\xE2\x82\xAC";
  struct Case {
    const char* what;
    std::string expression;
    std::string expected;
    bool at_once;
  } cases[] = {
      {"empty", "''", "", true},
      {"short", "'{\"cmd\":\"x\"}'", "{\"cmd\":\"x\"}", true},
      // One unit ahead of the pairs: every slice would end between the halves of a pair.
      {"pairs across slice ends", "'x' + '\\uD83D\\uDE00'.repeat(" + std::to_string(2 * kMiB) + ")",
       "x" + repeat(smiley, 2 * kMiB), false},
      {"two- and three-byte characters", "'\\u00E4\\u20AC'.repeat(" + std::to_string(kMiB) + ")",
       repeat(umlaut_euro, kMiB), false},
  };
  for (const auto& c : cases) {
    const Read read = read_expression(c.expression);
    EXPECT_EQ(read.calls, 1) << c.what;
    EXPECT_EQ(read.settled_at_once, c.at_once) << c.what;
    ASSERT_TRUE(read.text) << c.what << ": " << read.error;
    EXPECT_TRUE(*read.text == c.expected) << c.what << ": " << read.text->size() << " bytes, not " << c.expected.size();
  }
}

TEST(MessageText, RefusesBrokenAndOversizedTexts) {
  struct Case {
    const char* what;
    std::string expression;
    std::string_view error;
    bool at_once;
  } cases[] = {
      {"lone high surrogate", "'a\\uD800b'", "bridge: the message is not valid text", true},
      {"lone low surrogate in a later slice", "'x'.repeat(" + std::to_string(3 * kMiB) + ") + '\\uDC00x'",
       "bridge: the message is not valid text", false},
      // Refused by its length alone, before any of it is converted: one character more than the cap, made of one
      // MiB joined to itself (the engine keeps such a text in pieces and never lays it out whole).
      {"over the cap",
       "let text = 'x'.repeat(" + std::to_string(kMiB) + "); while (text.length < " +
           std::to_string(appshell::kBridgeMessageCap) + ") text += text; text + 'x'",
       appshell::kMessageTooLargeText, true},
  };
  for (const auto& c : cases) {
    const Read read = read_expression(c.expression);
    EXPECT_EQ(read.calls, 1) << c.what;
    EXPECT_EQ(read.settled_at_once, c.at_once) << c.what;
    EXPECT_FALSE(read.text) << c.what;
    EXPECT_EQ(read.error, c.error) << c.what;
  }
}
