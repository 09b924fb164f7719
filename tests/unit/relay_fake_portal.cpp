#include "relay_fake_portal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <stdexcept>
#include <string_view>

namespace fake_portal {
namespace {

// Sizes are compared first, so std::equal never reads past b. Each char is cast to unsigned char
// because std::tolower on a negative char value is undefined.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// One accepted connection, with or without TLS on top.
class Connection {
 public:
  // A null context leaves the connection plain. Otherwise the TLS handshake runs inside the
  // constructor, and a failed handshake only sets failed_, so callers must check failed() before
  // reading.
  Connection(int fd, SSL_CTX* tls) : fd_(fd) {
    if (!tls) return;
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, fd_);
    if (SSL_accept(ssl_) != 1) failed_ = true;
  }
  ~Connection() {
    if (ssl_) SSL_free(ssl_);
    close(fd_);
  }
  bool failed() const { return failed_; }

  // Both paths return the byte count, or 0 or less at end of stream, on error or on timeout;
  // read_request treats 0 or less as giving up.
  long read(char* buffer, std::size_t size) {
    return ssl_ ? SSL_read(ssl_, buffer, static_cast<int>(size)) : ::read(fd_, buffer, size);
  }
  bool write(std::string_view data) {
    while (!data.empty()) {
      // Each step is at most 1 MiB so the length fits the int that SSL_write takes. The loop then
      // resends whatever a partial write left over.
      const std::size_t step = std::min<std::size_t>(data.size(), 1 << 20);
      const long n =
          ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(step)) : ::send(fd_, data.data(), step, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Sends the TLS close_notify; plain connections have nothing to do here, and the destructor
  // closes the socket either way.
  void finish() {
    if (ssl_) SSL_shutdown(ssl_);
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  bool failed_ = false;
};

std::optional<Request> read_request(Connection& connection) {
  std::string data;
  char buffer[16384];
  std::size_t head_end;
  // Keeps reading until the blank line that ends the head appears anywhere in the bytes received
  // so far.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const long n = connection.read(buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  Request request;
  std::string_view head(data.data(), head_end);
  std::size_t line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  // The method runs up to the first space and the target lies between the first and last spaces,
  // e.g. "GET /a?b=1 HTTP/1.1" gives "GET" and "/a?b=1".
  const std::size_t sp1 = request_line.find(' '), sp2 = request_line.rfind(' ');
  request.method = request_line.substr(0, sp1);
  request.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  while (line_end != std::string_view::npos) {
    // Each turn drops the previous line and its CRLF. On the last header line line_end becomes
    // npos, so substr takes the rest and the loop stops.
    head.remove_prefix(line_end + 2);
    line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    const std::size_t colon = line.find(':');
    // Lines without a colon are skipped rather than rejected.
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  std::size_t length = 0;
  if (auto declared = request.header("content-length")) {
    request.has_content_length = true;
    // std::stoul throws on a value that is not a number. Without the header, length stays 0 and
    // the body is only what arrived with the head.
    length = std::stoul(*declared);
  }
  // Skips the four bytes of "\r\n\r\n"; these leftover bytes already belong to the body.
  request.body = data.substr(head_end + 4);
  while (request.body.size() < length) {
    const long n = connection.read(buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  return request;
}

// A default shared_body has a null data pointer, so only a view that was set, even an empty one,
// replaces body.
std::string_view body_of(const Reply& reply) { return reply.shared_body.data() ? reply.shared_body : reply.body; }

std::string status_head(const Reply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Fake\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  // The length is that of the whole chosen body, even when serve later sends fewer bytes for HEAD
  // or close_after.
  if (reply.add_content_length) head += "Content-Length: " + std::to_string(body_of(reply).size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  return head;
}

SSL_CTX* make_tls(Transport transport) {
  if (transport == Transport::plain) return nullptr;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  const bool trusted = transport == Transport::tls_trusted;
  // The trusted and untrusted certificate and key paths come from build-time macros.
  const char* cert = trusted ? PEMBLO_TEST_PORTAL_CERT : PEMBLO_TEST_UNTRUSTED_CERT;
  const char* key = trusted ? PEMBLO_TEST_PORTAL_KEY : PEMBLO_TEST_UNTRUSTED_KEY;
  if (SSL_CTX_use_certificate_chain_file(ctx, cert) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, key, SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("fake portal: cannot load its certificate");
  return ctx;
}

}  // namespace

std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (iequals(n, name)) return v;
  return std::nullopt;
}

Server::Server(Handler handler, Transport transport) : handler_(std::move(handler)), transport_(transport) {
  // A client that stops reading and hangs up mid-answer (the relay does, at its body limit or out of memory) makes the
  // next write fail, not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  tls_ = make_tls(transport);
  // The zeroed address leaves sin_port at 0, so bind takes a free port; getsockname then reads
  // that port back.
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listen_fd_, 256) != 0)
    throw std::runtime_error("fake portal: cannot listen");
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Started last, so every field the thread uses is already set.
  acceptor_ = std::thread([this] { accept_loop(); });
}

Server::~Server() {
  shutdown(listen_fd_, SHUT_RDWR);  // wakes accept()
  // The acceptor must be joined before the loop over workers_, because it is the only thread that
  // appends to that vector.
  acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
  close(listen_fd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string Server::base_url(bool numeric_host) const {
  return std::string(transport_ == Transport::plain ? "http://" : "https://") +
         (numeric_host ? "127.0.0.1:" : "localhost:") + std::to_string(port_) + "/";
}

// Returns a copy under the lock, since workers push requests concurrently.
std::vector<Request> Server::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void Server::accept_loop() {
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Counts every accepted socket, including ones whose handshake or request later fails.
    connections_++;
    // A client that stops talking must not hang the test run.
    timeval limit{10, 0};
    // After 10 seconds of silence a read fails, so read_request returns nullopt and the worker
    // ends.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void Server::serve(int fd) {
  Connection connection(fd, static_cast<SSL_CTX*>(tls_));
  if (connection.failed()) return;
  std::optional<Request> request = read_request(connection);
  if (!request) return;
  {
    std::lock_guard lock(mutex_);
    // The request is recorded before the handler runs, so requests() shows it even while the
    // handler blocks.
    requests_.push_back(*request);
  }
  const Reply reply = handler_(*request);
  std::string_view body = body_of(reply);
  if (request->method == "HEAD") body = {};
  // With a 100-byte body and close_after 10, the head still declares 100 bytes but only 10 are
  // sent.
  if (reply.close_after) body = body.substr(0, *reply.close_after);
  if (!connection.write(status_head(reply)) || !connection.write(body)) return;
  // Skipping close_notify makes the truncated answer end abruptly on TLS.
  if (!reply.close_after) connection.finish();
}

}  // namespace fake_portal
