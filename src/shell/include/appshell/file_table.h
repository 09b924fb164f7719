#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace appshell {

// One embedded file: its absolute path ("/index.html") and the whole file as one Brotli stream.
struct EmbeddedFile {
  std::string_view path;
  std::string_view compressed;
  std::size_t size;  // uncompressed length, so a read allocates once
};

struct DisplacementPair {
  std::uint32_t d1;
  std::uint32_t d2;
};

// Read-only data compiled into the program; the views point into it, nothing is copied.
struct FileTable {
  std::span<const DisplacementPair> displacements;  // one pair per five entries
  std::span<const EmbeddedFile> entries;            // in the order the perfect hash assigns
  std::uint64_t key = 0;                            // second SipHash key word, chosen by the build
};

// The table with its script hash list ("'sha256-<base64>'" per script file).
struct EmbeddedFiles {
  FileTable table;
  std::span<const std::string_view> script_hashes;
};

// Where a key lies, given the table's displacement pair for it. One hash, no probing.
struct PathHash {
  std::uint32_t g;  // selects the displacement pair
  std::uint32_t f1;
  std::uint32_t f2;
};
PathHash hash_path(std::uint64_t key, std::string_view path);
std::uint32_t displaced_index(const PathHash& hash, DisplacementPair pair, std::uint32_t entry_count);

// Exact, case-sensitive lookup: one hash and one comparison.
const EmbeddedFile* find_file(const FileTable& table, std::string_view path);

// Decompresses the whole file into a new buffer on every call (no cache). Nothing when the
// stream is corrupt, which only a broken build could produce.
std::optional<std::string> decompress_file(const EmbeddedFile& file);

// Build-time side: displacement pairs that put every key at its own position, and for each
// position the index of the key placed there. Nothing when no pairs exist for this hash key.
struct PerfectHash {
  std::vector<DisplacementPair> displacements;
  std::vector<std::size_t> order;  // order[position] = index into the keys
};
std::optional<PerfectHash> build_perfect_hash(std::span<const std::string> keys, std::uint64_t key);

}  // namespace appshell
