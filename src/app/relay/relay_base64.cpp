#include "relay_base64.h"

#include <array>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RELAY_BASE64_AVX2 1
#endif

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits, one lookup for both: the ends of pieces and machines without AVX2.
constexpr std::array<char, 4096 * 2> make_pair_table() {
  std::array<char, 4096 * 2> table{};
  for (std::size_t i = 0; i < 4096; ++i) {
    table[2 * i] = kAlphabet[i >> 6];
    table[2 * i + 1] = kAlphabet[i & 0x3f];
  }
  return table;
}

constexpr std::array<char, 4096 * 2> kPairs = make_pair_table();

// Encodes `groups` whole 3-byte groups from `src` into `dst`, one group at a time.
void encode_groups_scalar(const unsigned char* src, std::size_t groups, char* dst) {
  for (; groups > 0; --groups, src += 3, dst += 4) {
    const std::uint32_t v = (std::uint32_t{src[0]} << 16) | (std::uint32_t{src[1]} << 8) | src[2];
    const char* hi = &kPairs[2 * (v >> 12)];
    const char* lo = &kPairs[2 * (v & 0xfff)];
    dst[0] = hi[0];
    dst[1] = hi[1];
    dst[2] = lo[0];
    dst[3] = lo[1];
  }
}

#ifdef RELAY_BASE64_AVX2
// 24 bytes to 32 characters per step in vector registers: a 64 MiB body encodes several times faster than one
// group at a time. Each 128-bit lane takes 12 bytes; the bit shuffling and the offset table follow the well-known
// SIMD form (pshufb to spread the groups, two multiplies to place the 6-bit indices, a 16-entry offset lookup).
// Returns the groups it encoded; it reads 4 bytes past the last group, so it stops while those are still in `src`.
__attribute__((target("avx2"))) std::size_t encode_groups_avx2(const unsigned char* src, std::size_t groups,
                                                               char* dst) {
  const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                          1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  // Added to an index by its class: a-z (0), 0-9 (1 to 10), "+" (11), "/" (12), A-Z (13).
  const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,  //
                                           'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                           '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  std::size_t done = 0;
  for (; groups - done >= 10; done += 8, src += 24, dst += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 12));
    const __m256i in = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread);
    const __m256i upper =
        _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0fc0fc00)), _mm256_set1_epi32(0x04000040));
    const __m256i lower =
        _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003f03f0)), _mm256_set1_epi32(0x01000010));
    const __m256i indices = _mm256_or_si256(upper, lower);
    __m256i classes = _mm256_subs_epu8(indices, _mm256_set1_epi8(51));
    const __m256i letters_upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), indices);
    classes = _mm256_or_si256(classes, _mm256_and_si256(letters_upper, _mm256_set1_epi8(13)));
    const __m256i text = _mm256_add_epi8(_mm256_shuffle_epi8(offsets, classes), indices);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), text);
  }
  return done;
}

bool has_avx2() {
  static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return yes;
}
#endif

// Encodes `groups` whole 3-byte groups from `src` into `dst`.
void encode_groups(const unsigned char* src, std::size_t groups, char* dst) {
#ifdef RELAY_BASE64_AVX2
  if (has_avx2()) {
    const std::size_t done = encode_groups_avx2(src, groups, dst);
    src += done * 3;
    dst += done * 4;
    groups -= done;
  }
#endif
  encode_groups_scalar(src, groups, dst);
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
  const std::uint32_t v =
      (std::uint32_t{waiting_[0]} << 16) | (waiting_count_ == 2 ? std::uint32_t{waiting_[1]} << 8 : 0);
  const char tail[4] = {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 0x3f],
                        waiting_count_ == 2 ? kAlphabet[(v >> 6) & 0x3f] : '=', '='};
  out.append(tail, 4);
  waiting_count_ = 0;
}
