/*
 * Exercises reserve_download_file and remove_if_unwritten in a fresh temporary folder for each
 * test. Every reservation goes through try_reserve. Its callback reports a path as held only when
 * the path is in held_, which the tests fill with names that running downloads keep. What lies on
 * disk the function finds for itself. reserve turns a NoDownloadFile into an exception, so a
 * reservation that should succeed ends the test with its detail.
 */
#include "appshell/download_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>

#include "appshell/download_name.h"

namespace fs = std::filesystem;
using appshell::NoDownloadFile;
using appshell::ReservedFile;

namespace {

class DownloadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed; on failure it
    // returns null and the test fails before its body runs.
    std::string pattern = (fs::temp_directory_path() / "download-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  static std::string read(const fs::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
  }
  // An empty `in` means the fixture's folder; the callback knows only held_, nothing on disk.
  std::variant<ReservedFile, NoDownloadFile> try_reserve(std::string_view name, const fs::path& in = {}) {
    return appshell::reserve_download_file(in.empty() ? folder_.string() : in.string(), name,
                                           [this](const std::string& path) { return held_.count(path) > 0; });
  }
  // A reservation that must succeed; when it does not, the test fails with the reason.
  ReservedFile reserve(std::string_view name, const fs::path& in = {}) {
    auto reserved = try_reserve(name, in);
    if (const auto* none = std::get_if<NoDownloadFile>(&reserved)) throw std::runtime_error(none->detail);
    return std::get<ReservedFile>(std::move(reserved));
  }

  fs::path folder_;
  std::set<std::string> held_;
};

TEST_F(DownloadFile, ExistingFilesLinksAndFoldersAreKeptAndSkipped) {
  write(folder_ / "bild.png", "gestern");
  fs::create_symlink(folder_ / "nirgends", folder_ / "bild (1).png");  // dangling: following it would create a file
  fs::create_directory(folder_ / "bild (2).png");

  const auto reserved = reserve("bild.png");
  // bild.png, bild (1).png and bild (2).png are taken by a file, a dangling link and a folder, so
  // the first free number is 3, and the new file is created empty.
  EXPECT_EQ(reserved.path, (folder_ / "bild (3).png").string());
  EXPECT_EQ(fs::file_size(reserved.path), 0u);
  EXPECT_EQ(read(folder_ / "bild.png"), "gestern");
  EXPECT_FALSE(fs::exists(folder_ / "nirgends"));
}

TEST_F(DownloadFile, ReservationsOfThisProcessAndOnDiskNeverShareAName) {
  const auto first = reserve("x.png");
  const auto second = reserve("x.png");
  EXPECT_EQ(first.path, (folder_ / "x.png").string());
  EXPECT_EQ(second.path, (folder_ / "x (1).png").string());

  // A name that a running download holds stays taken even while its file is briefly gone.
  held_.insert(first.path);
  fs::remove(first.path);
  // x.png is taken through held_ and x (1).png by its file on disk, so the third reservation gets
  // number 2.
  EXPECT_EQ(reserve("x.png").path, (folder_ / "x (2).png").string());
}

TEST_F(DownloadFile, AMissingFolderIsCreatedAnUnusableOneIsAnError) {
  reserve("a.png", folder_ / "neu" / "Downloads");
  EXPECT_TRUE(fs::exists(folder_ / "neu" / "Downloads" / "a.png"));

  write(folder_ / "datei", "kein Ordner");
  // A regular file stands where a folder would have to be made, so the reason is folder_unusable,
  // the detail names the path, and the file keeps its content.
  const auto under_file = try_reserve("a.png", folder_ / "datei" / "Downloads");
  const auto* none = std::get_if<NoDownloadFile>(&under_file);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->reason, NoDownloadFile::Reason::folder_unusable);
  EXPECT_NE(none->detail.find("datei/Downloads"), std::string::npos) << none->detail;
  EXPECT_EQ(read(folder_ / "datei"), "kein Ordner");
}

// Every numbered name taken, on disk or by downloads still running, is no fault of the folder: the user is told so.
TEST_F(DownloadFile, EveryNameTakenIsToldApartFromAnUnusableFolder) {
  write(folder_ / "voll.png", "");
  // Only voll.png exists on disk; numbers 1 to kMaxDownloadNumber are held in memory, so no
  // candidate is free.
  for (unsigned n = 1; n <= appshell::kMaxDownloadNumber; ++n)
    held_.insert((folder_ / appshell::numbered_download_name("voll.png", n)).string());
  const auto all_taken = try_reserve("voll.png");
  const auto* none = std::get_if<NoDownloadFile>(&all_taken);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->reason, NoDownloadFile::Reason::names_used_up) << none->detail;
  // Trying every name created nothing: the folder still holds only voll.png.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

  // One name set free is taken again.
  held_.erase((folder_ / "voll (9999).png").string());
  // 9999 is the last number tried (see the name tests), so freeing it makes it the only free
  // candidate.
  EXPECT_EQ(reserve("voll.png").path, (folder_ / "voll (9999).png").string());
}

TEST_F(DownloadFile, OnlyTheUnwrittenReservedFileIsRemoved) {
  const auto unwritten = reserve("leer.png");
  const auto written = reserve("voll.png");
  const auto replaced = reserve("ersetzt.png");
  write(written.path, "Bild");
  write(folder_ / "neu", "");
  fs::rename(folder_ / "neu", replaced.path);  // the same name, but another (empty) file now

  // replaced keeps its path but is another file; only the reserved file that is still empty is
  // removed, so written and replaced both stay.
  appshell::remove_if_unwritten(unwritten);
  appshell::remove_if_unwritten(written);
  appshell::remove_if_unwritten(replaced);
  EXPECT_FALSE(fs::exists(unwritten.path));
  EXPECT_EQ(read(written.path), "Bild");
  EXPECT_TRUE(fs::exists(replaced.path));
}

}  // namespace
