#pragma once
#include <functional>
#include <string>

#include "appshell/outcome.h"

namespace appshell {

// Told once, on the main thread, how an opening went; the launch has finished by then. Must not throw: it runs from
// the main loop.
using Opened = std::function<void(Outcome outcome)>;

// Opens an address with the system's default handler and calls `opened` once the launch has finished.
using UrlOpener = std::function<void(const std::string& url, Opened opened)>;

// The default opener: GIO's handler for the address's scheme. Returns at once; the launch may first wait on the
// session bus or a desktop portal, and the window goes on meanwhile.
void open_with_default_handler(const std::string& url, Opened opened);

}  // namespace appshell
