#pragma once
#include <zlib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "appshell/result.h"

// The most response-body bytes a reply carries; whatever lies beyond is not read.
inline constexpr std::size_t MAX_REPLY_BODY_BYTES = 67'108'864;

// Collects a response body as it arrives, gunzipping it on the way when asked, and stops at the limit.
class BodySink {
 public:
  enum class Encoding { identity, gzip };
  enum class Accepted { more, enough, broken };

  explicit BodySink(Encoding encoding, std::size_t expected_size = 0);
  ~BodySink();
  BodySink(const BodySink&) = delete;
  BodySink& operator=(const BodySink&) = delete;

  // `enough` once the limit is reached (stop reading, no error); `broken` when the gzip stream is corrupt.
  Accepted accept(std::string_view bytes);
  // After the transfer ended: the body, or the decoding error (a gzip stream cut short).
  appshell::Result<std::string> finish() &&;
  const std::string& error() const { return error_; }

 private:
  Accepted inflate_some(std::string_view bytes);

  Encoding encoding_;
  std::string body_;
  std::string error_;
  std::unique_ptr<z_stream> zs_;
  bool saw_input_ = false;
  bool stream_ended_ = false;
  bool full_ = false;
};
