#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace appshell {

// What a page suggests is only a wish: the saved name is the last part of it (after any "/" or "\"),
// with control characters turned into "_" and leading dots dropped, so it stays in the download folder and
// never becomes a hidden file; it is shortened to leave room for a number. Nothing usable left gives
// kDefaultDownloadName.
inline constexpr std::string_view kDefaultDownloadName = "Download";
std::string clean_download_name(std::string_view suggested);

// The n-th variant of a clean name: 0 gives the name itself, 1 "name (1).png", 2 "name (2).png"; a name
// without extension gets the number at its end: "name (1)".
std::string numbered_download_name(std::string_view name, unsigned number);

// Tries the variants of a clean name in order until `claim` takes one and gives that one. `claim` says
// whether it took the name, found it taken, or cannot claim any name; then, or when all variants up to
// kMaxDownloadNumber are taken, there is no name.
enum class NameClaim { claimed, taken, failed };
inline constexpr unsigned kMaxDownloadNumber = 9999;
std::optional<std::string> claim_free_download_name(std::string_view name,
                                                    const std::function<NameClaim(const std::string&)>& claim);

}  // namespace appshell
