#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

// The test's line-based JSON channel on an inherited socket: requests come in, answers and events go
// out, one JSON object per line. Main thread only.
class ControlChannel {
 public:
  using Handler = std::function<void(const nlohmann::json& request)>;

  // Opens the channel on `fd`; each request line is handed to `handler` on the main loop.
  static void open(int fd, Handler handler);
  static void send(const nlohmann::json& message);
  static void event(const std::string& name, nlohmann::json fields);
};
