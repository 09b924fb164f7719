#include "portal_request.h"

#include <curl/curl.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

#include "appshell/async.h"
#include "portal_body.h"
#include "portal_config.h"
#include "portal_error.h"

namespace {

using Result = appshell::Result<IncomingResponse>;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

void init_curl_once() {
  static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)done;
}

const std::string& client_user_agent() {
  static const std::string agent = std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  return agent;
}

bool append_line(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// The lines curl sends besides its own; an empty name-value pair ("Name;") keeps an empty header, and an empty
// "Name:" removes a header curl would add by itself.
HeaderList header_lines(const OutgoingRequest& request) {
  HeaderList list;
  for (const HeaderField& field : request.headers)
    append_line(list, field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
  if (request.ask_gzip) append_line(list, "accept-encoding: gzip");
  // curl would label a body as a form and ask the server to confirm large ones: the page decides both.
  if (request.body && !find_header(request.headers, "content-type")) append_line(list, "Content-Type:");
  if (!find_header(request.headers, "expect")) append_line(list, "Expect:");
  return list;
}

// Everything one transfer collects, reached from curl's callbacks.
struct Transfer {
  explicit Transfer(bool ask_gzip) : ask_gzip(ask_gzip) {}

  bool ask_gzip;
  HeaderFields headers;
  bool headers_done = false;
  std::unique_ptr<BodySink> sink;
  bool body_enough = false;
  std::string body_error;
  std::exception_ptr failure;  // what a callback threw; it stopped the transfer

  // Called when the first body bytes arrive, or after the transfer when none did (HEAD, 204, 304).
  void start_body(bool bytes_follow) {
    const HeaderField* encoding = find_header(headers, "content-encoding");
    const std::string_view coding = encoding ? trim_blanks(encoding->value) : std::string_view();
    if (ask_gzip && (ascii_iequals(coding, "gzip") || ascii_iequals(coding, "x-gzip"))) {
      remove_headers(headers, "content-encoding");
      remove_headers(headers, "content-length");
      sink = std::make_unique<BodySink>(BodySink::Encoding::gzip);
      return;
    }
    const HeaderField* length = find_header(headers, "content-length");
    std::size_t expected = 0;
    if (length && bytes_follow) expected = std::strtoull(std::string(trim_blanks(length->value)).c_str(), nullptr, 10);
    sink = std::make_unique<BodySink>(BodySink::Encoding::identity, expected);
  }
};

// curl calls back from C frames, which nothing may unwind through (out of memory in the body's room, say): what a
// step throws is kept for after the transfer, which it stops.
template <typename Step>
std::size_t guarded(Transfer& transfer, Step step) noexcept {
  try {
    return step();
  } catch (...) {
    transfer.failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

std::size_t take_header_line(Transfer& transfer, std::string_view line) {
  if (line.starts_with("HTTP/")) {  // a new status line: an interim 1xx answer came before
    transfer.headers.clear();
    transfer.headers_done = false;
  } else if (trim_blanks(line).empty()) {
    transfer.headers_done = true;
  } else if (!transfer.headers_done) {  // later lines are trailers, not headers
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (value.ends_with('\n') || value.ends_with('\r')) value.remove_suffix(1);
      transfer.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
  }
  return line.size();
}

std::size_t take_body_bytes(Transfer& transfer, std::string_view bytes) {
  if (!transfer.sink) transfer.start_body(true);
  switch (transfer.sink->accept(bytes)) {
    case BodySink::Accepted::more: return bytes.size();
    case BodySink::Accepted::enough:
      transfer.body_enough = true;
      return 0;  // stops the transfer; what lies beyond the limit is not read
    case BodySink::Accepted::broken: transfer.body_error = transfer.sink->error(); return 0;
  }
  return 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  return guarded(transfer, [&] { return take_header_line(transfer, std::string_view(data, size * count)); });
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  return guarded(transfer, [&] { return take_body_bytes(transfer, std::string_view(data, size * count)); });
}

void set_client_defaults(CURL* handle, char* error_buffer) {
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 30'000L);
  curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
  // Neither the environment nor the system settings may route the portal's traffic elsewhere.
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  // Only the roots compiled into this executable; never the system store or a directory of it.
  curl_blob roots{const_cast<char*>(kPortalRootStore.data()), kPortalRootStore.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &roots);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
}

}  // namespace

appshell::Result<IncomingResponse> send_portal_request(const OutgoingRequest& request) {
  init_curl_once();
  // Declared before the handle: curl may touch them until the handle is gone.
  char error_buffer[CURL_ERROR_SIZE] = {};
  Transfer transfer(request.ask_gzip);
  HeaderList lines = header_lines(request);
  EasyHandle handle(curl_easy_init());
  if (!handle) return Result::failure(failure_text(request.url, PortalFailure::request, "cannot create a client"));
  CURL* h = handle.get();
  set_client_defaults(h, error_buffer);

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // HEAD answers carry no body even when their headers announce one.
  if (request.method == "HEAD") curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, lines.get());
  if (!find_header(request.headers, "user-agent")) curl_easy_setopt(h, CURLOPT_USERAGENT, client_user_agent().c_str());

  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(h);
  if (transfer.failure)
    return Result::failure(
        failure_text(request.url, PortalFailure::request, appshell::exception_text(transfer.failure)));
  if (!transfer.body_error.empty())
    return Result::failure(failure_text(request.url, PortalFailure::decode, transfer.body_error));
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.body_enough)) {
    const std::string_view detail = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
    return Result::failure(failure_text(request.url, failure_from_curl(code), detail));
  }

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (!transfer.sink) transfer.start_body(false);
  auto body = std::move(*transfer.sink).finish();
  if (!body) return Result::failure(failure_text(request.url, PortalFailure::decode, body.error()));
  return IncomingResponse{static_cast<std::uint16_t>(status), std::move(transfer.headers), std::move(body).value()};
}
