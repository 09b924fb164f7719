#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appshell/application.h"
#include "appshell/url.h"

namespace appshell {

struct Rgba {
  std::uint8_t red, green, blue, alpha;
};

enum class ScriptFrames { MainFrameOnly, AllFrames };

struct InitScript {
  std::string source;
  ScriptFrames frames = ScriptFrames::MainFrameOnly;
};

// Called on the main thread before every navigation of the web view, the first one included, and
// for every new-window request; false cancels it.
using NavigationHook = std::function<bool(const Url& target)>;

// What a window with its web view is made of. Everything not set keeps the shell's default.
struct WindowSpec {
  std::string label;
  std::string app_path;  // opened relative to the root of the application-local origin
  std::string title;
  double width = 800, height = 600;      // logical pixels
  double min_width = 0, min_height = 0;  // 0: no minimum
  bool maximized = false;
  Rgba background{255, 255, 255, 255};
  std::vector<InitScript> init_scripts;  // run before the page's own scripts, after the shell's
  NavigationHook on_navigation;
};

// Fills a WindowSpec setter by setter, then builds it.
class WebviewWindowBuilder {
 public:
  WebviewWindowBuilder(App& app, std::string label, std::string app_path);
  WebviewWindowBuilder& title(std::string text);
  WebviewWindowBuilder& inner_size(double width, double height);
  WebviewWindowBuilder& min_inner_size(double width, double height);
  WebviewWindowBuilder& maximized(bool on);
  WebviewWindowBuilder& background_color(Rgba color);  // window and web view together
  WebviewWindowBuilder& initialization_script(std::string source, ScriptFrames frames);
  WebviewWindowBuilder& on_navigation(NavigationHook hook);
  Result<GtkWindow*> build();

 private:
  App& app_;
  WindowSpec spec_;
};

}  // namespace appshell
