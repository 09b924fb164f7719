#pragma once
#include <memory>

#include "appshell/application.h"
#include "appshell/url_opener.h"

// Wires the program together and runs it: the URL-opening service, the command dispatcher, the
// setup hook and the context built once on the start-up thread. Never returns.
[[noreturn]] void start_app(std::unique_ptr<appshell::UrlOpenerService> url_service, appshell::SetupHook setup);
