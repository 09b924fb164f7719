#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "appshell/result.h"

namespace appshell {

// A file that a download of this process has claimed: created empty, and only by us.
struct ReservedFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// The user's download folder (XDG), or the home folder when none is set up.
std::string download_folder();

// Creates the first free variant of a clean name in `folder` ("name.png", "name (1).png", ...), and the folder
// first when it is missing. The file is created exclusively, so no existing file and no file that another
// program creates meanwhile is touched; `in_use` names the paths that downloads of this process still hold
// although they may not exist right now.
Result<ReservedFile> reserve_download_file(const std::string& folder, std::string_view clean_name,
                                           const std::function<bool(const std::string& path)>& in_use);

// Removes a reserved file that no download wrote into: only while it is still the file created and empty.
void remove_if_unwritten(const ReservedFile& file);

}  // namespace appshell
