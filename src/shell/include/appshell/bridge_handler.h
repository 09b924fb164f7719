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

// Receives the bridge's messages for one web view. Each call is judged by the address of the document
// that made it, which the bridge script took before any page script ran, never by what the window shows
// by the time the call is handled; it is routed on the main thread and answered exactly once.
void attach_bridge(WebKitUserContentManager* manager, BridgeEndpoint endpoint);

}  // namespace appshell
