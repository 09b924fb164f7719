#pragma once
#include <memory>

#include "appshell/application.h"
#include "appshell/url_opener.h"

// Wires the program together and runs it: the url-opener group, the command dispatcher, the
// setup hook and the context built once on the start-up thread. Never returns.
[[noreturn]] void start_app(std::unique_ptr<appshell::UrlOpenerGroup> url_opener, appshell::SetupHook setup);
