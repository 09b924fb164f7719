/*
 * Starts the program with a URL-opener group and the main-window setup hook.
 */
#include "main_window/setup_main_window.h"
#include "start_app.h"

int main() { start_app(std::make_unique<appshell::UrlOpenerGroup>(), setup_main_window); }
