#pragma once
#include <string>
#include <string_view>

// The edition this build is: the word the desktop restyle writes where the pages name their web edition.
inline constexpr std::string_view kEdition = "Linux";

// The script injected into the main frame of every page: link routing, the portal fetch bridge and the
// desktop restyle. Its marks are filled from the constants the native side uses itself (the relay's portal, the
// shell's bridge function and URL-opening command, the program's version, the edition), so both sides always agree.
std::string desktop_adaptation_script();
