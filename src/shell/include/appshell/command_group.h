#pragma once
#include <string_view>

#include "appshell/command.h"

namespace appshell {

// One of the shell's built-in command groups, addressed by pages as "plugin:<group>|<command>".
// The bridge has already checked the permission set before it calls invoke (main thread).
class CommandGroup {
 public:
  virtual ~CommandGroup() = default;
  virtual std::string_view name() const = 0;
  // Answers through request.responder (now or later); false when the group has no such command.
  virtual bool invoke(std::string_view command, CommandRequest& request) = 0;
};

}  // namespace appshell
