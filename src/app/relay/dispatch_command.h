#pragma once
#include "appshell/command.h"

// The application's command dispatcher (main thread, never blocks): takes exactly "bw_fetch" and answers it
// from a worker; returns false for every other name, which the shell then rejects as not found.
bool dispatch_command(appshell::CommandRequest request);
