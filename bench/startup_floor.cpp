// The floor for bench/startup.py: a bare GTK 4 window with one WebKitGTK web view that serves a front-end folder
// from memory (read whole before the window opens, uncompressed) through a custom scheme, answered at once on the
// main thread, and loads one page of it directly. Prints "loaded <monotonic µs> <uri>" for every finished load.
//   startup_floor <front-end folder> <page path>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

using Files = std::map<std::string, GBytes*, std::less<>>;

// Reads every regular file under root in full and keys it by its path relative to root, with a
// leading "/" and forward slashes. For example, root/js/app.js becomes "/js/app.js", the form that
// answer looks up with the scheme request's path. Nothing here frees the GBytes; the map lasts for
// the whole process.
Files read_folder(const std::filesystem::path& root) {
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    files["/" + entry.path().lexically_relative(root).generic_string()] = g_bytes_new(bytes.data(), bytes.size());
  }
  return files;
}

// The first suffix in table order that matches wins, so ".js" and ".json" are told apart by the
// whole ending. Any path without a listed suffix is served as application/octet-stream.
const char* content_type(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"},
      {".json", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},         {".woff", "font/woff"},
      {".svg", "image/svg+xml"},     {".ico", "image/vnd.microsoft.icon"},
      {".txt", "text/plain"}};
  for (const auto& [suffix, type] : kTypes)
    if (path.ends_with(suffix)) return type;
  return "application/octet-stream";
}

// Answers each request at once on the main thread. A path that is not in the map finishes with
// G_IO_ERROR_NOT_FOUND. A known path is served from its stored bytes, with their exact length and
// the type taken from its suffix.
void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto& files = *static_cast<const Files*>(data);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  const auto found = files.find(path);
  if (found == files.end()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(found->second);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(found->second)),
                                   content_type(path));
  // Drops only this function's reference, once finish has been handed the stream.
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: startup_floor <front-end folder> <page path>\n");
    return 2;
  }
  // Read whole before gtk_init, so no file is read while the window loads. It is static so that
  // the pointer handed to the scheme handler stays valid while the loop runs. The const_cast
  // exists only because the handler's data is a plain gpointer; answer reads it back as const.
  static const Files files = read_folder(argv[1]);
  gtk_init();
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", answer, const_cast<Files*>(&files), nullptr);
  // Registers the scheme as secure so that WebKit treats its pages as secure origins, as it would
  // https.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "floor");

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GtkWidget* window = gtk_window_new();
  GtkWidget* view = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(window), view);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);  // the app's window: same size, same request
  gtk_window_maximize(GTK_WINDOW(window));
  // Prints one line per WEBKIT_LOAD_FINISHED, with g_get_monotonic_time in microseconds. It
  // flushes at once so that a reader on a pipe gets each line as it happens.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     std::printf("loaded %lld %s\n", static_cast<long long>(g_get_monotonic_time()),
                                 webkit_web_view_get_uri(web_view));
                     std::fflush(stdout);
                   }),
                   nullptr);
  // Closing the window quits the loop, and main then returns 0.
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (std::string("floor://localhost") + argv[2]).c_str());
  gtk_window_present(GTK_WINDOW(window));
  g_main_loop_run(loop);
  return 0;
}
