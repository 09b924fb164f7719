/*
 * Turns a name suggested for a download into one plain file name and finds a free numbered variant
 * of it. clean_download_name strips folders, control characters and leading dots, then shortens
 * long names to leave room for a " (9999)" suffix. numbered_download_name inserts the number
 * before the extension. claim_free_download_name tries numbers 0, 1, 2 and so on through the
 * caller's claim callback.
 */
#include "appshell/download_name.h"

#include <algorithm>

namespace appshell {
namespace {

constexpr std::size_t kMaxNameBytes = 255;                  // NAME_MAX of the usual file systems
constexpr std::size_t kNumberRoom = sizeof(" (9999)") - 1;  // what numbered_download_name may add
constexpr std::size_t kMaxKeptExtension = 32;               // a longer "extension" is no real one

// Where the extension begins ("." included), or the end of the name when it has none.
std::size_t extension_start(std::string_view name) {
  const auto dot = name.rfind('.');
  // A dot at position 0 starts a hidden name, not an extension: ".bashrc" has none, while
  // "a.tar.gz" gives ".gz".
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

// At most `bytes` bytes of UTF-8 text, never cutting a character in two.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

std::string clean_download_name(std::string_view suggested) {
  const auto last_separator = suggested.find_last_of("/\\");
  if (last_separator != std::string_view::npos) suggested.remove_prefix(last_separator + 1);
  std::string name(suggested);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '_');
  // Strips leading dots, so ".." or "..." becomes empty and takes the default name, and "..x"
  // becomes "x".
  name.erase(0, name.find_first_not_of('.'));
  if (name.empty()) return std::string(kDefaultDownloadName);

  // With 255 bytes and 7 for " (9999)", a limit of 248; names up to 248 bytes pass unchanged.
  constexpr std::size_t limit = kMaxNameBytes - kNumberRoom;
  if (name.size() <= limit) return name;
  const std::string_view whole(name);
  std::string_view extension = whole.substr(extension_start(whole));
  // An oversized suffix is not kept apart; it is cut along with the rest of the name.
  if (extension.size() > kMaxKeptExtension) extension = {};
  const std::string_view stem = utf8_prefix(whole.substr(0, whole.size() - extension.size()), limit - extension.size());
  return std::string(stem) + std::string(extension);
}

std::string numbered_download_name(std::string_view name, unsigned number) {
  // Number 0 is the name unchanged, so the first try uses the clean name itself; number 2 turns
  // "a.txt" into "a (2).txt".
  if (number == 0) return std::string(name);
  const auto split = extension_start(name);
  return std::string(name.substr(0, split)) + " (" + std::to_string(number) + ")" + std::string(name.substr(split));
}

std::optional<std::string> claim_free_download_name(std::string_view name,
                                                    const std::function<NameClaim(const std::string&)>& claim) {
  for (unsigned number = 0; number <= kMaxDownloadNumber; ++number) {
    std::string candidate = numbered_download_name(name, number);
    switch (claim(candidate)) {
      case NameClaim::claimed: return candidate;
      case NameClaim::failed: return std::nullopt;
      case NameClaim::taken: break;
    }
  }
  return std::nullopt;
}

}  // namespace appshell
