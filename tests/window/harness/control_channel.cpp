/*
 * Carries the harness's requests and replies as one JSON object per line over a single inherited
 * descriptor. open stores the handler and both streams in file-level state, then starts an
 * asynchronous line read. Each finished read hands the object to the handler before the next read
 * is queued, so requests are handled one at a time, in order. send and event write synchronously,
 * and they do nothing before open.
 */
#include "control_channel.h"

#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <gio/gunixoutputstream.h>

#include <cstdio>

namespace {

// These are set once by open. FALSE given to the unix streams leaves fd itself open when they go.
GDataInputStream* input = nullptr;
GOutputStream* output = nullptr;
ControlChannel::Handler on_request;

void read_next();

void on_line(GObject*, GAsyncResult* result, gpointer) {
  gsize length = 0;
  gchar* line = g_data_input_stream_read_line_finish_utf8(input, result, &length, nullptr);
  if (!line) return;  // the test has gone; the harness keeps running until closed or killed
  // Parsing does not throw: a line that is not JSON becomes a discarded value, which is not an
  // object, so it gets the error reply (without an id) and reading goes on.
  auto request = nlohmann::json::parse(line, nullptr, false);
  g_free(line);
  if (request.is_object())
    on_request(request);
  else
    ControlChannel::send({{"ok", false}, {"error", "harness: request is not a JSON object"}});
  // The next read is queued only after the handler returns, so a handler that answers later does
  // not hold up later requests.
  read_next();
}

void read_next() { g_data_input_stream_read_line_async(input, G_PRIORITY_DEFAULT, nullptr, on_line, nullptr); }

}  // namespace

void ControlChannel::open(int fd, Handler handler) {
  on_request = std::move(handler);
  input = g_data_input_stream_new(g_unix_input_stream_new(fd, FALSE));
  output = g_unix_output_stream_new(fd, FALSE);
  read_next();
}

void ControlChannel::send(const nlohmann::json& message) {
  if (!output) return;
  // -1 dumps without indentation, keeping the message on one line. The replace handler swaps
  // invalid UTF-8 in strings rather than throwing.
  const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (!g_output_stream_write_all(output, line.data(), line.size(), nullptr, nullptr, nullptr))
    std::fputs("harness: the control channel is closed\n", stderr);
}

void ControlChannel::event(const std::string& name, nlohmann::json fields) {
  // The "event" key overwrites any field of the same name.
  fields["event"] = name;
  send(fields);
}
