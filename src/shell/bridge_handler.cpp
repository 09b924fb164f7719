/*
 * Receives string messages that page scripts post to the bridge handler and turns each into a
 * routed command whose answer settles the page's promise. on_message parses the text with the
 * endpoint's invoke key, builds the command's origin from the endpoint's window and webview
 * labels, and hands a CommandRequest to the endpoint's route callback. The Responder inside that
 * request shares one PendingReply. Whichever thread answers, the reply goes out on the main
 * thread. A request dropped without an answer still rejects.
 */
#include "appshell/bridge_handler.h"

#include <memory>

#include "appshell/bridge.h"
#include "appshell/main_thread.h"

namespace appshell {
namespace {

// One pending page promise. Replies go out on the main thread, in the message's own JavaScript
// context; if every responder copy is dropped without an answer, the promise is rejected here.
class PendingReply {
 public:
  // Takes its own references to the reply and the context; the task queued by the destructor
  // releases both.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

  // May run on whatever thread drops the last responder copy, so the members are copied into a
  // task and every WebKit call happens on the main thread.
  ~PendingReply() {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    const bool answered = answered_;
    run_on_main([reply, context, answered] {
      if (!answered) webkit_script_message_reply_return_error_message(reply, "bridge: the command ended without an answer");
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  // Main thread only.
  void answer(bool ok, std::string text) {
    // Set before the reply is used, so the destructor does not send a second, error reply.
    answered_ = true;
    if (!ok) {
      webkit_script_message_reply_return_error_message(reply_, text.c_str());
      return;
    }
    // Replies can be tens of megabytes: the bytes are handed over, not copied.
    auto* owned = new std::string(std::move(text));
    // The GBytes borrows the string's buffer and deletes the string when its last reference goes,
    // so the text is never duplicated.
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
    JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

Responder responder_for(WebKitScriptMessageReply* reply, JSCContext* context) {
  // Every copy of the returned Responder shares this one PendingReply. It is destroyed, and an
  // unanswered promise rejected, only once the last copy and any queued answer task are gone.
  auto pending = std::make_shared<PendingReply>(reply, context);
  return Responder([pending](bool ok, std::string text) {
    run_on_main([pending, ok, text = std::move(text)]() mutable { pending->answer(ok, std::move(text)); });
  });
}

// Returns TRUE on every path, since each message, even a malformed one, is answered through its
// responder.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  const auto* endpoint = static_cast<const BridgeEndpoint*>(data);
  Responder responder = responder_for(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    responder.reject("bridge: the message is not a string");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  auto message = parse_bridge_message(text, endpoint->invoke_key);
  g_free(text);
  if (!message) {
    responder.reject(message.error());
    return TRUE;
  }
  // The responder travels inside the request, so whatever handler the route picks answers the page
  // through it.
  CommandOrigin origin = origin_of(message.value(), endpoint->window_label, endpoint->webview_label);
  endpoint->route(
      CommandRequest{std::move(message.value().name), std::move(message.value().args), std::move(origin), responder});
  return TRUE;
}

}  // namespace

void attach_bridge(WebKitUserContentManager* manager, BridgeEndpoint endpoint) {
  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
  // The endpoint lives on the heap for as long as the signal connection; the destroy notify given
  // below deletes it.
  auto* attached = new BridgeEndpoint(std::move(endpoint));
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), attached,
                        [](gpointer data, GClosure*) { delete static_cast<BridgeEndpoint*>(data); }, GConnectFlags{});
}

}  // namespace appshell
