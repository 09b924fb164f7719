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

// Called once on the main thread when the event loop is ready; an error ends the process.
using SetupHook = Outcome (*)(App& app);
// Makes the shell's built-in command groups once the application exists, in registration order.
using GroupFactory = std::vector<std::unique_ptr<CommandGroup>> (*)(App& app);

class AppBuilder {
 public:
  AppBuilder();  // draws the invoke key and renders the bridge script
  // A command group of the program's choosing, routed after the built-in ones; one of the same name added
  // earlier is replaced.
  AppBuilder& command_group(std::unique_ptr<CommandGroup> group);
  AppBuilder& command_dispatcher(CommandDispatcher dispatcher);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& builtin_groups(GroupFactory factory);

  // Builds the application and runs the event loop on this thread until the last window has closed; then returns
  // the exit status. A build error comes back at once, before any window exists.
  Result<int> run(AppContext context);

 private:
  std::string invoke_key_;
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
