/*
 * Picks the folder for downloads and reserves a fresh, empty file there under the first free
 * numbered form of a cleaned name. The reservation records the file's device and inode.
 * remove_if_unwritten deletes only that same file, and only while it is still empty.
 */
#include "appshell/download_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "appshell/download_name.h"

namespace appshell {

std::string download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Falls back to the home folder when no download folder is configured.
  return folder ? folder : g_get_home_dir();
}

std::variant<ReservedFile, NoDownloadFile> reserve_download_file(
    const std::string& folder, std::string_view clean_name,
    const std::function<bool(const std::string& path)>& in_use) {
  using enum NoDownloadFile::Reason;
  // Succeeds also when the folder already exists, so only a real failure ends the reservation
  // here.
  if (g_mkdir_with_parents(folder.c_str(), 0777) != 0)
    return NoDownloadFile{folder_unusable, "cannot create the download folder " + folder + ": " + std::strerror(errno)};
  ReservedFile file;
  std::string error;
  const auto claimed = claim_free_download_name(clean_name, [&](const std::string& name) {
    g_autofree gchar* joined = g_build_filename(folder.c_str(), name.c_str(), nullptr);
    const std::string path(joined);
    if (in_use(path)) return NameClaim::taken;
    // O_EXCL: an existing file, directory or symbolic link under that name is never opened.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) return NameClaim::taken;
      error = "cannot create " + path + ": " + std::strerror(errno);
      return NameClaim::failed;
    }
    struct stat created {};
    // Device and inode identify this exact file later, even if something else takes its name.
    fstat(fd, &created);
    close(fd);
    file = {path, created.st_dev, created.st_ino};
    return NameClaim::claimed;
  });
  if (!claimed) {
    // A claim that failed for a reason other than EEXIST left its message in error; with no
    // message, all numbered names were taken.
    if (!error.empty()) return NoDownloadFile{folder_unusable, error};
    return NoDownloadFile{names_used_up,
                          "every numbered name for " + std::string(clean_name) + " is taken in " + folder};
  }
  return file;
}

void remove_if_unwritten(const ReservedFile& file) {
  struct stat now {};
  // lstat reports a symbolic link's own inode, so a link put in the file's place never matches.
  if (lstat(file.path.c_str(), &now) != 0) return;
  if (now.st_dev == file.device && now.st_ino == file.inode && now.st_size == 0) g_unlink(file.path.c_str());
}

}  // namespace appshell
