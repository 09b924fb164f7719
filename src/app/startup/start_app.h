#pragma once
#include <memory>

#include "appshell/application.h"
#include "appshell/url_opener.h"

// Wires the program together and runs it: the url-opener group, the command dispatcher, the setup hook and the
// context built once on the start-up thread. Never returns: the process ends with exit status 0 once the last
// window has closed (AppBuilder::run), and with the fail-fast end when the start fails (the program's start-up
// failure text, or the shell's own report of a failed setup hook, on the standard error stream).
[[noreturn]] void start_app(std::unique_ptr<appshell::UrlOpenerGroup> url_opener, appshell::SetupHook setup);
