/*
 * Stores embedded files in a perfect-hash table keyed by path, looks them up, and decompresses
 * them with Brotli. Each path's SipHash value splits into three 32-bit parts. g picks one
 * displacement pair, and f1 and f2 combine with that pair to pick the entry slot.
 * build_perfect_hash searches, bucket by bucket, for pairs that send every key to a slot of its
 * own. find_file repeats the same arithmetic and then compares the stored path, because a path not
 * in the table still lands on some slot.
 */
#include "appshell/file_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <numeric>

#include "appshell/siphash.h"

namespace appshell {
namespace {

// Buckets hold about five keys each: 12 keys give 3 displacement pairs.
constexpr std::size_t kEntriesPerPair = 5;

}  // namespace

PathHash hash_path(std::uint64_t key, std::string_view path) {
  const Hash128 h = siphash13_128(0, key, path);
  // g is the high half of h1, f1 its low half, and f2 the low half of h2.
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1), static_cast<std::uint32_t>(h.h2)};
}

std::uint32_t displaced_index(const PathHash& hash, DisplacementPair pair, std::uint32_t entry_count) {
  const std::uint32_t mixed = pair.d2 + hash.f1 * pair.d1 + hash.f2;  // wraps modulo 2^32 on purpose
  return mixed % entry_count;
}

const EmbeddedFile* find_file(const FileTable& table, std::string_view path) {
  // With no pairs or no entries, the modulo below would divide by zero.
  if (table.displacements.empty() || table.entries.empty()) return nullptr;
  const PathHash hash = hash_path(table.key, path);
  const DisplacementPair pair = table.displacements[hash.g % table.displacements.size()];
  const EmbeddedFile& candidate =
      table.entries[displaced_index(hash, pair, static_cast<std::uint32_t>(table.entries.size()))];
  return candidate.path == path ? &candidate : nullptr;
}

std::optional<std::string> decompress_file(const EmbeddedFile& file) {
  // The output is sized to the recorded size; a stream that decodes to more or fewer bytes fails.
  std::string out(file.size, '\0');
  std::size_t decoded = out.size();
  const auto result =
      BrotliDecoderDecompress(file.compressed.size(), reinterpret_cast<const std::uint8_t*>(file.compressed.data()),
                              &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
  return out;
}

std::optional<PerfectHash> build_perfect_hash(std::span<const std::string> keys, std::uint64_t key) {
  const std::size_t n = keys.size();
  PerfectHash result;
  // No keys: empty displacements and order, which find_file treats as a table with nothing in it.
  if (n == 0) return result;
  const std::size_t pair_count = (n + kEntriesPerPair - 1) / kEntriesPerPair;

  std::vector<PathHash> hashes;
  hashes.reserve(n);
  for (const auto& k : keys) hashes.push_back(hash_path(key, k));

  std::vector<std::vector<std::size_t>> buckets(pair_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % pair_count].push_back(i);
  std::vector<std::size_t> bucket_order(pair_count);
  std::iota(bucket_order.begin(), bucket_order.end(), 0);
  // Largest buckets first: they are the hardest to place while the table is still empty.
  std::stable_sort(bucket_order.begin(), bucket_order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  result.displacements.assign(pair_count, {0, 0});
  constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  // order[slot] is the index of the key placed at that slot; kFree marks an open slot.
  result.order.assign(n, kFree);
  std::vector<std::uint32_t> slots;
  const auto count = static_cast<std::uint32_t>(n);

  for (std::size_t bucket : bucket_order) {
    if (buckets[bucket].empty()) continue;
    bool placed = false;
    // Tries every d1 and d2 below n, so one bucket may cost n*n attempts before the build gives
    // up.
    for (std::uint32_t d1 = 0; d1 < count && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < count && !placed; ++d2) {
        slots.clear();
        for (std::size_t i : buckets[bucket]) {
          const std::uint32_t slot = displaced_index(hashes[i], {d1, d2}, count);
          // A clash with an earlier bucket or within this bucket rejects the pair; the size check
          // below then skips it.
          if (result.order[slot] != kFree || std::find(slots.begin(), slots.end(), slot) != slots.end()) break;
          slots.push_back(slot);
        }
        if (slots.size() != buckets[bucket].size()) continue;
        for (std::size_t j = 0; j < slots.size(); ++j) result.order[slots[j]] = buckets[bucket][j];
        result.displacements[bucket] = {d1, d2};
        placed = true;
      }
    }
    // One bucket that cannot be placed fails the whole build, with no partial table returned.
    if (!placed) return std::nullopt;
  }
  return result;
}

}  // namespace appshell
