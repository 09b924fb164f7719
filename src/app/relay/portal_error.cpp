/*
 * Gives each failure kind its fixed name and maps libcurl result codes onto those kinds, so every
 * relay error reads as url, kind and detail. failure_from_curl picks the kind, failure_name gives
 * its text, and failure_text joins the three with ": ".
 */
#include "portal_error.h"

std::string_view failure_name(PortalFailure kind) {
  switch (kind) {
    case PortalFailure::invalid_url: return "invalid url";
    case PortalFailure::bad_method: return "bad method";
    case PortalFailure::bad_header: return "bad header";
    case PortalFailure::name_resolution: return "name resolution";
    case PortalFailure::connect: return "connect";
    case PortalFailure::timeout: return "timeout";
    case PortalFailure::tls: return "tls";
    case PortalFailure::io: return "io";
    case PortalFailure::protocol: return "protocol";
    case PortalFailure::too_many_redirects: return "too many redirects";
    case PortalFailure::insecure_redirect: return "insecure redirect";
    case PortalFailure::decode: return "decode";
    case PortalFailure::request: return "request";
  }
  // Reached only when `kind` holds a value outside the enumerators, such as one cast from an
  // integer; it then reads as the catch-all kind.
  return "request";
}

// CURLE_WRITE_ERROR also comes back when the body callback returns 0 at the size limit;
// send_portal_request checks that case before it calls this.
PortalFailure failure_from_curl(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return PortalFailure::invalid_url;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return PortalFailure::name_resolution;
    case CURLE_COULDNT_CONNECT: return PortalFailure::connect;
    case CURLE_OPERATION_TIMEDOUT: return PortalFailure::timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT: return PortalFailure::tls;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR: return PortalFailure::io;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING: return PortalFailure::protocol;
    case CURLE_TOO_MANY_REDIRECTS: return PortalFailure::too_many_redirects;
    // Every code not listed, including ones newer libcurl builds add, falls to the catch-all kind
    // rather than failing.
    default: return PortalFailure::request;
  }
}

std::string failure_text(std::string_view url, PortalFailure kind, std::string_view detail) {
  std::string text;
  text.reserve(url.size() + detail.size() + 24);
  text.append(url).append(": ").append(failure_name(kind)).append(": ").append(detail);
  return text;
}
