/*
 * Checks the embedded file table. SipHash must match known vectors, and every fixture file must be
 * found under its path key with its bytes unchanged after decompression. Lookups must be exact,
 * the script hashes must have their quoted form, and the perfect-hash builder must give each of a
 * large set of keys a position of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "appshell/file_table.h"
#include "appshell/siphash.h"

extern const appshell::EmbeddedFiles fixture_files;

namespace {

// Binary mode, so bytes compare exactly, with no newline translation on any platform.
std::string read_fixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

// Reference vectors of SipHash-2-4 with 128-bit output (key 00..0f, messages of 0, 1 and 9 bytes 00 01 ..): the
// same code with 1 and 3 rounds hashes the table's keys.
TEST(SipHash, MatchesReferenceVectors) {
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  // h1 and h2 are the two 64-bit halves of the 128-bit result.
  const auto empty = appshell::siphash128<2, 4>(k0, k1, "");
  EXPECT_EQ(empty.h1, 0xe6a825ba047f81a3ULL);
  EXPECT_EQ(empty.h2, 0x930255c71472f66dULL);
  const auto no_data = appshell::siphash128<2, 4>(k0, k1, std::string_view());  // data() is null
  EXPECT_EQ(no_data.h1, empty.h1);
  EXPECT_EQ(no_data.h2, empty.h2);
  const auto one = appshell::siphash128<2, 4>(k0, k1, std::string_view("\x00", 1));
  EXPECT_EQ(one.h1, 0x44af996bd8c187daULL);
  EXPECT_EQ(one.h2, 0x45fc229b11597634ULL);
  std::string nine;
  for (char c = 0; c < 9; ++c) nine.push_back(c);
  const auto longer = appshell::siphash128<2, 4>(k0, k1, nine);  // one whole block and a tail
  EXPECT_EQ(longer.h1, 0xabbad90a06994426ULL);
  EXPECT_EQ(longer.h2, 0xed716dbb028b7fc4ULL);
}

TEST(FileTable, EveryFixtureFileIsFoundWithItsExactBytes) {
  const std::filesystem::path root = SHELL_FIXTURE_DIR;
  std::size_t files = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    ++files;
    // The key is "/" plus the path relative to the fixture folder, with forward slashes on every
    // platform, matching the table's key form.
    const std::string key = "/" + std::filesystem::relative(item.path(), root).generic_string();
    const appshell::EmbeddedFile* found = appshell::find_file(fixture_files.table, key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(appshell::decompress_file(*found), read_fixture(item.path())) << key;
  }
  // The table holds exactly one entry per fixture file, no more.
  EXPECT_EQ(files, fixture_files.table.entries.size());
  // One displacement pair per five keys, rounded up; for example, 7 files give (7 + 4) / 5 = 2.
  EXPECT_EQ(fixture_files.table.displacements.size(), (files + 4) / 5);
}

TEST(FileTable, LookupIsExactAndCaseSensitive) {
  const auto& table = fixture_files.table;
  ASSERT_NE(appshell::find_file(table, "/index.html"), nullptr);
  // Lookup applies no normalizing: a missing leading slash, different case, a trailing or doubled
  // slash, a truncated name, and folder names all miss.
  for (const char* absent : {"index.html", "/Index.html", "/INDEX.HTML", "/index.html/", "//index.html", "/index.htm",
                             "/folder", "/folder/", ""})
    EXPECT_EQ(appshell::find_file(table, absent), nullptr) << absent;
  // An empty table finds nothing.
  EXPECT_EQ(appshell::find_file(appshell::FileTable{}, "/index.html"), nullptr);
}

TEST(FileTable, ScriptHashesAreQuotedSha256OfEachScript) {
  // probe.js is the fixture's only script; its digest was taken with openssl.
  ASSERT_EQ(fixture_files.script_hashes.size(), 1u);
  EXPECT_EQ(fixture_files.script_hashes[0], "'sha256-QHZtbVmtQ2f6Pkz/SMr/7PkViizk6N2yCZjuEfhq3m4='");
  // One quote, "sha256-", 44 base64 characters for the 32-byte digest, and a closing quote: 1 + 7
  // + 44 + 1 = 53.
  EXPECT_EQ(fixture_files.script_hashes[0].size(), 53u);
}

TEST(PerfectHash, PlacesEveryKeyOfALargeSetAtItsOwnPosition) {
  constexpr int kKeys = 2000;
  std::vector<std::string> keys;
  keys.reserve(kKeys);
  for (int i = 0; i < kKeys; ++i) keys.push_back("/assets/icons/item-" + std::to_string(i) + ".png");
  const std::uint64_t key = 0x1234567890abcdefULL;
  // 2000 keys get 400 displacement pairs, one per five keys, as the fixture table also shows.
  const auto hash = appshell::build_perfect_hash(keys, key);
  ASSERT_TRUE(hash);
  ASSERT_EQ(hash->displacements.size(), 400u);
  // order maps each position to a key index; 2000 distinct values show that it is a permutation of
  // all keys.
  std::set<std::size_t> placed(hash->order.begin(), hash->order.end());
  EXPECT_EQ(placed.size(), keys.size());
  for (std::size_t position = 0; position < keys.size(); ++position) {
    // Hashing the key at a position, picking its pair by h.g modulo 400 and displacing must lead
    // back to that same position.
    const auto h = appshell::hash_path(key, keys[hash->order[position]]);
    const auto pair = hash->displacements[h.g % hash->displacements.size()];
    EXPECT_EQ(appshell::displaced_index(h, pair, static_cast<std::uint32_t>(keys.size())), position);
  }
}

TEST(FileTable, CorruptStreamGivesNothing) {
  const appshell::EmbeddedFile broken{"/x", "not brotli at all", 5};
  // Bytes that are not a valid Brotli stream must yield nothing rather than partial output.
  EXPECT_FALSE(appshell::decompress_file(broken));
}
