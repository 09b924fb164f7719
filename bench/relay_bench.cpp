// Portal relay benchmark: the native path (exchange, base64, reply JSON) beside `curl -s -o /dev/null` of the
// same loopback HTTPS URL, for 1 KiB, 1 MiB and 64 MiB bodies; medians, ratios, and the peak memory of one
// 64 MiB call. The portal runs in a child process so that its buffers do not count against the relay.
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

#include "bw_fetch.h"
#include "relay_fake_portal.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  const char* label;
  std::size_t bytes;
  int runs;
};

double median_ms(std::vector<double> samples) {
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
  const std::string curl_command = "curl -s -o /dev/null --cacert '" PEMBLO_TEST_PORTAL_CA_BUNDLE "' ";

  std::printf("%-8s %12s %12s %8s\n", "body", "native ms", "curl ms", "ratio");
  const std::vector<Size> sizes = {{"1 KiB", 1024, 40}, {"1 MiB", 1u << 20, 20}, {"64 MiB", 64u << 20, 7}};
  for (const Size& size : sizes) {
    const std::string url = base + "bytes/" + std::to_string(size.bytes);
    if (native_call(base, url) == 0) {
      std::fprintf(stderr, "native call to %s failed\n", url.c_str());
      return 1;
    }
    std::vector<double> native, floor;
    for (int i = 0; i < size.runs; ++i) {
      native.push_back(time_ms([&] { native_call(base, url); }));
      floor.push_back(time_ms([&] {
        if (std::system((curl_command + "'" + url + "'").c_str()) != 0) std::fprintf(stderr, "curl failed\n");
      }));
    }
    const double n = median_ms(native), f = median_ms(floor);
    std::printf("%-8s %12.2f %12.2f %7.2fx\n", size.label, n, f, n / f);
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
