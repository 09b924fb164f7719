#include "setup_main_window.h"

#include "appshell/url_opener.h"
#include "appshell/window_builder.h"
#include "context/context_builder.h"
#include "desktop_script/desktop_script.h"
#include "navigation_policy.h"

appshell::Outcome setup_main_window(appshell::App& app) {
  const std::string title = app.package_info().name;
  // The app lives until the process ends, so the hook may keep a plain reference to it.
  auto policy = [&app](const appshell::Url& target) {
    return navigation_policy(target, [&app](const std::string& url) {
      // Nothing waits for the launch, and its failure changes nothing.
      if (auto* opener = appshell::url_opener_of(app)) opener->open(url, [](const appshell::Outcome&) {});
    });
  };
  auto window = appshell::WebviewWindowBuilder(app, kMainWindowLabel, "index.html")
                    .title(title)
                    .inner_size(1440, 900)
                    .min_inner_size(960, 600)
                    .maximized(true)
                    .background_color({0x1C, 0x1C, 0x1E, 0xFF})
                    .initialization_script(desktop_adaptation_script(), appshell::ScriptFrames::MainFrameOnly)
                    .on_navigation(policy)
                    .build();
  if (!window) return appshell::Outcome::failure(window.error());
  return appshell::success();
}
