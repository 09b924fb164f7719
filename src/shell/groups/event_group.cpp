#include <webkit/webkit.h>

#include "appshell/args.h"
#include "appshell/bridge.h"
#include "group_args.h"
#include "groups.h"

namespace appshell {
namespace {

using nlohmann::json;

std::vector<EventHub::Target> event_targets(ShellAccess& shell) {
  std::vector<EventHub::Target> targets;
  for (const WebviewHandle& view : shell.webviews()) targets.push_back({view.label, view.window_label});
  return targets;
}

// The payload text as a GVariant string without a copy: it may be a hundred megabytes. The text is JSON written
// with invalid UTF-8 replaced, so it is valid UTF-8 with no NUL inside, as the string type asks.
GVariant* payload_variant(std::string payload) {
  auto* text = new std::string(std::move(payload));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(text->c_str(), text->size() + 1,
                                                       [](gpointer data) { delete static_cast<std::string*>(data); },
                                                       text);
  return g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE));
}

void listen(GroupServices& services, CommandRequest& request) { listen_under(services, request, ""); }
void unlisten(GroupServices& services, CommandRequest& request) { unlisten_under(services, request, ""); }

// emit: every listening web view; emit_to: only web views named by "target" (a web-view or window label).
void emit_event(GroupServices& services, CommandRequest& request, bool to_target) {
  auto event = arg_string(request.args, "event", request.name);
  if (!event) return request.responder.reject(event.error());
  const std::string& name = *event.value();
  if (!EventHub::valid_event_name(name)) return request.responder.reject("invalid event name '" + name + "'");
  std::optional<std::string_view> target;
  if (to_target) {
    auto label = arg_string(request.args, "target", request.name);
    if (!label) return request.responder.reject(label.error());
    target = *label.value();
  }
  static const json kNoPayload;
  const auto payload = request.args.find("payload");
  deliver_events(services.shell, services.events.route(name, payload == request.args.end() ? kNoPayload : *payload,
                                                       event_targets(services.shell), target));
  answer(request, json());
}

void emit(GroupServices& services, CommandRequest& request) { emit_event(services, request, false); }
void emit_to(GroupServices& services, CommandRequest& request) { emit_event(services, request, true); }

}  // namespace

void listen_under(GroupServices& services, CommandRequest& request, std::string_view prefix) {
  auto event = arg_string(request.args, "event", request.name);
  if (!event) return request.responder.reject(event.error());
  auto id = services.events.listen(request.origin.webview_label, request.origin.document_token,
                                   std::string(prefix) + *event.value());
  if (!id) return request.responder.reject(id.error());
  services.watch_page(request.origin.webview_label);
  answer(request, json(id.value()));
}

void unlisten_under(GroupServices& services, CommandRequest& request, std::string_view prefix) {
  auto event = arg_string(request.args, "event", request.name);
  if (!event) return request.responder.reject(event.error());
  auto id = arg_integer(request.args, "id", request.name, 1, UINT32_MAX);
  if (!id) return request.responder.reject(id.error());
  if (!services.events.unlisten(request.origin.webview_label, request.origin.document_token,
                                std::string(prefix) + *event.value(), static_cast<std::uint32_t>(id.value())))
    return request.responder.reject("no listener " + std::to_string(id.value()) + " for event '" + *event.value() +
                                    "' in this page");
  answer(request, json());
}

// Each document gets the event once, as arguments of the bridge's delivery function: no text of the payload is
// ever part of a script, and the payload's one GVariant is shared by every document it goes to. The function acts
// only in the document whose token the delivery carries, whatever the web view shows by the time it runs.
void deliver_events(ShellAccess& shell, RoutedEvent routed) {
  static const std::string kDeliver =
      "window." + std::string(kEventDeliveryFunction) + "(token, type, event, ids, payload);";
  if (routed.deliveries.empty()) return;
  g_autoptr(GVariant) payload = payload_variant(std::move(routed.payload));
  const std::string type(EventHub::kDomEvent);
  for (const WebviewHandle& view : shell.webviews())
    for (const EventDelivery& delivery : routed.deliveries) {
      if (delivery.webview_label != view.label || !view.view) continue;
      const std::string ids = json(delivery.listener_ids).dump();
      GVariantBuilder arguments;
      g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&arguments, "{sv}", "token", g_variant_new_string(delivery.document_token.c_str()));
      g_variant_builder_add(&arguments, "{sv}", "type", g_variant_new_string(type.c_str()));
      g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(routed.event.c_str()));
      g_variant_builder_add(&arguments, "{sv}", "ids", g_variant_new_string(ids.c_str()));
      g_variant_builder_add(&arguments, "{sv}", "payload", payload);
      g_autoptr(GVariant) values = g_variant_ref_sink(g_variant_builder_end(&arguments));
      webkit_web_view_call_async_javascript_function(view.view, kDeliver.c_str(), -1, values, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr);
    }
}

std::unique_ptr<TableCommandGroup> make_event_group(const std::shared_ptr<GroupServices>& services) {
  return std::make_unique<TableCommandGroup>("event", CommandTable{
                                                          {"listen", with(services, listen)},
                                                          {"unlisten", with(services, unlisten)},
                                                          {"emit", with(services, emit)},
                                                          {"emit_to", with(services, emit_to)},
                                                      });
}

}  // namespace appshell
