#pragma once

// Registers the icons compiled into the program (once per process) under the identifier's icon resource path,
// where the shell has the icon theme look for the window's icon by name.
void register_window_icons();
