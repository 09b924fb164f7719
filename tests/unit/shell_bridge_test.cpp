/*
 * Exercises the bridge between page scripts and native command handlers. The tests cover drawing
 * the invoke key and embedding it in the bridge script, parsing the JSON messages that script
 * sends, deriving a CommandOrigin from the page that sent a call, and routing a CommandRequest
 * through groups, a dispatcher and permission checks. The helpers build messages and requests
 * whose Responder writes into an Answer. Each test can then check that a call was answered exactly
 * once, whether it succeeded, and how its text begins. Every routing case gets its own fresh
 * Answer, so one case's count never leaks into another.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <initializer_list>
#include <set>
#include <stdexcept>

#include "appshell/bridge.h"

namespace {

// Thirty-two lowercase hex characters, the same shape draw_invoke_key yields. The same value is
// written into every message and passed as the expected key, so messages built by message_text
// pass the key check; changing the last character to "F" is refused, so the comparison is exact
// and case-sensitive.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// A message as the bridge script sends it, from the document at `page`.
std::string message_text(std::string_view name, std::string_view page = "appshell://localhost/",
                         const char* args = "{}") {
  // Name and page go through a JSON dump, so quotes and backslashes in them come out as valid JSON
  // strings. The args text is spliced in raw, so a caller must pass well-formed JSON. The document
  // token is always "d0c", which origin_of reports back as document_token.
  return std::string(R"({"key":")") + kKey + R"(","page":)" + nlohmann::json(page).dump() +
         R"(,"document":"d0c","cmd":)" + nlohmann::json(name).dump() + R"(,"args":)" + args + "}";
}

// Records what the Responder was handed; calls counts every settlement, so a test can tell
// "answered once" from "never answered" or "answered twice".
struct Answer {
  int calls = 0;
  bool ok = false;
  std::string text;
};

// Args start as an empty object, and the origin is either the app's own origin or a remote page,
// with both labels "main". The Responder captures the Answer by reference, so the Answer must
// outlive the last call on the responder; each test keeps it in scope until its checks are done.
appshell::CommandRequest request(std::string name, Answer& answer, bool local = true) {
  return {std::move(name), nlohmann::json::object(),
          appshell::CommandOrigin{local ? "appshell://localhost/" : "https://evil.example/", local, "main", "main"},
          appshell::Responder([&answer](bool ok, std::string text) {
            ++answer.calls;
            answer.ok = ok;
            answer.text = std::move(text);
          })};
}

// A group named "echo" that knows only "say"; returning false for any other command is how a group
// reports that it lacks it, which the routing tests expect to come back as "not found".
class EchoGroup : public appshell::CommandGroup {
 public:
  std::string_view name() const override { return "echo"; }
  bool invoke(std::string_view command, appshell::CommandRequest& r) override {
    if (command != "say") return false;
    r.responder.resolve("\"said\"");
    return true;
  }
};

// NOLINTNEXTLINE(performance-unnecessary-value-param): a CommandDispatcher takes its request by value.
bool take_app_command(appshell::CommandRequest r) {
  // Any other name returns false, which leaves the router to answer "command … not found".
  if (r.name != "app_command") return false;
  r.responder.resolve("1");
  return true;
}

// One routing expectation: the command name, whether the request comes from the local origin, and
// whether the answer should succeed.
struct RouteCase {
  const char* name;
  bool local;
  bool ok;
  const char* text;  // the answer begins with it
};

// Each case gets a fresh Answer, so the count of 1 checks this call alone; the text is compared by
// prefix only.
void expect_answers(const appshell::CommandRoutes& routes, std::initializer_list<RouteCase> cases) {
  for (const auto& c : cases) {
    Answer answer;
    appshell::route_command(routes, request(c.name, answer, c.local));
    EXPECT_EQ(answer.calls, 1) << c.name;
    EXPECT_EQ(answer.ok, c.ok) << c.name;
    EXPECT_TRUE(answer.text.starts_with(c.text)) << c.name << " -> " << answer.text;
  }
}

// Group handlers that throw as a careless argument reader does, at every point of a call.
class ThrowingGroup : public appshell::CommandGroup {
 public:
  std::string_view name() const override { return "throwing"; }
  // The tests set args to {"text": 5}. So "type_error" throws at get<std::string> on a number and
  // "missing" throws at at() on an absent key, both before resolve runs. "not_std" throws a value
  // that is no std::exception, and "after_answer" throws only after it has answered.
  bool invoke(std::string_view command, appshell::CommandRequest& r) override {
    if (command == "type_error") r.responder.resolve(r.args.at("text").get<std::string>());
    if (command == "missing") r.responder.resolve(r.args.at("nothing").dump());
    if (command == "not_std") throw 42;
    if (command == "after_answer") {
      r.responder.resolve("\"answered\"");
      throw std::runtime_error("late failure");
    }
    // Only "unknown" reports the command as absent; every other name has either thrown already or
    // answered.
    return command != "unknown";
  }
};

// NOLINTNEXTLINE(performance-unnecessary-value-param): a CommandDispatcher takes its request by value.
bool throwing_dispatcher(appshell::CommandRequest r) {
  // The length_error's message "too long" is what the routing test expects after "failed: " in the
  // answer.
  if (r.name == "app_throws") throw std::length_error("too long");
  return false;
}

}  // namespace

// Sixteen draws must each be 32 lowercase hex characters and must all differ, and the rendered
// script must carry the key with no '@' left over.
TEST(InvokeKey, IsFreshRandomHex) {
  std::set<std::string> keys;
  for (int i = 0; i < 16; ++i) {
    const std::string key = appshell::draw_invoke_key().value();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 16u);
  const std::string script = appshell::render_bridge_script(kKey);
  EXPECT_NE(script.find(kKey), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos) << "a mark of the template was left unfilled";
}

TEST(BridgeMessage, MalformedOrKeylessMessagesAreRefusedWithAReason) {
  // An opening brace with a valid key and a trailing comma; each case appends the rest of its
  // fields after it.
  const std::string key = std::string(R"({"key":")") + kKey + R"(",)";
  struct Case {
    std::string text;
    const char* reason;
  } cases[] = {
      {"not json", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"page":"appshell://localhost/","cmd":"bw_fetch","args":{}})", "invoke key"},
      {R"({"key":"wrong","page":"appshell://localhost/","cmd":"bw_fetch","args":{}})", "invoke key"},
      {R"({"key":"0123456789abcdef0123456789abcdeF","page":"appshell://localhost/","cmd":"bw_fetch","args":{}})",
       "invoke key"},
      {R"({"key":5,"page":"appshell://localhost/","cmd":"bw_fetch","args":{}})", "invoke key"},
      {key + R"("cmd":"bw_fetch","args":{}})", "page address"},
      {key + R"("page":null,"cmd":"bw_fetch","args":{}})", "page address"},
      {key + R"("page":["appshell://localhost/"],"cmd":"bw_fetch","args":{}})", "page address"},
      {key + R"("page":"appshell://localhost/","cmd":"x","args":{}})", "document token"},
      {key + R"("page":"appshell://localhost/","document":7,"cmd":"x","args":{}})", "document token"},
      {key + R"("page":"appshell://localhost/","document":"d","args":{}})", "command name"},
      {key + R"("page":"appshell://localhost/","document":"d","cmd":"","args":{}})", "command name"},
      {key + R"("page":"appshell://localhost/","document":"d","cmd":7,"args":{}})", "command name"},
      {key + R"("page":"appshell://localhost/","document":"d","cmd":"x"})", "arguments"},
      {key + R"("page":"appshell://localhost/","document":"d","cmd":"x","args":[1]})", "arguments"},
  };
  // Every case is valid in each field checked before the broken one, and some omit later fields
  // too. So each expected reason pins the check order: JSON, object, key, page, document token,
  // command name, arguments. Only a substring of the error is required.
  for (const auto& c : cases) {
    const auto parsed = appshell::parse_bridge_message(c.text, kKey);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.error().find(c.reason), std::string::npos) << c.text << " -> " << parsed.error();
  }
  // A well-formed message keeps its args as a JSON object, so members like "url" read back
  // directly.
  const auto good =
      appshell::parse_bridge_message(message_text("bw_fetch", "appshell://localhost/", R"({"url":"u"})"), kKey);
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good.value().name, "bw_fetch");
  EXPECT_EQ(good.value().args["url"], "u");
  EXPECT_EQ(good.value().page_uri, "appshell://localhost/");
  EXPECT_EQ(appshell::origin_of(good.value(), "main", "main").document_token, "d0c");
}

TEST(BridgeMessage, AMessageOverTheCapIsRefusedBeforeItIsParsed) {
  // Zero bytes, not JSON from the first one, in fresh pages the system lends only where they are read: the parser
  // gives up at once when it is reached, and the test costs no memory. At the cap the message goes to the parser
  // (refused as not JSON); one byte more and it is refused for its size before the parser sees it.
  const std::size_t size = appshell::kBridgeMessageCap + 1;
  // Read-only anonymous pages read as zeros, and MAP_NORESERVE keeps the size from being charged
  // up front.
  void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  const std::string_view over(static_cast<const char*>(pages), size);
  const auto at_cap = appshell::parse_bridge_message(over.substr(0, appshell::kBridgeMessageCap), kKey);
  const auto over_cap = appshell::parse_bridge_message(over, kKey);
  // The mapping is released before any ASSERT can return early, so a failed assertion cannot leave
  // it mapped; after this only the error texts are read.
  munmap(pages, size);
  ASSERT_FALSE(at_cap);
  EXPECT_EQ(at_cap.error(), "bridge: the message is not JSON");
  ASSERT_FALSE(over_cap);
  EXPECT_EQ(over_cap.error(), appshell::kMessageTooLargeText);
}

// Only the appshell scheme with host exactly "localhost" and no port counts as local; query, path
// and fragment do not matter. Other hosts, a port, other schemes, blob and data URLs, and the
// empty string are all not local. The page URI and both labels pass through unchanged.
TEST(BridgeMessage, ACallIsJudgedByTheDocumentThatMadeIt) {
  struct Case {
    const char* page;
    bool local;
  } cases[] = {
      {"appshell://localhost/", true},
      {"appshell://localhost/?x", true},
      {"appshell://localhost/pemblo-velmora/index.html#top", true},
      // A page that sent its calls while it navigated the window to the app's own origin.
      {"http://localhost:8123/attack.html", false},
      {"http://127.0.0.1:8123/", false},
      {"appshell://localhost.example/", false},
      {"appshell://localhost:80/", false},
      {"about:blank", false},
      {"blob:appshell://localhost/0d5c6c8e", false},
      {"data:text/html,x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto message = appshell::parse_bridge_message(message_text("plugin:window|title", c.page), kKey);
    ASSERT_TRUE(message) << c.page;
    const appshell::CommandOrigin origin = appshell::origin_of(message.value(), "main", "main");
    EXPECT_EQ(origin.page_uri, c.page);
    EXPECT_EQ(origin.local, c.local) << c.page;
    EXPECT_EQ(origin.window_label, "main");
    EXPECT_EQ(origin.webview_label, "main");
  }
}

TEST(RouteCommand, EveryCallIsAnsweredOnceByTheRightPlace) {
  EchoGroup echo;
  appshell::CommandRoutes routes;
  routes.groups = {&echo};
  routes.dispatcher = take_app_command;
  // needs_check always says no, so a local app_command runs without consulting permitted, which
  // would otherwise refuse it for lacking the "plugin:" prefix.
  routes.needs_check = [](std::string_view, const appshell::CommandOrigin&) { return false; };
  routes.permitted = [](std::string_view name, const appshell::CommandOrigin& origin) {
    return origin.local && name.starts_with("plugin:");
  };
  // For local pages, an unknown command in a known group, an unknown group ("tray") and a name
  // with no "|" part all end as "not found". Local plugin calls pass permitted, so the group
  // lookup alone decides.
  expect_answers(routes,
                 {
                     {"app_command", true, true, "1"},
                     {"no_such_command", true, false, "command no_such_command not found"},
                     {"plugin:echo|say", true, true, "\"said\""},
                     {"plugin:echo|shout", true, false, "command plugin:echo|shout not found"},
                     {"plugin:tray|new", true, false, "command plugin:tray|new not found"},
                     {"plugin:echo", true, false, "command plugin:echo not found"},
                     // A page off the local origin passes the permission check first, which grants it nothing here.
                     {"app_command", false, false, "command app_command not allowed by the permission set"},
                     {"plugin:echo|say", false, false, "command plugin:echo|say not allowed by the permission set"},
                 });
}

// With no permitted callback and no dispatcher, even a local plugin call is refused as not
// allowed; the echo group is never reached.
TEST(RouteCommand, BuiltinCommandsAreRefusedWithoutAPermissionCheck) {
  EchoGroup echo;
  appshell::CommandRoutes routes;
  routes.groups = {&echo};
  Answer answer;
  appshell::route_command(routes, request("plugin:echo|say", answer));
  EXPECT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "command plugin:echo|say not allowed by the permission set");
}

// With neither needs_check nor permitted set, a local app_command still runs, while any call from
// a remote page is refused.
TEST(RouteCommand, WithoutChecksOnlyLocalPagesRunApplicationCommands) {
  EchoGroup echo;
  appshell::CommandRoutes routes;
  routes.groups = {&echo};
  routes.dispatcher = take_app_command;
  expect_answers(routes,
                 {
                     {"app_command", true, true, "1"},
                     {"app_command", false, false, "command app_command not allowed by the permission set"},
                     {"plugin:echo|say", false, false, "command plugin:echo|say not allowed by the permission set"},
                 });
}

TEST(RouteCommand, WhatAHandlerThrowsRejectsTheCallOnce) {
  ThrowingGroup group;
  appshell::CommandRoutes routes;
  routes.groups = {&group};
  routes.dispatcher = throwing_dispatcher;
  // Every call is permitted, so each answer reflects only what the handler did.
  routes.permitted = [](std::string_view, const appshell::CommandOrigin&) { return true; };
  struct Case {
    const char* name;
    bool ok;
    // Expected outcomes: exceptions from the JSON library become "failed: " plus their message, a
    // non-standard throw becomes "unknown error", and a throw after resolving keeps the first,
    // successful answer. The dispatcher's exception is worded the same way as a group's.
    const char* text;  // the answer begins with it; the JSON library words the rest
  } cases[] = {
      {"plugin:throwing|type_error", false, "command plugin:throwing|type_error failed: [json.exception.type_error"},
      {"plugin:throwing|missing", false, "command plugin:throwing|missing failed: [json.exception.out_of_range"},
      {"plugin:throwing|not_std", false, "command plugin:throwing|not_std failed: unknown error"},
      {"plugin:throwing|after_answer", true, "\"answered\""},
      {"plugin:throwing|unknown", false, "command plugin:throwing|unknown not found"},
      {"app_throws", false, "command app_throws failed: too long"},
  };
  for (const auto& c : cases) {
    Answer answer;
    auto call = request(c.name, answer);
    // A number where "type_error" reads a string, and no "nothing" key for "missing".
    call.args = {{"text", 5}};
    // route_command must catch whatever a handler throws, standard or not; nothing may escape to
    // the caller.
    EXPECT_NO_THROW(appshell::route_command(routes, std::move(call))) << c.name;
    EXPECT_EQ(answer.calls, 1) << c.name;
    EXPECT_EQ(answer.ok, c.ok) << c.name;
    EXPECT_TRUE(answer.text.starts_with(c.text)) << c.name << " -> " << answer.text;
  }
}
