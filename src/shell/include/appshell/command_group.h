#pragma once
#include <string>
#include <string_view>

#include "appshell/command.h"
#include "appshell/outcome.h"

namespace appshell {

class App;

// A named group of page commands, addressed by pages as "plugin:<group>|<command>": the shell's built-in groups and
// any group the program adds on the builder alike. Several groups may share a name; each answers its own commands.
class CommandGroup {
 public:
  virtual ~CommandGroup() = default;
  virtual std::string_view name() const = 0;
  // Answers through request.responder (now or later); false when the group has no such command. The bridge has
  // already checked the permission set (main thread).
  virtual bool invoke(std::string_view command, CommandRequest& request) = 0;
  // Once the application exists, before its event loop runs; an error ends the build of the application.
  virtual Outcome set_up(App&) { return success(); }
  // A script for the main frame of every page, injected after the bridge; empty for none.
  virtual std::string page_script() const { return {}; }
};

}  // namespace appshell
