// The arguments a page sends with bw_fetch, read and checked: what reaches the exchange is exactly what the page
// asked for, and only for the portal; anything else is refused with a text naming the first bad key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "relay/bw_fetch.h"

namespace {

using nlohmann::json;

constexpr std::string_view kPortal = "https://portal.example/";

bool has(const json& args, const char* key) { return args.is_object() && args.contains(key); }

// The first key that does not hold what bw_fetch reads there, or nullptr.
const char* first_bad_key(const json& args) {
  if (!has(args, "url") || !args["url"].is_string()) return "url";
  if (!has(args, "method") || !args["method"].is_string()) return "method";
  if (has(args, "body") && !args["body"].is_null() && !args["body"].is_string()) return "body";
  if (has(args, "headers") && !args["headers"].is_null()) {
    if (!args["headers"].is_object()) return "headers";
    for (const auto& [name, value] : args["headers"].items())
      if (!value.is_string()) return "headers";
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const json args = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (args.is_discarded()) return 0;
  const auto request = read_portal_request(args, kPortal);

  if (const char* bad = first_bad_key(args)) {
    FUZZ_CHECK(!request);
    FUZZ_CHECK(request.error().starts_with("command bw_fetch: argument '" + std::string(bad) + "': "));
    return 0;
  }
  const std::string& url = args["url"].get_ref<const std::string&>();
  if (!url.starts_with(kPortal)) {
    FUZZ_CHECK(!request && request.error() == "nicht erlaubt");
    return 0;
  }
  FUZZ_CHECK(request);
  const PortalRequest& taken = request.value();
  FUZZ_CHECK(taken.url == url && taken.method == args["method"]);
  FUZZ_CHECK(has(args, "body") && args["body"].is_string() ? taken.body == args["body"].get<std::string>()
                                                           : !taken.body);
  const json no_headers = json::object();
  const json& headers = has(args, "headers") && args["headers"].is_object() ? args["headers"] : no_headers;
  FUZZ_CHECK(taken.headers.size() == headers.size());
  for (const auto& [name, value] : headers.items()) {
    const auto header = taken.headers.find(name);
    FUZZ_CHECK(header != taken.headers.end() && header->second == value);
  }
  return 0;
}
