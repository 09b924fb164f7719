#include "appshell/default_handler.h"

#include <gio/gio.h>

#include <memory>

namespace appshell {
namespace {

struct Launch {
  std::string url;
  Opened opened;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) return launch->opened(success());
  launch->opened(Outcome::failure("cannot open " + launch->url + ": " + (error ? error->message : "unknown error")));
}

}  // namespace

void open_with_default_handler(const std::string& url, Opened opened) {
  auto launch = std::make_unique<Launch>(Launch{url, std::move(opened)});
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, on_launched, launch.release());
}

}  // namespace appshell
