// The floor for bench/startup.py: a bare GTK 4 window with one WebKitGTK web view loading an HTML file.
// Prints "loaded" when the first page load has finished, then keeps the window until it is closed.
//   startup_floor <html file>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: startup_floor <html file>\n");
    return 2;
  }
  gtk_init();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GtkWidget* window = gtk_window_new();
  GtkWidget* view = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(window), view);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     static bool reported = false;
                     if (event == WEBKIT_LOAD_FINISHED && !reported) {
                       reported = true;
                       std::puts("loaded");
                       std::fflush(stdout);
                     }
                   }),
                   nullptr);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_window_present(GTK_WINDOW(window));
  g_main_loop_run(loop);
  return 0;
}
