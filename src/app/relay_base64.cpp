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

}  // namespace

void append_base64(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + base64_length(bytes.size()));
  char* dst = out.data() + start;
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();

  for (; n >= 3; n -= 3, src += 3, dst += 4) {
    const std::uint32_t v = (std::uint32_t{src[0]} << 16) | (std::uint32_t{src[1]} << 8) | src[2];
    const char* hi = &kPairs[2 * (v >> 12)];
    const char* lo = &kPairs[2 * (v & 0xfff)];
    dst[0] = hi[0];
    dst[1] = hi[1];
    dst[2] = lo[0];
    dst[3] = lo[1];
  }
  if (n == 0) return;
  const std::uint32_t v = (std::uint32_t{src[0]} << 16) | (n == 2 ? std::uint32_t{src[1]} << 8 : 0);
  dst[0] = kAlphabet[v >> 18];
  dst[1] = kAlphabet[(v >> 12) & 0x3f];
  dst[2] = n == 2 ? kAlphabet[(v >> 6) & 0x3f] : '=';
  dst[3] = '=';
}
