// Portal relay benchmark: the native path (exchange, base64, reply JSON) beside the same transfer made with
// libcurl in this process (same URL and roots, a new connection per call, the body kept in memory), for 1 KiB,
// 1 MiB and 64 MiB bodies, interleaved; medians, the median of the per-run ratios (each run pairs a native call
// with the floor call next to it, so a machine that gets busier or quieter meanwhile moves both), and the peak
// memory of one 64 MiB call. The portal runs in a child process so that its buffers do not count against the
// relay.
#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "relay/bw_fetch.h"
#include "relay/portal_body.h"
#include "relay/portal_config.h"
#include "relay_fake_portal.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  const char* label;
  std::size_t bytes;
  int runs;
};

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Starts the portal in a child process; returns its pid and writes its base URL.
pid_t start_portal(std::string& base) {
  int link[2];
  if (pipe(link) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(link[0]);
    const std::string body = [] {
      std::string bytes(64u << 20, '\0');
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 9));
      return bytes;
    }();
    fake_portal::Server portal([&body](const fake_portal::Request& request) {
      const std::size_t size = std::stoul(request.target.substr(request.target.rfind('/') + 1));
      fake_portal::Reply reply{200, {{"Content-Type", "application/octet-stream"}}};
      reply.shared_body = std::string_view(body).substr(0, size);
      return reply;
    });
    const std::string url = portal.base_url();
    if (write(link[1], url.data(), url.size()) < 0) _exit(1);
    close(link[1]);
    pause();
    _exit(0);
  }
  close(link[1]);
  char buffer[128] = {};
  if (read(link[0], buffer, sizeof buffer - 1) <= 0) std::exit(1);
  close(link[0]);
  base = buffer;
  return pid;
}

// One call along the native path; returns the reply's length (0 on failure).
std::size_t native_call(const std::string& base, const std::string& url) {
  std::size_t length = 0;
  appshell::Responder responder([&length](bool ok, std::string text) { length = ok ? text.size() : 0; });
  bw_fetch(appshell::CommandRequest{"bw_fetch", {{"url", url}, {"method", "GET"}}, {}, responder}, base);
  return length;
}

// What the floor keeps of one transfer: the body, reserved from Content-Length as a client that keeps a body in
// memory would, with the relay's own huge-page hint, so that the floor pays no page faults the relay avoids.
struct FloorBody {
  CURL* handle;
  std::string bytes;
};

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& body = *static_cast<FloorBody*>(user);
  if (body.bytes.empty()) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(body.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
      body.bytes.reserve(static_cast<std::size_t>(length));
    prefer_huge_pages(body.bytes);
  }
  body.bytes.append(data, size * count);
  return size * count;
}

// The floor: the same GET with libcurl in this process, a client of its own per call (new connection), the
// relay's compiled-in roots with full verification; returns the body's length (0 on failure).
std::size_t floor_call(const std::string& url) {
  CURL* handle = curl_easy_init();
  FloorBody body{handle, {}};
  curl_blob roots{const_cast<char*>(kPortalRootStore.data()), kPortalRootStore.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &roots);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  return code == CURLE_OK ? body.bytes.size() : 0;
}

double time_ms(const auto& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
  return -1;
}

}  // namespace

int main() {
  std::string base;
  const pid_t portal = start_portal(base);
  curl_global_init(CURL_GLOBAL_DEFAULT);

  std::printf("%-8s %12s %12s %8s\n", "body", "native ms", "floor ms", "ratio");
  const std::vector<Size> sizes = {{"1 KiB", 1024, 41}, {"1 MiB", 1u << 20, 21}, {"64 MiB", 64u << 20, 15}};
  for (const Size& size : sizes) {
    const std::string url = base + "bytes/" + std::to_string(size.bytes);
    if (native_call(base, url) == 0 || floor_call(url) != size.bytes) {
      std::fprintf(stderr, "a warm-up call to %s failed\n", url.c_str());
      return 1;
    }
    std::vector<double> native, floor;
    const auto time_native = [&] { native.push_back(time_ms([&] { native_call(base, url); })); };
    const auto time_floor = [&] {
      floor.push_back(time_ms([&] {
        if (floor_call(url) != size.bytes) std::fprintf(stderr, "floor call failed\n");
      }));
    };
    // Alternating which goes first, so that neither always runs in the other's wake.
    for (int i = 0; i < size.runs; ++i) {
      if (i % 2 == 0) {
        time_native();
        time_floor();
      } else {
        time_floor();
        time_native();
      }
    }
    std::vector<double> ratios;
    for (std::size_t i = 0; i < native.size(); ++i) ratios.push_back(native[i] / floor[i]);
    std::printf("%-8s %12.2f %12.2f %7.2fx\n", size.label, median(native), median(floor), median(ratios));
  }

  // Peak resident memory of one 64 MiB call, over what the process held before it.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS:");
  native_call(base, base + "bytes/" + std::to_string(64u << 20));
  const long peak = status_kib("VmHWM:");
  std::printf("peak memory of one 64 MiB call: %.1f MiB (%.2fx the body)\n", (peak - before) / 1024.0,
              (peak - before) / 1024.0 / 64.0);

  kill(portal, SIGTERM);
  waitpid(portal, nullptr, 0);
  return 0;
}
