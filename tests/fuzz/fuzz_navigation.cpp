// A navigation target (of the page or of a frame) as the web view reports it, parsed and decided. An external web
// address never loads in the window: it goes to the default browser, once, exactly as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "main_window/navigation_policy.h"

namespace {

bool has_upper_case(std::string_view text) {
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto url = appshell::parse_url(text);
  if (!url) return 0;
  FUZZ_CHECK(url->text == text);
  FUZZ_CHECK(!url->scheme.empty() && !has_upper_case(url->scheme));
  FUZZ_CHECK(!url->host || (!url->host->empty() && !has_upper_case(*url->host)));

  std::vector<std::string> opened;
  const bool allowed = navigation_policy(*url, [&opened](const std::string& address) { opened.push_back(address); });
  const bool web = url->scheme == "http" || url->scheme == "https";
  if (web && url->host && !appshell::is_localhost_name(*url->host)) FUZZ_CHECK(!allowed);
  FUZZ_CHECK(allowed ? opened.empty() : opened == std::vector<std::string>{url->text});
  FUZZ_CHECK(allowed || web);
  return 0;
}
