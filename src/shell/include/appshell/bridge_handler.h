#pragma once
#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "appshell/command.h"

namespace appshell {

struct BridgeEndpoint {
  std::string invoke_key;
  std::string window_label;
  std::string webview_label;
  std::function<void(CommandRequest)> route;  // main thread
};

// Receives the bridge's messages for one web view. Each call is judged by the URI the web view
// reports, never by what the page says, and is answered exactly once, on the main thread.
void attach_bridge(WebKitUserContentManager* manager, WebKitWebView* webview, BridgeEndpoint endpoint);

}  // namespace appshell
