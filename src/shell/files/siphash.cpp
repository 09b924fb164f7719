/*
 * Computes 128-bit SipHash values, with C rounds per 8-byte block and D rounds per finalization
 * stage; the 1-3 and 2-4 forms are instantiated. Input is read as little-endian words. The last
 * word carries the leftover bytes and the low byte of the length.
 */
#include "appshell/siphash.h"

#include <algorithm>

namespace appshell {
namespace {

// Called only with 13, 16, 17, 21 and 32, so neither shift reaches 64.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v = 0;
  // Builds from p[7] down to p[0], so p[0] lands in the low byte on any host byte order.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

template <int C, int D>
Hash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  State s{0x736f6d6570736575ULL ^ k0, 0x646f72616e646f6dULL ^ k1 ^ 0xee, 0x6c7967656e657261ULL ^ k0,
          0x7465646279746573ULL ^ k1};
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // Rounds down to a multiple of 8: a 13-byte input has 8 bytes in whole blocks and 5 in the tail.
  const std::size_t whole = data.size() & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = load_le64(bytes + i);
    s.v3 ^= m;
    s.rounds(C);
    s.v0 ^= m;
  }
  unsigned char tail[8] = {};
  std::copy(bytes + whole, bytes + data.size(), tail);  // an empty view may have no data at all: copy nothing
  // Only the length's low 8 bits fit in the top byte, so a length of 256 contributes 0 there.
  const std::uint64_t last = load_le64(tail) | (static_cast<std::uint64_t>(data.size()) << 56);
  s.v3 ^= last;
  s.rounds(C);
  s.v0 ^= last;

  s.v2 ^= 0xee;
  s.rounds(D);
  const std::uint64_t h1 = s.fold();
  s.v1 ^= 0xdd;
  s.rounds(D);
  return {h1, s.fold()};
}

template Hash128 siphash128<1, 3>(std::uint64_t, std::uint64_t, std::string_view);
template Hash128 siphash128<2, 4>(std::uint64_t, std::uint64_t, std::string_view);

}  // namespace appshell
