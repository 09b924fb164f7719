/*
 * Keeps event listeners in registration order and turns an emitted event into deliveries, one per
 * document. listen checks the name and hands out rising ids. unlisten removes a listener only when
 * its id, event, web view and document token all match. forget drops every listener of a web view.
 * route groups the matching listeners by web view and then by document, and writes the payload
 * text once for all of them.
 */
#include "event_hub.h"

#include <algorithm>

namespace appshell {

bool EventHub::valid_event_name(std::string_view event) {
  auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  };
  // Only ASCII letters, digits and '-', '/', ':', '_' pass, and the empty name is refused:
  // "app:ready" passes, while "a b" and "é" do not.
  return !event.empty() && std::all_of(event.begin(), event.end(), allowed);
}

Result<std::uint32_t> EventHub::listen(std::string webview_label, std::string document_token, std::string event) {
  if (!valid_event_name(event))
    return Result<std::uint32_t>::failure("invalid event name '" + event +
                                          "': only letters, digits, '-', '/', ':' and '_' are allowed");
  // Ids start at 1 and grow by one per registration, matching the 1-based range that callers read
  // for "id".
  std::uint32_t id = next_id_++;
  listeners_.push_back({id, std::move(webview_label), std::move(document_token), std::move(event)});
  return id;
}

bool EventHub::unlisten(std::string_view webview_label, std::string_view document_token, std::string_view event,
                        std::uint32_t id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.id == id && l.event == event && l.webview_label == webview_label && l.document_token == document_token;
  });
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

void EventHub::forget(std::string_view webview_label) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview_label == webview_label; });
}

RoutedEvent EventHub::route(std::string_view event, const nlohmann::json& payload,
                            const std::vector<Target>& webviews, std::optional<std::string_view> only_label) const {
  RoutedEvent routed{std::string(event), {}, {}};
  for (const Target& target : webviews) {
    // Naming a window label reaches every web view in that window, not just one.
    if (only_label && target.webview_label != *only_label && target.window_label != *only_label) continue;
    const std::size_t first_of_view = routed.deliveries.size();
    for (const Listener& listener : listeners_) {
      if (listener.webview_label != target.webview_label || listener.event != event) continue;
      // The search starts at this view's first delivery, so listeners are merged only within one
      // web view. For example, listeners 3 and 7 of the same document give one delivery with ids
      // [3, 7].
      auto delivery = std::find_if(routed.deliveries.begin() + static_cast<std::ptrdiff_t>(first_of_view),
                                   routed.deliveries.end(), [&](const EventDelivery& d) {
                                     return d.document_token == listener.document_token;
                                   });
      if (delivery == routed.deliveries.end())
        delivery = routed.deliveries.insert(delivery, {target.webview_label, listener.document_token, {}});
      delivery->listener_ids.push_back(listener.id);
    }
  }
  // Valid UTF-8 whatever the payload holds: the text travels to the page as a GVariant string.
  if (!routed.deliveries.empty())
    routed.payload = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return routed;
}

}  // namespace appshell
