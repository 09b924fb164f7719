#include "portal_request.h"

#include <curl/curl.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// libcurl's process-wide set-up, once; after a failed one libcurl must not be used, so every exchange fails with it.
CURLcode curl_set_up_once() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  return code;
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
std::vector<std::string> header_lines(const OutgoingRequest& request) {
  std::vector<std::string> lines;
  lines.reserve(request.headers.size() + 3);
  for (const HeaderField& field : request.headers)
    lines.push_back(field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
  if (request.ask_gzip) lines.emplace_back("accept-encoding: gzip");
  // curl would label a body as a form and ask the server to confirm large ones: the page decides both.
  if (request.body && !find_header(request.headers, "content-type")) lines.emplace_back("Content-Type:");
  if (!find_header(request.headers, "expect")) lines.emplace_back("Expect:");
  return lines;
}

// curl's list of the lines. One that cannot be added fails the request, which without it would not be the one asked
// for; the failure names the header, never its value (a page's credentials may be in it).
appshell::Result<HeaderList> curl_header_list(const std::vector<std::string>& lines) {
  HeaderList list;
  for (const std::string& line : lines)
    if (!append_line(list, line))
      return appshell::Result<HeaderList>::failure("cannot add the header " + line.substr(0, line.find_first_of(":;")));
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

// Sets a client's options and keeps the first that libcurl refuses (one this build lacks, no memory for a copy):
// a client without every one of them, the roots and the no-proxy rule above all, must send nothing.
class ClientOptions {
 public:
  explicit ClientOptions(CURL* handle) : handle_(handle) {}

  // Once one is refused, the rest are not tried.
  template <typename Value>
  void set(CURLoption option, Value value) {
    if (refused_code_ != CURLE_OK) return;
    const CURLcode code = curl_easy_setopt(handle_, option, value);
    if (code == CURLE_OK) return;
    refused_code_ = code;
    refused_ = option;
  }

  // "option <NAME> refused: <libcurl's reason>" for the refused option, or nothing when all were taken.
  std::optional<std::string> refusal() const {
    if (refused_code_ == CURLE_OK) return std::nullopt;
    const curl_easyoption* known = curl_easy_option_by_id(refused_);
    const std::string name = known ? known->name : std::to_string(static_cast<int>(refused_));
    return "option " + name + " refused: " + curl_easy_strerror(refused_code_);
  }

 private:
  CURL* handle_;
  CURLoption refused_{};
  CURLcode refused_code_ = CURLE_OK;
};

void set_client_defaults(ClientOptions& options, char* error_buffer) {
  options.set(CURLOPT_ERRORBUFFER, error_buffer);
  options.set(CURLOPT_NOSIGNAL, 1L);
  options.set(CURLOPT_PROTOCOLS_STR, "https,http");
  options.set(CURLOPT_FOLLOWLOCATION, 0L);
  options.set(CURLOPT_CONNECTTIMEOUT_MS, 30'000L);
  options.set(CURLOPT_FORBID_REUSE, 1L);
  options.set(CURLOPT_FRESH_CONNECT, 1L);
  // Neither the environment nor the system settings may route the portal's traffic elsewhere.
  options.set(CURLOPT_PROXY, "");
  options.set(CURLOPT_NOPROXY, "*");
  // Only the roots compiled into this executable; never the system store or a directory of it.
  curl_blob roots{const_cast<char*>(kPortalRootStore.data()), kPortalRootStore.size(), CURL_BLOB_NOCOPY};
  options.set(CURLOPT_CAINFO_BLOB, &roots);
  options.set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  options.set(CURLOPT_SSL_VERIFYPEER, 1L);
  options.set(CURLOPT_SSL_VERIFYHOST, 2L);
  options.set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
}

// What this request asks of the client, and where curl's callbacks deliver.
void set_request(ClientOptions& options, const OutgoingRequest& request, const curl_slist* lines, Transfer& transfer) {
  options.set(CURLOPT_URL, request.url.c_str());
  options.set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // HEAD answers carry no body even when their headers announce one.
  if (request.method == "HEAD") options.set(CURLOPT_NOBODY, 1L);
  if (request.body) {
    options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    options.set(CURLOPT_POSTFIELDS, request.body->data());
  }
  options.set(CURLOPT_HTTPHEADER, lines);
  if (!find_header(request.headers, "user-agent")) options.set(CURLOPT_USERAGENT, client_user_agent().c_str());

  options.set(CURLOPT_HEADERFUNCTION, on_header);
  options.set(CURLOPT_HEADERDATA, &transfer);
  options.set(CURLOPT_WRITEFUNCTION, on_body);
  options.set(CURLOPT_WRITEDATA, &transfer);
}

}  // namespace

appshell::Result<IncomingResponse> send_portal_request(const OutgoingRequest& request) {
  const auto failure = [&request](PortalFailure kind, std::string_view detail) {
    return Result::failure(failure_text(request.url, kind, detail));
  };
  if (const CURLcode code = curl_set_up_once(); code != CURLE_OK)
    return failure(PortalFailure::request, std::string("cannot start the client: ") + curl_easy_strerror(code));
  // Declared before the handle: curl may touch them until the handle is gone.
  char error_buffer[CURL_ERROR_SIZE] = {};
  Transfer transfer(request.ask_gzip);
  appshell::Result<HeaderList> lines = curl_header_list(header_lines(request));
  if (!lines) return failure(PortalFailure::request, lines.error());
  EasyHandle handle(curl_easy_init());
  if (!handle) return failure(PortalFailure::request, "cannot create a client");
  CURL* h = handle.get();
  ClientOptions options(h);
  set_client_defaults(options, error_buffer);
  set_request(options, request, lines.value().get(), transfer);
  if (std::optional<std::string> refusal = options.refusal()) return failure(PortalFailure::request, *refusal);

  const CURLcode code = curl_easy_perform(h);
  if (transfer.failure) return failure(PortalFailure::request, appshell::exception_text(transfer.failure));
  if (!transfer.body_error.empty()) return failure(PortalFailure::decode, transfer.body_error);
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.body_enough))
    return failure(failure_from_curl(code), error_buffer[0] ? error_buffer : curl_easy_strerror(code));

  long status = 0;
  if (const CURLcode read = curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status); read != CURLE_OK)
    return failure(PortalFailure::request, std::string("no status: ") + curl_easy_strerror(read));
  if (!transfer.sink) transfer.start_body(false);
  auto body = std::move(*transfer.sink).finish();
  if (!body) return failure(PortalFailure::decode, body.error());
  return IncomingResponse{static_cast<std::uint16_t>(status), std::move(transfer.headers), std::move(body).value()};
}
