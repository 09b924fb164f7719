#pragma once
#include <cstdint>
#include <string_view>

namespace appshell {

struct Hash128 {
  std::uint64_t h1;  // first 64-bit half of the digest (little-endian)
  std::uint64_t h2;  // second half
};

// SipHash with C compression and D finalisation rounds, 128-bit output, over the bytes of `data`.
template <int C, int D>
Hash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::string_view data);

// The file table's hash: SipHash-1-3, first key word 0, second key word = the table's hash key.
inline Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  return siphash128<1, 3>(k0, k1, data);
}

}  // namespace appshell
