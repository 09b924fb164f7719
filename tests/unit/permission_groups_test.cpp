/*
 * Exercises the built-in command groups over a fake shell that has no windows. The tests check the
 * order the groups are registered in and that each table group handles exactly the commands its
 * catalogue entry lists. They also check the answers several groups give, including their failure
 * cases. Each test builds a fresh Groups, so resource ids, event listeners and opened URIs never
 * carry over from one test to the next. The call helper wraps one command in a request from a
 * local page, records what the responder reports, and requires the group to take the command;
 * tests then parse the answer text as JSON.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <set>

#include "appshell/builtin_groups.h"
#include "appshell/permissions.h"
#include "table_command_group.h"

using nlohmann::json;

namespace {

// A shell with no windows yet: enough for the groups that need none.
class FakeShell final : public appshell::ShellAccess {
 public:
  // The shell reports no windows and no web views, so only commands that need neither can succeed.
  // The package details are the values the app, path and menu tests compare against.
  std::vector<std::string> window_labels() const override { return {}; }
  GtkWindow* window(std::string_view) const override { return nullptr; }
  std::vector<appshell::WebviewHandle> webviews() const override { return {}; }
  appshell::PackageDetails package() const override { return {"Pemblo Velmora", "1.0.0", "de.example.app"}; }
  // Records each URI and reports success before returning, so a test can read `opened` straight
  // after the command.
  void open_uri(const std::string& uri, appshell::Opened done) override {
    opened.push_back(uri);
    done(appshell::success());
  }
  std::vector<std::string> opened;
};

// settled stays false unless the responder ran; ok and text hold whatever the responder reported.
struct Answer {
  bool settled = false, ok = false;
  std::string text;
};

// Runs one command on a group and returns its (synchronous) answer.
Answer call(appshell::CommandGroup& group, std::string_view command, json args, const std::string& window = "main") {
  // Held by shared_ptr so the responder's lambda keeps the Answer alive however long the responder
  // lives. The copy returned below holds only what was recorded by the time invoke returns, so a
  // reply that came later would show settled as false.
  auto answer = std::make_shared<Answer>();
  // Both the window and webview labels come from `window`; the event test passes "other" to pose
  // as a second web view. The origin is marked as a local page.
  appshell::CommandRequest request{
      .name = appshell::builtin_command_name(group.name(), command),
      .args = std::move(args),
      .origin = {.page_uri = "appshell://localhost/", .local = true, .window_label = window, .webview_label = window},
      .responder = appshell::Responder([answer](bool ok, std::string text) {
        *answer = {true, ok, std::move(text)};
      })};
  // If the group does not take the command, the test fails, but the empty default Answer is still
  // returned.
  EXPECT_TRUE(group.invoke(command, request)) << command;
  return *answer;
}

// shell is declared before list, so it is constructed first, before builtin_groups_over receives
// it while list is being initialised.
struct Groups {
  FakeShell shell;
  std::vector<std::unique_ptr<appshell::CommandGroup>> list = appshell::builtin_groups_over(shell);
  // Linear search by name. An unregistered name, such as "tray", throws instead of handing back a
  // reference to nothing.
  appshell::CommandGroup& operator[](std::string_view name) {
    for (auto& group : list)
      if (group->name() == name) return *group;
    throw std::runtime_error("no group " + std::string(name));
  }
};

}  // namespace

// The names must match exactly and in this order; "tray" is absent even though the catalogue lists
// it.
TEST(BuiltinGroups, RegisteredInOrderWithoutTray) {
  Groups groups;
  std::vector<std::string_view> names;
  for (const auto& group : groups.list) names.push_back(group->name());
  EXPECT_EQ(names, (std::vector<std::string_view>{"path", "event", "window", "webview", "app", "resources", "image",
                                                  "menu", "url-opener"}));
}

// The comparison uses sets, so command order does not matter here. Every catalogue group except
// tray must be registered and must be a TableCommandGroup.
TEST(BuiltinGroups, EachGroupAnswersExactlyItsCatalogueCommands) {
  Groups groups;
  for (const auto& entry : appshell::builtin_command_catalogue()) {
    if (entry.name == "tray") continue;  // never registered
    // dynamic_cast gives nullptr for a group that is not table-driven; the ASSERT then stops the
    // test.
    auto* table = dynamic_cast<appshell::TableCommandGroup*>(&groups[entry.name]);
    ASSERT_NE(table, nullptr) << entry.name;
    std::set<std::string> expected, handled;
    for (const auto& command : entry.commands) expected.insert(std::string(command.name));
    for (const auto& [name, handler] : table->commands()) handled.insert(name);
    EXPECT_EQ(handled, expected) << entry.name;
  }
}

// For a command it lacks, invoke must return false and must leave the responder unsettled, so
// nothing has been answered on that request.
TEST(BuiltinGroups, UnknownCommandIsNotTaken) {
  Groups groups;
  appshell::CommandRequest request{.name = "plugin:window|nope",
                                   .args = json::object(),
                                   .origin = {},
                                   .responder = appshell::Responder([](bool, const std::string&) {})};
  EXPECT_FALSE(groups["window"].invoke("nope", request));
  EXPECT_FALSE(request.responder.settled());
}

// Each answer is JSON text: strings for the package fields, null for bundle_type, and true for
// multiple windows.
TEST(BuiltinGroups, AppCommandsReadThePackage) {
  Groups groups;
  struct Case {
    const char* command;
    json value;
  } cases[] = {{"name", "Pemblo Velmora"},       {"version", "1.0.0"},
               {"identifier", "de.example.app"}, {"shell_version", PROJECT_VERSION_TEXT},
               {"bundle_type", nullptr},         {"supports_multiple_windows", true}};
  for (const auto& c : cases) {
    Answer a = call(groups["app"], c.command, json::object());
    ASSERT_TRUE(a.settled && a.ok) << c.command << ": " << a.text;
    EXPECT_EQ(json::parse(a.text), c.value) << c.command;
  }
  // set_dock_visibility is handled, but it fails with a fixed message that names the full command.
  Answer dock = call(groups["app"], "set_dock_visibility", json::object());
  EXPECT_FALSE(dock.ok);
  EXPECT_EQ(dock.text, "command plugin:app|set_dock_visibility is not supported on this platform: there is no dock");
}

// join and resolve both normalise their result. For example, "/a", "b", "../c" gives "/a/b/../c"
// and then "/a/c". resolve restarts at the last absolute entry, so "x", "/root", "y" gives
// "/root/y". The failing cases are a string where an array is needed, a missing path, an unknown
// directory name, and an absolute path under a base directory.
TEST(BuiltinGroups, PathCommands) {
  Groups groups;
  struct Case {
    const char* command;
    json args;
    bool ok;
    json value;
  } cases[] = {
      {"join", {{"paths", {"/a", "b", "../c"}}}, true, "/a/c"},
      {"normalize", {{"path", "a//b/./c/.."}}, true, "a/b"},
      {"dirname", {{"path", "/a/b/c.txt"}}, true, "/a/b"},
      {"extname", {{"path", "/a/b/c.tar.gz"}}, true, ".gz"},
      {"basename", {{"path", "/a/b/c.txt"}, {"ext", ".txt"}}, true, "c"},
      {"is_absolute", {{"path", "a/b"}}, true, false},
      {"resolve", {{"paths", {"x", "/root", "y"}}}, true, "/root/y"},
      {"join", {{"paths", "/a"}}, false, nullptr},
      {"normalize", json::object(), false, nullptr},
      {"resolve_directory", {{"directory", "nowhere"}}, false, nullptr},
      {"resolve_directory", {{"directory", "app_data"}, {"path", "/etc"}}, false, nullptr},
  };
  for (const auto& c : cases) {
    Answer a = call(groups["path"], c.command, c.args);
    ASSERT_TRUE(a.settled) << c.command;
    EXPECT_EQ(a.ok, c.ok) << c.command << ": " << a.text;
    // Only successful answers are parsed; a failure's text is a message, not JSON.
    if (c.ok) {
      EXPECT_EQ(json::parse(a.text), c.value) << c.command;
    }
  }
  // resolve_directory builds the path from GLib's user data directory, then the package
  // identifier, then the relative path.
  Answer app_data = call(groups["path"], "resolve_directory", {{"directory", "app_data"}, {"path", "logs/x"}});
  ASSERT_TRUE(app_data.ok) << app_data.text;
  EXPECT_EQ(json::parse(app_data.text), std::string(g_get_user_data_dir()) + "/de.example.app/logs/x");
}

TEST(BuiltinGroups, EventListenersAreKeptPerWebview) {
  Groups groups;
  // listen answers with a listener id. An event name with a space and "!" is rejected.
  Answer first = call(groups["event"], "listen", {{"event", "ping"}});
  ASSERT_TRUE(first.ok) << first.text;
  json id = json::parse(first.text);
  EXPECT_FALSE(call(groups["event"], "listen", {{"event", "bad name!"}}).ok);
  // Another web view cannot drop this one's listener.
  EXPECT_FALSE(call(groups["event"], "unlisten", {{"event", "ping"}, {"id", id}}, "other").ok);
  EXPECT_TRUE(call(groups["event"], "unlisten", {{"event", "ping"}, {"id", id}}).ok);
  // The id was removed by the line above, so a second unlisten fails.
  EXPECT_FALSE(call(groups["event"], "unlisten", {{"event", "ping"}, {"id", id}}).ok);
  EXPECT_TRUE(call(groups["event"], "emit", {{"event", "ping"}, {"payload", {1, 2}}}).ok);
  // emit_to fails without a target; a plain emit needs none.
  EXPECT_FALSE(call(groups["event"], "emit_to", {{"event", "ping"}}).ok);  // no target
  // Application listeners are kept apart from page events of the same name.
  json app_id = json::parse(call(groups["app"], "register_listener", {{"event", "ping"}}).text);
  EXPECT_FALSE(call(groups["event"], "unlisten", {{"event", "ping"}, {"id", app_id}}).ok);
  EXPECT_TRUE(call(groups["app"], "remove_listener", {{"event", "ping"}, {"id", app_id}}).ok);
  EXPECT_FALSE(call(groups["app"], "remove_listener", {{"event", "ping"}, {"id", app_id}}).ok);
}

TEST(BuiltinGroups, ResourcesCloseImagesOnce) {
  Groups groups;
  // The eight bytes for a 2x1 image mean four bytes per pixel.
  Answer made = call(groups["image"], "new", {{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}});
  ASSERT_TRUE(made.ok) << made.text;
  json rid = json::parse(made.text);
  EXPECT_EQ(json::parse(call(groups["image"], "size", {{"rid", rid}}).text), (json{{"width", 2}, {"height", 1}}));
  EXPECT_EQ(json::parse(call(groups["image"], "rgba", {{"rid", rid}}).text), (json{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(call(groups["resources"], "close", {{"rid", rid}}).ok);
  // A second close fails, and the message embeds the rid exactly as JSON dumps it.
  Answer again = call(groups["resources"], "close", {{"rid", rid}});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.text, "resource id " + rid.dump() + " is invalid");
  // After close, the image group no longer finds the rid either, so both groups share one resource
  // table.
  EXPECT_FALSE(call(groups["image"], "size", {{"rid", rid}}).ok);
  // A menu item is no image.
  Answer menu = call(groups["menu"], "new", {{"text", "M"}});
  ASSERT_TRUE(menu.ok) << menu.text;
  // menu new answers with an object holding a rid. The image group checks the resource's type, not
  // just that the id exists.
  Answer wrong = call(groups["image"], "size", {{"rid", json::parse(menu.text)["rid"]}});
  EXPECT_FALSE(wrong.ok);
  EXPECT_NE(wrong.text.find("not an image"), std::string::npos) << wrong.text;
}

TEST(BuiltinGroups, MenuItemsEditAndFind) {
  Groups groups;
  auto& menu = groups["menu"];
  // The nested submenu gives the tree a second level, so get below must search past the top items
  // to find "deep".
  Answer made = call(menu, "new",
                     {{"items",
                       {{{"id", "open"}, {"text", "Open"}},
                        {{"kind", "check"}, {"id", "wrap"}, {"text", "Wrap"}},
                        {{"kind", "submenu"}, {"text", "More"}, {"items", {{{"id", "deep"}}}}}}}});
  ASSERT_TRUE(made.ok) << made.text;
  json rid = json::parse(made.text)["rid"];
  // items lists only the three top-level entries, each with its kind and its own rid.
  json items = json::parse(call(menu, "items", {{"rid", rid}}).text);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]["kind"], "check");
  json deep = json::parse(call(menu, "get", {{"rid", rid}, {"id", "deep"}}).text);
  EXPECT_EQ(deep["id"], "deep");
  // An id that is not found yields JSON null, not a failure.
  EXPECT_EQ(json::parse(call(menu, "get", {{"rid", rid}, {"id", "missing"}}).text), nullptr);

  // The rid of an item can be used directly in item commands such as set_checked and set_text.
  json wrap = items[1]["rid"];
  EXPECT_TRUE(call(menu, "set_checked", {{"rid", wrap}, {"checked", true}}).ok);
  EXPECT_EQ(json::parse(call(menu, "is_checked", {{"rid", wrap}}).text), true);
  EXPECT_TRUE(call(menu, "set_text", {{"rid", wrap}, {"text", "Umbruch"}}).ok);
  EXPECT_EQ(json::parse(call(menu, "text", {{"rid", wrap}}).text), "Umbruch");
  EXPECT_TRUE(call(menu, "set_accelerator", {{"rid", wrap}, {"accelerator", "<Control>w"}}).ok);
  // An accelerator string that does not parse is rejected.
  EXPECT_FALSE(call(menu, "set_accelerator", {{"rid", wrap}, {"accelerator", "<Nonsense"}}).ok);

  // The item inserted at position 0 is the one remove_at 0 returns. A position past the end, such
  // as 9, gives null rather than a failure.
  EXPECT_TRUE(call(menu, "insert", {{"rid", rid}, {"items", {{{"id", "first"}}}}, {"position", 0}}).ok);
  EXPECT_EQ(json::parse(call(menu, "remove_at", {{"rid", rid}, {"position", 0}}).text)["id"], "first");
  EXPECT_EQ(json::parse(call(menu, "remove_at", {{"rid", rid}, {"position", 9}}).text), nullptr);
  EXPECT_TRUE(call(menu, "remove", {{"rid", rid}, {"item", wrap}}).ok);
  // The item is already gone, so a second remove fails.
  EXPECT_FALSE(call(menu, "remove", {{"rid", rid}, {"item", wrap}}).ok);
  // A menu may not end up inside itself.
  EXPECT_FALSE(call(menu, "append", {{"rid", rid}, {"items", {rid}}}).ok);
  // wrap is a check item, so it can hold no children.
  EXPECT_FALSE(call(menu, "append", {{"rid", wrap}, {"items", {{{"id", "x"}}}}}).ok);  // a leaf holds nothing

  // create_default builds a fresh menu with two top entries, the first titled with the package
  // name.
  Answer standard = call(menu, "create_default", json::object());
  ASSERT_TRUE(standard.ok);
  json top = json::parse(call(menu, "items", {{"rid", json::parse(standard.text)["rid"]}}).text);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0]["text"], "Pemblo Velmora");
}

TEST(BuiltinGroups, UrlServiceFileCommands) {
  Groups groups;
  auto run = [&](std::string_view command, json args) { return call(groups["url-opener"], command, std::move(args)); };
  g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_TRUE(run(appshell::kRevealItemCommand, {{"path", "/etc/hostname"}}).ok);
  EXPECT_TRUE(run(appshell::kOpenPathCommand, {{"path", "/etc"}}).ok);
  EXPECT_EQ(groups.shell.opened, (std::vector<std::string>{"file:///etc", "file:///etc"}));
  // A relative path and a path that does not exist are both rejected.
  EXPECT_FALSE(run(appshell::kRevealItemCommand, {{"path", "etc/hostname"}}).ok);
  EXPECT_FALSE(run(appshell::kOpenPathCommand, {{"path", "/no/such/file"}}).ok);
  // Opening URLs is the UrlOpenerGroup's own command, not this group's.
  appshell::CommandRequest other{
      .name = "x", .args = json::object(), .origin = {}, .responder = appshell::Responder([](bool, const std::string&) {})};
  // open_url is not in this group's table, so invoke refuses it whatever the request holds.
  EXPECT_FALSE(groups["url-opener"].invoke(appshell::kOpenUrlCommand, other));
}
