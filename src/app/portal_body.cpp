/*
 * BodySink collects a reply body up to MAX_REPLY_BODY_BYTES, either appending raw bytes or
 * inflating gzip into body_ in steps of up to 256 KiB. accept is fed each arriving piece until it
 * answers enough or broken. finish then yields the body, or reports a gzip stream that was cut
 * short. full_ latches at the limit, so later accepts only answer enough.
 */
#include "portal_body.h"

#include <algorithm>

namespace {
constexpr std::size_t kInflateChunk = 256 * 1024;
}

BodySink::BodySink(Encoding encoding, std::size_t expected_size) : encoding_(encoding) {
  if (encoding_ == Encoding::gzip) {
    zs_ = std::make_unique<z_stream>();
    // 16 + MAX_WBITS makes zlib expect a gzip header with the largest window.
    inflateInit2(zs_.get(), 16 + MAX_WBITS);  // 16: gzip wrapper only
  } else {
    // A trusted size hint saves the reallocations of a 64 MiB body; the limit bounds a lying one.
    body_.reserve(std::min(expected_size, MAX_REPLY_BODY_BYTES));
  }
}

BodySink::~BodySink() {
  if (zs_) inflateEnd(zs_.get());
}

BodySink::Accepted BodySink::accept(std::string_view bytes) {
  if (full_) return Accepted::enough;
  if (bytes.empty()) return Accepted::more;
  if (encoding_ == Encoding::gzip) return inflate_some(bytes);
  // Example: with 10 bytes of room, 25 arriving bytes append 10, set full_ and answer enough. A
  // piece that exactly fills the room also sets full_.
  const std::size_t room = MAX_REPLY_BODY_BYTES - body_.size();
  body_.append(bytes.substr(0, room));
  full_ = bytes.size() >= room;
  return full_ ? Accepted::enough : Accepted::more;
}

BodySink::Accepted BodySink::inflate_some(std::string_view bytes) {
  saw_input_ = true;
  zs_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs_->avail_in = static_cast<uInt>(bytes.size());
  while (zs_->avail_in > 0) {
    if (stream_ended_) {
      // Concatenated gzip members form one body.
      inflateReset(zs_.get());
      stream_ended_ = false;
    }
    const std::size_t start = body_.size();
    // The step shrinks near the limit, so body_ never grows past MAX_REPLY_BODY_BYTES; the resize
    // after inflate trims the part that was not written.
    const std::size_t chunk = std::min(kInflateChunk, MAX_REPLY_BODY_BYTES - start);
    body_.resize(start + chunk);
    zs_->next_out = reinterpret_cast<Bytef*>(body_.data() + start);
    zs_->avail_out = static_cast<uInt>(chunk);
    const int rc = inflate(zs_.get(), Z_NO_FLUSH);
    body_.resize(start + chunk - zs_->avail_out);
    if (rc == Z_STREAM_END) {
      stream_ended_ = true;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      error_ = std::string("gzip body is corrupt: ") + (zs_->msg ? zs_->msg : "inflate failed");
      return Accepted::broken;
    }
    if (body_.size() == MAX_REPLY_BODY_BYTES) {
      full_ = true;
      return Accepted::enough;
    }
    // With input left and output room free, a buffer error means zlib cannot advance. The method
    // stops here rather than looping forever.
    if (rc == Z_BUF_ERROR && zs_->avail_in > 0 && zs_->avail_out > 0) {
      error_ = "gzip body is corrupt: no progress";
      return Accepted::broken;
    }
  }
  return Accepted::more;
}

appshell::Result<std::string> BodySink::finish() && {
  // An answer without body bytes (HEAD, 204) is fine even when it claims gzip; a stream cut short is not.
  if (encoding_ == Encoding::gzip && saw_input_ && !stream_ended_ && !full_)
    return appshell::Result<std::string>::failure("gzip body ends before its stream does");
  return std::move(body_);
}
