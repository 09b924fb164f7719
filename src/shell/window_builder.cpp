/*
 * Collects a window spec through chained setters and hands it to the app's create_window in build.
 * Each setter overwrites its field and returns *this, except initialization_script, which appends.
 * build moves the spec out, so each builder serves one build.
 */
#include "appshell/window_builder.h"

namespace appshell {

// app_ is a reference; the App must outlive the builder.
WebviewWindowBuilder::WebviewWindowBuilder(App& app, std::string label, std::string app_path) : app_(app) {
  spec_.label = std::move(label);
  spec_.app_path = std::move(app_path);
}

WebviewWindowBuilder& WebviewWindowBuilder::title(std::string text) {
  spec_.title = std::move(text);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::inner_size(double width, double height) {
  spec_.width = width;
  spec_.height = height;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::min_inner_size(double width, double height) {
  spec_.min_width = width;
  spec_.min_height = height;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::maximized(bool on) {
  spec_.maximized = on;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::background_color(Rgba color) {
  spec_.background = color;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::initialization_script(std::string source, ScriptFrames frames) {
  // Scripts accumulate in call order, each with its own frames choice.
  spec_.init_scripts.push_back({std::move(source), frames});
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_navigation(NavigationHook hook) {
  spec_.on_navigation = std::move(hook);
  return *this;
}

// The spec is moved, so any later setter or build starts from a moved-from spec.
Result<GtkWindow*> WebviewWindowBuilder::build() { return app_.create_window(std::move(spec_)); }

}  // namespace appshell
