#pragma once
#include <memory>
#include <string>
#include <vector>

#include "appshell/command_group.h"
#include "appshell/default_handler.h"
#include "appshell/outcome.h"
#include "appshell/result.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace appshell {

class App;

struct WebviewHandle {
  std::string label;
  std::string window_label;
  WebKitWebView* view = nullptr;
};

struct PackageDetails {
  std::string name;
  std::string version;
  std::string identifier;
};

// What the built-in groups need from the running shell. Called on the main thread only.
class ShellAccess {
 public:
  virtual ~ShellAccess() = default;
  virtual std::vector<std::string> window_labels() const = 0;
  virtual GtkWindow* window(std::string_view label) const = 0;  // nullptr when there is none
  virtual std::vector<WebviewHandle> webviews() const = 0;
  virtual PackageDetails package() const = 0;
  // Opens a URI with the system's default handler (the url-opener group's opener, so tests can record it); `opened`
  // hears how it went once the launch has finished.
  virtual void open_uri(const std::string& uri, Opened opened) = 0;
};

// The shell's built-in groups, for AppBuilder::builtin_groups: path, event, window, webview, app,
// resources, image, menu, in this order, then the url-opener group's file commands ("reveal_item",
// "open_path"; the UrlOpenerGroup the program adds answers "open_url"). There is no tray group:
// tray commands end as "not found".
std::vector<std::unique_ptr<CommandGroup>> builtin_groups(App& app);

// The same groups over any shell; they keep `shell` and must not outlive it.
std::vector<std::unique_ptr<CommandGroup>> builtin_groups_over(ShellAccess& shell);

}  // namespace appshell
