// Test-only entry point: the real program with a recording URL opener (which throws for
// https://throw.invalid/) and a control channel through which a window test evaluates script, reads the
// window's state and closes it. It starts and ends as the program does (start_app), so the tests see the
// program's own end.
//   <harness> [--allow-certificate <pem file> <host>]...
// The channel is the socket on file descriptor $PEMBLO_HARNESS_FD (default 3).
// $PEMBLO_HARNESS_SYSTEM_OPENER=1 launches the recorded addresses with the system's default handler too.
// $PEMBLO_FAIL_WORKER_NEW_FROM=<bytes> makes large allocations off the main thread fail (tests/support/failing_new.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "control_channel.h"
#include "harness_commands.h"
#include "main_window/setup_main_window.h"
#include "startup/start_app.h"

namespace {

struct AllowedCertificate {
  std::string pem_file;
  std::string host;
};

std::vector<AllowedCertificate> allowed_certificates;

// Opening this address throws, as a careless command handler can: the shell must reject that call alone.
constexpr std::string_view kThrowingUrl = "https://throw.invalid/";

// With $PEMBLO_HARNESS_SYSTEM_OPENER set, a recorded address is also launched as the program does, with the system's
// default handler, and the call hears how that went.
void record_opened(const std::string& url, appshell::Opened opened) {
  if (url == kThrowingUrl) throw std::runtime_error("harness: the opener threw");
  ControlChannel::event("opened", {{"url", url}});
  if (std::getenv("PEMBLO_HARNESS_SYSTEM_OPENER")) return appshell::open_with_default_handler(url, std::move(opened));
  opened(appshell::success());
}

// Lets the test's own HTTPS fakes in, in this harness only: the product never trusts an extra certificate.
appshell::Outcome trust_test_certificates(appshell::App& app) {
  WebKitNetworkSession* session = webkit_web_view_get_network_session(app.webview("main"));
  for (const auto& allowed : allowed_certificates) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(allowed.pem_file.c_str(), &error);
    if (!certificate) {
      appshell::Outcome failed = appshell::Outcome::failure("harness: " + std::string(error->message));
      g_clear_error(&error);
      return failed;
    }
    webkit_network_session_allow_tls_certificate_for_host(session, certificate, allowed.host.c_str());
    g_object_unref(certificate);
  }
  return appshell::success();
}

appshell::Outcome setup_with_harness(appshell::App& app) {
  if (auto opened = setup_main_window(app); !opened) return opened;
  if (auto trusted = trust_test_certificates(app); !trusted) return trusted;
  report_loads(app);
  const char* fd = std::getenv("PEMBLO_HARNESS_FD");
  ControlChannel::open(fd ? std::atoi(fd) : 3,
                       [&app](const nlohmann::json& request) { handle_harness_request(app, request); });
  ControlChannel::event("ready", {{"pid", static_cast<long>(getpid())}});
  return appshell::success();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i += 3) {
    if (std::string(argv[i]) != "--allow-certificate" || i + 2 >= argc) {
      std::fprintf(stderr, "harness: unknown argument %s\n", argv[i]);
      return 2;
    }
    allowed_certificates.push_back({argv[i + 1], argv[i + 2]});
  }
  start_app(std::make_unique<appshell::UrlOpenerGroup>(record_opened), setup_with_harness);
}
