#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "appshell/result.h"

namespace appshell {

// The listeners of one document that an event reaches: one hand-over to that document carries all their ids.
struct EventDelivery {
  std::string webview_label;
  std::string document_token;
  std::vector<std::uint32_t> listener_ids;
};

// One emitted event on its way: the payload as JSON text, made once whatever the number of listeners.
struct RoutedEvent {
  std::string event;
  std::string payload;
  std::vector<EventDelivery> deliveries;
};

// Who listens to which event. A listener belongs to the document that registered it (its bridge's token); a page
// learns of an event through a DOM event on its window:
//   addEventListener("appshell:event", e => e.detail)   // {event, id, payload}
// one per listener id the document registered with "listen". The listeners of one document share one payload
// object.
class EventHub {
 public:
  static constexpr std::string_view kDomEvent = "appshell:event";

  Result<std::uint32_t> listen(std::string webview_label, std::string document_token, std::string event);
  // False when that document has no such listener.
  bool unlisten(std::string_view webview_label, std::string_view document_token, std::string_view event,
                std::uint32_t id);
  // A new page in the web view: its predecessor's listeners are gone with it.
  void forget(std::string_view webview_label);

  // `only_label` absent: every listening web view; otherwise only web views whose own or window label it is.
  struct Target {
    std::string webview_label;
    std::string window_label;
  };
  RoutedEvent route(std::string_view event, const nlohmann::json& payload, const std::vector<Target>& webviews,
                    std::optional<std::string_view> only_label = {}) const;

  static bool valid_event_name(std::string_view event);

 private:
  struct Listener {
    std::uint32_t id;
    std::string webview_label;
    std::string document_token;
    std::string event;
  };
  std::vector<Listener> listeners_;  // main thread only, in the order they were registered
  std::uint32_t next_id_ = 1;
};

}  // namespace appshell
