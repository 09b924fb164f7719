#pragma once
#include <jsc/jsc.h>

#include <functional>
#include <string>

#include "appshell/result.h"

namespace appshell {

// Reads a page message (a JavaScript string) as UTF-8 on the main thread, where its value lives. Its
// length is looked at first, so a message over the bridge's cap is refused before anything is converted.
// A short message is read at once and `done` runs before this returns; a long one is read a slice per
// main-loop iteration, so the window keeps drawing meanwhile. A message with a broken character (a lone
// surrogate) is refused, since its conversion would stop short.
void read_message_text(JSCValue* message, std::function<void(Result<std::string>)> done);

}  // namespace appshell
