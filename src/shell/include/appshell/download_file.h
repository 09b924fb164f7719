#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace appshell {

// A file that a download of this process has claimed: created empty, and only by us.
struct ReservedFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// The user's download folder (XDG), or the home folder when none is set up.
std::string download_folder();

// Why no file was reserved: the folder cannot be created or written into, or every numbered variant of the name is
// taken in it. `detail` says what failed in the system's words, for the log.
struct NoDownloadFile {
  enum class Reason { folder_unusable, names_used_up };
  Reason reason;
  std::string detail;
};

// Creates the first free variant of a clean name in `folder` ("name.png", "name (1).png", ...), and the folder
// first when it is missing. The file is created exclusively, so no existing file and no file that another
// program creates meanwhile is touched; `in_use` names the paths that downloads of this process still hold
// although they may not exist right now.
std::variant<ReservedFile, NoDownloadFile> reserve_download_file(
    const std::string& folder, std::string_view clean_name, const std::function<bool(const std::string& path)>& in_use);

// Removes a reserved file that no download wrote into: only while it is still the file created and empty.
void remove_if_unwritten(const ReservedFile& file);

}  // namespace appshell
