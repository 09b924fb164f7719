/*
 * Ties page-held resources and events to page loads. page_of makes sure the origin's web view is
 * watched and then returns its current page. Each committed load in a watched view clears the
 * events and resources held under that label.
 */
#include <webkit/webkit.h>

#include "groups.h"

namespace appshell {

// Once per web view: when another page commits, what the pages before it held goes with them.
void GroupServices::watch_page(const std::string& webview_label) {
  static constexpr const char* kWatched = "appshell-page-watched";
  for (const WebviewHandle& view : shell.webviews()) {
    // The data flag keeps repeat calls from connecting a second handler to the same view.
    if (view.label != webview_label || !view.view || g_object_get_data(G_OBJECT(view.view), kWatched)) continue;
    g_object_set_data(G_OBJECT(view.view), kWatched, GINT_TO_POINTER(1));
    struct Watch {
      std::weak_ptr<GroupServices> services;
      std::string label;
    };
    g_signal_connect_data(
        view.view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
          auto* watch = static_cast<Watch*>(data);
          if (event != WEBKIT_LOAD_COMMITTED) return;
          // The handler holds the services weakly; once they are gone it does nothing.
          auto services = watch->services.lock();
          if (!services) return;
          services->events.forget(watch->label);
          services->resources.page_replaced(watch->label);
        }),
        new Watch{weak_from_this(), webview_label}, [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); },
        GConnectFlags(0));
  }
}

ResourceTable::Owner GroupServices::page_of(const CommandOrigin& origin) {
  watch_page(origin.webview_label);
  return resources.current_page(origin.webview_label);
}

}  // namespace appshell
