#pragma once
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "appshell/app_context.h"
#include "appshell/bridge.h"
#include "appshell/command.h"
#include "appshell/command_group.h"
#include "appshell/outcome.h"

namespace appshell {

class App;
struct WindowSpec;

// Called once on the main thread when the event loop is ready; an error stops the loop and comes back from
// AppBuilder::run as a failed start.
using SetupHook = Outcome (*)(App& app);
// Makes the shell's built-in command groups once the application exists, in registration order.
using GroupFactory = std::vector<std::unique_ptr<CommandGroup>> (*)(App& app);

// Why the application did not start: the one thing AppBuilder::run comes back with.
struct StartFailure {
  enum class Stage {
    Build,  // before any window existed: the invoke key, the display, the web engine or a command group
    Setup,  // the setup hook returned an error; `message` is the shell's own report of it, complete as it stands
  };
  Stage stage;
  std::string message;
};

class AppBuilder {
 public:
  AppBuilder();  // draws the invoke key and renders the bridge script; run reports a key it could not draw
  // A command group of the program's choosing, routed after the built-in ones; one of the same name added
  // earlier is replaced.
  AppBuilder& command_group(std::unique_ptr<CommandGroup> group);
  AppBuilder& command_dispatcher(CommandDispatcher dispatcher);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& builtin_groups(GroupFactory factory);

  // Builds the application, runs the event loop on this thread and ends the process when the last window has
  // closed, with exit status 0 (end_process): no exit handler or static destructor runs, since workers may still
  // be inside calls of the closed windows, and work they hand to the main thread from then on never runs. Nothing
  // of the program runs after the loop. Comes back only when the application did not start: a build failure at
  // once, before any window exists; a failed setup hook once the loop has stopped, its windows left as they are.
  [[nodiscard]] StartFailure run(AppContext context);

 private:
  Result<std::string> invoke_key_;
  std::string bridge_script_;
  std::vector<std::unique_ptr<CommandGroup>> added_groups_;
  CommandDispatcher dispatcher_ = nullptr;
  SetupHook setup_ = nullptr;
  GroupFactory builtin_groups_ = nullptr;
};

// The running application as hooks and command groups see it (main thread only).
class App {
 public:
  const AppContext& context() const { return context_; }
  const PackageInfo& package_info() const { return context_.package_info; }

  // Every command group in routing order: the built-in ones, then those added on the builder.
  const std::vector<std::unique_ptr<CommandGroup>>& command_groups() const { return groups_; }
  GtkWindow* window(std::string_view label) const;
  WebKitWebView* webview(std::string_view label) const;
  std::vector<std::string> window_labels() const;

  // Creates a window with its web view and registers it under its label.
  Result<GtkWindow*> create_window(WindowSpec spec);

  App(AppContext context, std::string invoke_key, std::string bridge_script, CommandDispatcher dispatcher);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The shell's own records of a window and of the web engine (defined where they are used).
  struct Window;
  struct Web;

 private:
  friend class AppBuilder;

  void route(CommandRequest request) const;
  static void on_window_destroy(GtkWidget* window, gpointer app);
  void window_destroyed(GtkWindow* window);

  AppContext context_;
  std::string invoke_key_;
  std::string bridge_script_;
  std::vector<std::unique_ptr<CommandGroup>> groups_;
  CommandRoutes routes_;
  std::unique_ptr<Web> web_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  GMainLoop* loop_ = nullptr;
};

}  // namespace appshell
