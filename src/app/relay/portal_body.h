#pragma once
#include <zlib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "appshell/result.h"
#include "relay_base64.h"

// The most response-body bytes a reply carries; whatever lies beyond is not read.
inline constexpr std::size_t kMaxReplyBodyBytes = 67'108'864;
// Spare room kept after the base64 text so that the reply can be framed around it in place.
inline constexpr std::size_t kReplyFrameRoom = 4096;

// Touching a fresh 89 MB buffer page by page costs more than the transfer itself on some (virtual) machines;
// asking for huge pages for the reserved room of `buffer` makes that cost small. Only a hint: the kernel may
// ignore it.
void prefer_huge_pages(std::string& buffer);

// Turns a response body into its base64 text as it arrives, gunzipping it on the way when asked, and stops at
// kMaxReplyBodyBytes body bytes. The bytes themselves are never held whole: only their text is.
class BodySink {
 public:
  enum class Encoding { identity, gzip };
  enum class Accepted { more, enough, broken };

  // Throws std::bad_alloc when there is no memory for its room or its decoder.
  explicit BodySink(Encoding encoding, std::size_t expected_size = 0);
  BodySink(const BodySink&) = delete;
  BodySink& operator=(const BodySink&) = delete;

  // `enough` once the limit is reached (stop reading, no error); `broken` when the gzip stream is corrupt.
  Accepted accept(std::string_view bytes);
  // After the transfer ended: the base64 text of the body, or the decoding error (a gzip stream cut short).
  appshell::Result<std::string> finish() &&;
  const std::string& error() const { return error_; }

 private:
  Accepted take(std::string_view decoded);
  void make_room(std::size_t more_bytes);
  Accepted inflate_some(std::string_view bytes);

  // Ends the decoder however the sink goes, also when its constructor throws after the decoder started.
  struct InflateEnd {
    void operator()(z_stream* zs) const {
      inflateEnd(zs);
      delete zs;
    }
  };

  Encoding encoding_;
  std::size_t taken_ = 0;
  Base64Encoder encoder_;
  std::string text_;
  std::string error_;
  std::unique_ptr<z_stream, InflateEnd> zs_;
  std::string inflated_;  // one chunk of gunzipped bytes at a time
  bool saw_input_ = false;
  bool stream_ended_ = false;
};
