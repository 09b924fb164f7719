#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "appshell/result.h"

namespace appshell {

// One listener's event for one web view: the DOM event's detail {event, id, payload} as JSON text, handed to the
// page as a value.
struct EventDelivery {
  std::string webview_label;
  std::string detail;
};

// Who listens to which event. A page learns of an event through a DOM event on its window:
//   addEventListener("appshell:event", e => e.detail)   // {event, id, payload}
// one per listener id the page registered with "listen".
class EventHub {
 public:
  static constexpr std::string_view kDomEvent = "appshell:event";

  Result<std::uint32_t> listen(std::string webview_label, std::string event);
  // False when that web view has no such listener.
  bool unlisten(std::string_view webview_label, std::string_view event, std::uint32_t id);
  // A new page in the web view: its predecessor's listeners are gone with it.
  void forget(std::string_view webview_label);

  // `targets` empty: every listening web view; otherwise only web views whose own or window label is in it.
  struct Target {
    std::string webview_label;
    std::string window_label;
  };
  std::vector<EventDelivery> route(std::string_view event, const nlohmann::json& payload,
                                   const std::vector<Target>& webviews,
                                   std::optional<std::string_view> only_label = {}) const;

  static bool valid_event_name(std::string_view event);

 private:
  struct Listener {
    std::uint32_t id;
    std::string webview_label;
    std::string event;
  };
  std::vector<Listener> listeners_;  // main thread only
  std::uint32_t next_id_ = 1;
};

}  // namespace appshell
