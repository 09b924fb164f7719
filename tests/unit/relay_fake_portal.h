#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A loopback HTTP(S) server that plays the portal in tests: one request per connection, answered by a handler.
namespace fake_portal {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;
  std::string target;  // path and query as on the request line
  Fields headers;
  std::string body;
  bool has_content_length = false;

  // The first value of a header, letter case of the name ignored.
  std::optional<std::string> header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  Fields headers{};
  std::string body{};
  std::string_view shared_body{};  // sent instead of `body` when set; must outlive the server (saves copying 64 MiB)
  bool add_content_length = true;
  std::optional<std::size_t> close_after{};  // send only this many body bytes, then drop the connection
};

enum class Transport { tls_trusted, tls_untrusted, plain };

class Server {
 public:
  using Handler = std::function<Reply(const Request&)>;

  explicit Server(Handler handler, Transport transport = Transport::tls_trusted);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  // "https://localhost:<port>/" (or http://), optionally on the other name of this host: 127.0.0.1.
  std::string base_url(bool numeric_host = false) const;
  int connections() const { return connections_.load(); }
  std::vector<Request> requests() const;

 private:
  void accept_loop();
  void serve(int fd);

  Handler handler_;
  Transport transport_;
  void* tls_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace fake_portal
