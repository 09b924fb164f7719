#include "relay_curl_refusals.h"

#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <optional>
#include <string_view>

namespace {

struct Refusals {
  std::mutex mutex;
  std::vector<CURLoption> set;
  std::optional<CURLoption> option;
  CURLcode code = CURLE_OK;
  std::optional<std::string> line_prefix;
};

Refusals& refusals() {
  static Refusals state;
  return state;
}

// libcurl's own function of that name, behind the stand-in.
template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Notes the option; the code to fail it with, or CURLE_OK to pass it on.
CURLcode note(CURLoption option) {
  Refusals& state = refusals();
  std::lock_guard lock(state.mutex);
  state.set.push_back(option);
  return state.option == option ? state.code : CURLE_OK;
}

template <typename Value>
CURLcode pass_on(CURL* handle, CURLoption option, Value value) {
  using SetOption = CURLcode (*)(CURL*, CURLoption, ...);
  static const auto libcurl_set_option = next<SetOption>("curl_easy_setopt");
  if (const CURLcode refused = note(option); refused != CURLE_OK) return refused;
  return libcurl_set_option(handle, option, value);
}

}  // namespace

extern "C" {

// libcurl reads the one argument by the option's type, which the option's number tells in steps of 10000.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  va_list args;
  // The stand-in keeps libcurl's signature, so the list starts after an enum; this ABI finds it all the same.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"
  va_start(args, option);
#pragma GCC diagnostic pop
  CURLcode code = CURLE_OK;
  // Each class of option is read as its own type, though curl_off_t is long on this platform.
  if (option < CURLOPTTYPE_OBJECTPOINT)
    code = pass_on(handle, option, va_arg(args, long));  // NOLINT(bugprone-branch-clone)
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    code = pass_on(handle, option, va_arg(args, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    code = pass_on(handle, option, va_arg(args, void (*)()));
  else if (option < CURLOPTTYPE_BLOB)
    code = pass_on(handle, option, va_arg(args, curl_off_t));
  else
    code = pass_on(handle, option, va_arg(args, curl_blob*));
  va_end(args);
  return code;
}

curl_slist* curl_slist_append(curl_slist* list, const char* data) {
  using Append = curl_slist* (*)(curl_slist*, const char*);
  static const auto libcurl_append = next<Append>("curl_slist_append");
  {
    Refusals& state = refusals();
    std::lock_guard lock(state.mutex);
    if (state.line_prefix && std::string_view(data).starts_with(*state.line_prefix)) return nullptr;
  }
  return libcurl_append(list, data);
}

}  // extern "C"

namespace curl_refusals {

std::vector<CURLoption> options_set() {
  std::lock_guard lock(refusals().mutex);
  return refusals().set;
}

void forget_options() {
  std::lock_guard lock(refusals().mutex);
  refusals().set.clear();
}

RefuseOption::RefuseOption(CURLoption option, CURLcode code) {
  std::lock_guard lock(refusals().mutex);
  refusals().option = option;
  refusals().code = code;
}

RefuseOption::~RefuseOption() {
  std::lock_guard lock(refusals().mutex);
  refusals().option.reset();
}

RefuseHeaderLine::RefuseHeaderLine(std::string prefix) {
  std::lock_guard lock(refusals().mutex);
  refusals().line_prefix = std::move(prefix);
}

RefuseHeaderLine::~RefuseHeaderLine() {
  std::lock_guard lock(refusals().mutex);
  refusals().line_prefix.reset();
}

}  // namespace curl_refusals
