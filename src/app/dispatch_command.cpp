/*
 * Accepts no command: every request returns false, unhandled.
 */
#include "dispatch_command.h"

bool dispatch_command(appshell::CommandRequest request) {
  (void)request;
  return false;
}
