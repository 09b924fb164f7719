#include "appshell/file_scheme.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "appshell/async.h"
#include "appshell/file_request.h"
#include "appshell/main_thread.h"

namespace appshell {
namespace {

void finish(WebKitURISchemeRequest* request, FileAnswer answer) {
  auto* body = new std::string(std::move(answer.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// Serving is quick work of its own: it never waits behind page commands that are blocked on the network.
TaskPool& file_pool() {
  static TaskPool& pool = *new TaskPool(4);  // never destroyed (see TaskPool)
  return pool;
}

// Main thread.
void finish_with_error(WebKitURISchemeRequest* request, const std::string& reason) {
  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, reason.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* table = static_cast<const FileTable*>(data);
  // Held until the main thread has finished the request, with its answer or with why there is none; the reference
  // crosses the worker as a plain pointer so that it is dropped on the main thread alone.
  g_object_ref(request);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  file_pool().spawn(
      [table, request, uri = std::move(uri)] {
        auto answer = std::make_shared<FileAnswer>(answer_file_request(*table, uri));
        run_on_main([request, answer] {
          g_autoptr(WebKitURISchemeRequest) held = request;
          finish(held, std::move(*answer));
        });
      },
      [request](std::string_view reason) {
        run_on_main([request, reason = std::string(reason)] {
          g_autoptr(WebKitURISchemeRequest) held = request;
          finish_with_error(held, reason);
        });
      });
}

}  // namespace

void register_file_scheme(WebKitWebContext* context, const FileTable& table) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_request, const_cast<FileTable*>(&table), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace appshell
