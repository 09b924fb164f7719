#pragma once
#include <memory>

#include "appshell/application.h"
#include "appshell/url_opener.h"

// Wires the program together and runs it: the url-opener group, the command dispatcher, the
// setup hook and the context built once on the start-up thread. Returns the exit status once the last window has
// closed; a failure to start ends the process with the program's start-up failure text.
int start_app(std::unique_ptr<appshell::UrlOpenerGroup> url_opener, appshell::SetupHook setup);
