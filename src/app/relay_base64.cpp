/*
 * Encodes a byte stream to base64 one piece at a time. append encodes each whole 3-byte group
 * through a table of character pairs indexed by 12 bits, and keeps up to two trailing bytes in the
 * encoder; finish writes those bytes with their padding. The waiting bytes are the only state
 * between calls, so finish must follow the last append for the text to be complete.
 */
#include "relay_base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits: one lookup instead of two per character keeps 64 MiB fast.
constexpr std::array<char, 4096 * 2> make_pair_table() {
  std::array<char, 4096 * 2> table{};
  for (std::size_t i = 0; i < 4096; ++i) {
    table[2 * i] = kAlphabet[i >> 6];
    table[2 * i + 1] = kAlphabet[i & 0x3f];
  }
  return table;
}

constexpr std::array<char, 4096 * 2> kPairs = make_pair_table();

// Encodes `groups` whole 3-byte groups from `src` into `dst`.
void encode_groups(const unsigned char* src, std::size_t groups, char* dst) {
  for (; groups > 0; --groups, src += 3, dst += 4) {
    // Three bytes make 24 bits, split into two 12-bit halves: "Man" gives 0x4d616e, whose high
    // half 0x4d6 yields "TW" and whose low half 0x16e yields "Fu".
    const std::uint32_t v = (std::uint32_t{src[0]} << 16) | (std::uint32_t{src[1]} << 8) | src[2];
    const char* hi = &kPairs[2 * (v >> 12)];
    const char* lo = &kPairs[2 * (v & 0xfff)];
    dst[0] = hi[0];
    dst[1] = hi[1];
    dst[2] = lo[0];
    dst[3] = lo[1];
  }
}

}  // namespace

void Base64Encoder::append(std::string& out, std::string_view bytes) {
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  // Complete the group left over from the previous piece.
  if (waiting_count_ > 0) {
    unsigned char group[3] = {waiting_[0], waiting_[1], 0};
    std::size_t filled = waiting_count_;
    while (filled < 3 && n > 0) {
      group[filled++] = *src++;
      --n;
    }
    // The piece ran out before the group filled, for example one waiting byte plus a one-byte
    // piece: both bytes wait and nothing is written.
    if (filled < 3) {
      waiting_[0] = group[0];
      waiting_[1] = group[1];
      waiting_count_ = filled;
      return;
    }
    out.resize(out.size() + 4);
    encode_groups(group, 1, out.data() + out.size() - 4);
    waiting_count_ = 0;
  }
  const std::size_t groups = n / 3;
  const std::size_t start = out.size();
  out.resize(start + groups * 4);
  encode_groups(src, groups, out.data() + start);
  src += groups * 3;
  waiting_count_ = n - groups * 3;
  for (std::size_t i = 0; i < waiting_count_; ++i) waiting_[i] = src[i];
}

void Base64Encoder::finish(std::string& out) {
  if (waiting_count_ == 0) return;
  // A missing second byte counts as zero: one waiting byte 0x4d gives "TQ==", and two waiting
  // bytes give three characters and one "=".
  const std::uint32_t v = (std::uint32_t{waiting_[0]} << 16) | (waiting_count_ == 2 ? std::uint32_t{waiting_[1]} << 8 : 0);
  const char tail[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 0x3f],
                        waiting_count_ == 2 ? kAlphabet[(v >> 6) & 0x3f] : '=', '='};
  out.append(tail, 4);
  waiting_count_ = 0;
}
