#pragma once
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace appshell {

// Pages stay at 100 %: pinch gestures are claimed before the web view sees them.
void block_pinch_zoom(GtkWidget* webview);

// Files dragged onto the window are taken by the window, so pages receive no file drops.
void take_file_drops(GtkWindow* window);

}  // namespace appshell
