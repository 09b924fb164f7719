#pragma once
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

namespace appshell {

// Lays a notice strip over the bottom of a web view; the returned overlay takes the view's place in the window.
GtkWidget* with_notice_layer(WebKitWebView* view);

// Shows one line in the view's notice strip, below the lines still shown, and fades the strip out a few
// seconds after the last line. A view without a notice layer shows nothing.
void show_notice(WebKitWebView* view, const std::string& line);

}  // namespace appshell
