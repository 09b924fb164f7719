/*
 * Tests the naming rules behind downloads, all without the file system. clean_download_name
 * reduces a suggested name to its last path part, drops leading dots, replaces control characters
 * and cuts it to a length. numbered_download_name puts " (n)" before the last extension.
 * claim_free_download_name offers numbered candidates to a callback that answers claimed, taken or
 * failed.
 */
#include "appshell/download_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using appshell::clean_download_name;
using appshell::NameClaim;

TEST(DownloadName, CleaningTable) {
  struct Case {
    std::string suggested;
    std::string clean;
  } cases[] = {
      {"Pemblo_Velmora_flux-schnell_1.png", "Pemblo_Velmora_flux-schnell_1.png"},
      {"../x.png", "x.png"},
      {"../../../../etc/passwd", "passwd"},
      {"a/b\\c.png", "c.png"},
      {"..\\..\\Autostart\\x.desktop", "x.desktop"},
      {"/abs/olute.png", "olute.png"},
      {".hidden", "hidden"},
      {"../.bashrc", "bashrc"},
      {"...png", "png"},
      {"...", "Download"},
      {".", "Download"},
      {"..", "Download"},
      {"", "Download"},
      {"ordner/", "Download"},
      {"zeile\neins\t.png", "zeile_eins_.png"},
      {"\x7f.png", "_.png"},
      {"a.b.c..png", "a.b.c..png"},
      {"Bild mit Leerzeichen (2).png", "Bild mit Leerzeichen (2).png"},
      {"Grüße.png", "Grüße.png"},
      {"name.", "name."},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_download_name(c.suggested), c.clean) << "suggested: " << c.suggested;
}

TEST(DownloadName, LongNamesLeaveRoomForTheHighestNumberAndKeepTheirExtension) {
  const std::string stem(400, 'a');
  const auto plain = clean_download_name(stem + ".png");
  // With the highest number added the name is exactly 255 bytes; " (9999)" is 7 bytes, so a plain
  // name may take 248, and the extension survives the cut.
  EXPECT_EQ(appshell::numbered_download_name(plain, appshell::kMaxDownloadNumber).size(), 255u);
  EXPECT_TRUE(plain.ends_with("a.png"));

  // Cut between characters, never inside one (ä is two bytes).
  std::string umlauts;
  for (int i = 0; i < 200; ++i) umlauts += "ä";
  const auto cut = clean_download_name(umlauts + ".png");
  EXPECT_LE(cut.size(), 248u);
  // Each ä is two bytes, so an even length without ".png" shows no character was split.
  EXPECT_EQ((cut.size() - 4) % 2, 0u);
  EXPECT_TRUE(cut.ends_with("ä.png"));

  // An "extension" that is most of the name is no extension.
  const auto no_extension = clean_download_name("a." + stem);
  // With 400 bytes after the dot, the name is cut from its end as if it had no extension, keeping
  // its start.
  EXPECT_EQ(no_extension.size(), 248u);
  EXPECT_TRUE(no_extension.starts_with("a.aaa"));
}

TEST(DownloadName, NumberedVariants) {
  // Number 0 leaves the name as it is; the number goes before the last dot only, so a.tar.gz
  // becomes a.tar (2).gz, and an existing "(1)" is not counted up.
  struct Case {
    const char* name;
    unsigned number;
    const char* numbered;
  } cases[] = {
      {"name.png", 0, "name.png"},     {"name.png", 1, "name (1).png"}, {"name.png", 12, "name (12).png"},
      {"name", 1, "name (1)"},         {"a.tar.gz", 2, "a.tar (2).gz"}, {"name (1).png", 1, "name (1) (1).png"},
      {"Download", 3, "Download (3)"},
  };
  for (const auto& c : cases) EXPECT_EQ(appshell::numbered_download_name(c.name, c.number), c.numbered);
}

TEST(DownloadName, FirstFreeNameTable) {
  struct Case {
    const char* name;
    std::set<std::string> existing;
    const char* chosen;
  } cases[] = {
      {"name.png", {}, "name.png"},
      {"name.png", {"name.png"}, "name (1).png"},
      {"name.png", {"name.png", "name (1).png"}, "name (2).png"},
      {"name.png", {"name.png", "name (2).png"}, "name (1).png"},
      {"name.png", {"name (1).png"}, "name.png"},
      {"name (1).png", {"name (1).png"}, "name (1) (1).png"},
      {"name", {"name", "name.png"}, "name (1)"},
      {"name.png", {"name.PNG"}, "name.png"},
  };
  for (const auto& c : cases) {
    std::set<std::string> tried;
    // The callback answers taken for names in existing and claimed for others, and asserts that no
    // candidate is offered twice. The lowest free number wins, the bare name first, so gaps are
    // filled; case differences make different names.
    const auto chosen = appshell::claim_free_download_name(c.name, [&](const std::string& candidate) {
      EXPECT_TRUE(tried.insert(candidate).second) << "tried twice: " << candidate;
      return c.existing.count(candidate) ? NameClaim::taken : NameClaim::claimed;
    });
    EXPECT_EQ(chosen, std::optional<std::string>(c.chosen)) << c.name;
  }
}

TEST(DownloadName, NoNameWhenClaimingFailsOrEveryNumberIsTaken) {
  int calls = 0;
  // A failed claim ends the search after one call instead of trying the next number.
  EXPECT_EQ(appshell::claim_free_download_name("x.png", [&](const std::string&) { return ++calls, NameClaim::failed; }),
            std::nullopt);
  EXPECT_EQ(calls, 1);

  std::string last;
  // When every candidate is taken the result is nullopt, and the last candidate tried carries
  // 9999.
  EXPECT_EQ(
      appshell::claim_free_download_name("x.png", [&](const std::string& c) { return last = c, NameClaim::taken; }),
      std::nullopt);
  EXPECT_EQ(last, "x (9999).png");
}
