#include "portal_body.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

constexpr std::size_t kInflateChunk = 256 * 1024;
constexpr std::uintptr_t kHugePage = 2u << 20;

}  // namespace

void prefer_huge_pages(std::string& buffer) {
  const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t end = start + buffer.capacity();
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (end > aligned + kHugePage)
    madvise(reinterpret_cast<void*>(aligned), (end - aligned) & ~(kHugePage - 1), MADV_HUGEPAGE);
}

BodySink::BodySink(Encoding encoding, std::size_t expected_size) : encoding_(encoding) {
  if (encoding_ == Encoding::gzip) {
    zs_.reset(new z_stream{});
    // 16: gzip wrapper only. With valid arguments, only a lack of memory fails it.
    if (inflateInit2(zs_.get(), 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    inflated_.resize(kInflateChunk);
    expected_size = 0;
  }
  // A size hint saves the reallocations of a big body; the limit bounds a lying one.
  text_.reserve(base64_length(std::min(expected_size, kMaxReplyBodyBytes)) + kReplyFrameRoom);
  prefer_huge_pages(text_);
}

BodySink::Accepted BodySink::accept(std::string_view bytes) {
  if (taken_ == kMaxReplyBodyBytes) return Accepted::enough;
  if (bytes.empty()) return Accepted::more;
  return encoding_ == Encoding::gzip ? inflate_some(bytes) : take(bytes);
}

BodySink::Accepted BodySink::take(std::string_view decoded) {
  const std::size_t room = kMaxReplyBodyBytes - taken_;
  decoded = decoded.substr(0, room);
  make_room(decoded.size());
  encoder_.append(text_, decoded);
  taken_ += decoded.size();
  return taken_ == kMaxReplyBodyBytes ? Accepted::enough : Accepted::more;
}

// A body without an announced size (chunked, gzipped or ended by the connection's close) outgrows its first room
// once: then it gets the room of the largest body a reply carries. Room that is never written costs address space,
// not memory; growing step by step would copy the text again and again onto fresh small pages.
void BodySink::make_room(std::size_t more_bytes) {
  if (base64_length(taken_ + more_bytes) + kReplyFrameRoom <= text_.capacity()) return;
  text_.reserve(base64_length(kMaxReplyBodyBytes) + kReplyFrameRoom);
  prefer_huge_pages(text_);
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
    zs_->next_out = reinterpret_cast<Bytef*>(inflated_.data());
    zs_->avail_out = static_cast<uInt>(inflated_.size());
    const int rc = inflate(zs_.get(), Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      error_ = std::string("gzip body is corrupt: ") + (zs_->msg ? zs_->msg : "inflate failed");
      return Accepted::broken;
    }
    stream_ended_ = rc == Z_STREAM_END;
    const std::size_t produced = inflated_.size() - zs_->avail_out;
    if (take(std::string_view(inflated_.data(), produced)) == Accepted::enough) return Accepted::enough;
    if (rc == Z_BUF_ERROR && produced == 0) {
      error_ = "gzip body is corrupt: no progress";
      return Accepted::broken;
    }
  }
  return Accepted::more;
}

appshell::Result<std::string> BodySink::finish() && {
  // An answer without body bytes (HEAD, 204) is fine even when it claims gzip; a stream cut short is not.
  if (encoding_ == Encoding::gzip && saw_input_ && !stream_ended_ && taken_ < kMaxReplyBodyBytes)
    return appshell::Result<std::string>::failure("gzip body ends before its stream does");
  encoder_.finish(text_);
  return std::move(text_);
}
