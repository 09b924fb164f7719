#include "appshell/download_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class DownloadFile : public ::testing::Test {
 protected:
  void SetUp() override {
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
  appshell::Result<appshell::ReservedFile> reserve(std::string_view name, const fs::path& in = {}) {
    return appshell::reserve_download_file(in.empty() ? folder_.string() : in.string(), name,
                                           [this](const std::string& path) { return held_.count(path) > 0; });
  }

  fs::path folder_;
  std::set<std::string> held_;
};

TEST_F(DownloadFile, ExistingFilesLinksAndFoldersAreKeptAndSkipped) {
  write(folder_ / "bild.png", "gestern");
  fs::create_symlink(folder_ / "nirgends", folder_ / "bild (1).png");  // dangling: following it would create a file
  fs::create_directory(folder_ / "bild (2).png");

  auto reserved = reserve("bild.png");
  ASSERT_TRUE(reserved) << reserved.error();
  EXPECT_EQ(reserved.value().path, (folder_ / "bild (3).png").string());
  EXPECT_EQ(fs::file_size(reserved.value().path), 0u);
  EXPECT_EQ(read(folder_ / "bild.png"), "gestern");
  EXPECT_FALSE(fs::exists(folder_ / "nirgends"));
}

TEST_F(DownloadFile, ReservationsOfThisProcessAndOnDiskNeverShareAName) {
  auto first = reserve("x.png");
  auto second = reserve("x.png");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.value().path, (folder_ / "x.png").string());
  EXPECT_EQ(second.value().path, (folder_ / "x (1).png").string());

  // A name that a running download holds stays taken even while its file is briefly gone.
  held_.insert(first.value().path);
  fs::remove(first.value().path);
  auto third = reserve("x.png");
  ASSERT_TRUE(third);
  EXPECT_EQ(third.value().path, (folder_ / "x (2).png").string());
}

TEST_F(DownloadFile, AMissingFolderIsCreatedAnUnusableOneIsAnError) {
  auto nested = reserve("a.png", folder_ / "neu" / "Downloads");
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_TRUE(fs::exists(folder_ / "neu" / "Downloads" / "a.png"));

  write(folder_ / "datei", "kein Ordner");
  auto under_file = reserve("a.png", folder_ / "datei" / "Downloads");
  ASSERT_FALSE(under_file);
  EXPECT_NE(under_file.error().find("datei/Downloads"), std::string::npos) << under_file.error();
  EXPECT_EQ(read(folder_ / "datei"), "kein Ordner");
}

TEST_F(DownloadFile, OnlyTheUnwrittenReservedFileIsRemoved) {
  auto unwritten = reserve("leer.png");
  auto written = reserve("voll.png");
  auto replaced = reserve("ersetzt.png");
  ASSERT_TRUE(unwritten && written && replaced);
  write(written.value().path, "Bild");
  write(folder_ / "neu", "");
  fs::rename(folder_ / "neu", replaced.value().path);  // the same name, but another (empty) file now

  appshell::remove_if_unwritten(unwritten.value());
  appshell::remove_if_unwritten(written.value());
  appshell::remove_if_unwritten(replaced.value());
  EXPECT_FALSE(fs::exists(unwritten.value().path));
  EXPECT_EQ(read(written.value().path), "Bild");
  EXPECT_TRUE(fs::exists(replaced.value().path));
}

}  // namespace
