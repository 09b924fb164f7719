#pragma once
#include <memory>
#include <string>
#include <vector>

#include "appshell/command_group.h"
#include "appshell/result.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebView WebKitWebView;

namespace appshell {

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
  virtual std::vector<std::string> window_labels() const = 0;  // in creation order
  virtual GtkWindow* window(std::string_view label) const = 0;  // nullptr when there is none
  virtual std::vector<WebviewHandle> webviews() const = 0;      // in creation order
  virtual GtkApplication* application() const = 0;             // nullptr before the app runs
  virtual PackageDetails package() const = 0;
  // Opens a URI with the system's default handler (the URL-opening service's opener, so tests can record it).
  virtual Result<bool> open_uri(const std::string& uri) = 0;
};

// The shell registers these, in this order: path, event, window, webview, app, resources, image, menu.
// There is no tray group: tray commands end as "not found". The groups keep `shell` and must not outlive it.
std::vector<std::unique_ptr<CommandGroup>> builtin_groups(ShellAccess& shell);

// The URL-opening service's file commands: "reveal_item" and "open_path" (args: path). The service itself
// answers "open_url"; it hands these two here. False when `command` is neither.
bool invoke_url_service_file_command(ShellAccess& shell, std::string_view command, CommandRequest& request);

}  // namespace appshell
