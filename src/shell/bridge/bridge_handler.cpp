#include "appshell/bridge_handler.h"

#include <memory>
#include <string>

#include "appshell/async.h"
#include "appshell/bridge.h"
#include "appshell/gobject_ptr.h"
#include "appshell/main_thread.h"
#include "appshell/message_text.h"

namespace appshell {
namespace {

// Parsing takes about 10 ms per MB: a message up to this size is parsed at once on the main thread, in
// the order the calls came; a larger one is parsed on a worker, and calls sent after it may overtake it.
constexpr std::size_t kParseAtOnceBytes = 256 * 1024;

using ReplyPtr = RefPtr<WebKitScriptMessageReply, webkit_script_message_reply_ref, webkit_script_message_reply_unref>;

// One pending page promise. Replies go out on the main thread, in the message's own JavaScript
// context; if every responder copy is dropped without an answer, the promise is rejected here.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(ReplyPtr::share(reply)), context_(GObjectPtr<JSCContext>::share(context)) {}

  ~PendingReply() {
    // The references go with the work to the main thread and are dropped there, where the engine's objects live.
    run_on_main([reply = std::move(reply_), context = std::move(context_), answered = answered_] {
      if (!answered)
        webkit_script_message_reply_return_error_message(reply.get(), "bridge: the command ended without an answer");
    });
  }

  // Main thread only.
  void answer(bool ok, std::string text) {
    answered_ = true;
    if (!ok) {
      webkit_script_message_reply_return_error_message(reply_.get(), text.c_str());
      return;
    }
    // Replies can be tens of megabytes: the bytes are handed over, not copied.
    auto* owned = new std::string(std::move(text));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
    g_autoptr(JSCValue) value = jsc_value_new_string_from_bytes(context_.get(), bytes);
    webkit_script_message_reply_return_value(reply_.get(), value);
  }

 private:
  ReplyPtr reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

using Endpoint = std::shared_ptr<const BridgeEndpoint>;

Responder responder_for(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto pending = std::make_shared<PendingReply>(reply, context);
  return Responder([pending](bool ok, std::string text) {
    run_on_main([pending, ok, text = std::move(text)]() mutable { pending->answer(ok, std::move(text)); });
  });
}

// Main thread: a message that could not be read is refused; a read one becomes a request from this endpoint's web view.
void route_message(const Endpoint& endpoint, Result<BridgeMessage> message, const Responder& responder) {
  if (!message) return responder.reject(message.error());
  CommandOrigin origin = origin_of(message.value(), endpoint->window_label, endpoint->webview_label);
  endpoint->route(
      CommandRequest{std::move(message.value().name), std::move(message.value().args), std::move(origin), responder});
}

void parse_and_route(const Endpoint& endpoint, std::string text, const Responder& responder) {
  if (text.size() <= kParseAtOnceBytes)
    return route_message(endpoint, parse_bridge_message(text, endpoint->invoke_key), responder);
  // Huge messages are rare: two parsers at once keep the window's own work going without a thread each.
  static TaskPool& parsers = *new TaskPool(2);  // never destroyed (see TaskPool)
  parsers.spawn(
      [endpoint, text = std::move(text), responder] {
        auto message = std::make_shared<Result<BridgeMessage>>(parse_bridge_message(text, endpoint->invoke_key));
        run_on_main([endpoint, message, responder] { route_message(endpoint, std::move(*message), responder); });
      },
      [responder](std::string_view reason) { responder.reject(command_failed_text({}, reason)); });
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  const Endpoint endpoint = *static_cast<const Endpoint*>(data);
  const Responder responder = responder_for(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    responder.reject("bridge: the message is not a string");
    return TRUE;
  }
  read_message_text(value, [endpoint, responder](Result<std::string> text) {
    if (!text) return responder.reject(text.error());
    parse_and_route(endpoint, std::move(text).value(), responder);
  });
  return TRUE;
}

}  // namespace

void attach_bridge(WebKitUserContentManager* manager, BridgeEndpoint endpoint) {
  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
  // Shared with the reads and parses still under way when the web view goes.
  auto* attached = new Endpoint(std::make_shared<const BridgeEndpoint>(std::move(endpoint)));
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_message), attached,
      [](gpointer data, GClosure*) { delete static_cast<Endpoint*>(data); }, GConnectFlags{});
}

}  // namespace appshell
