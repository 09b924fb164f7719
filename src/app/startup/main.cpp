#include <cstdio>
#include <cstdlib>

#include "main_window/setup_main_window.h"
#include "start_app.h"

int main() {
  const int status = start_app(std::make_unique<appshell::UrlOpenerGroup>(), setup_main_window);
  // Relay workers may still be blocked on the network inside libcurl when the last window has closed. Returning from
  // here, like exit(), would run the static destructors and exit handlers under their feet (the TLS library's
  // clean-up among them, and the relay's function-local statics); quick_exit runs neither, so the streams are
  // flushed by hand first.
  std::fflush(nullptr);
  std::quick_exit(status);
}
