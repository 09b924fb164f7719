#pragma once
#include <string>
#include <string_view>

namespace appshell {

// What the notice strip says about downloads. The program supplies them in its own language; the shell's own are
// plain English. Each text is given what it names as the user reads it: a path, a file name, a folder.
struct DownloadTexts {
  std::string (*saved)(std::string_view path) = [](std::string_view path) { return "Saved to " + std::string(path); };
  // A download that failed after it had a name, and one that failed before.
  std::string (*not_saved)(std::string_view name) = [](std::string_view name) {
    return "Download failed: \"" + std::string(name) + "\" was not saved.";
  };
  std::string not_saved_unnamed = "Download failed: the file was not saved.";
  // No file could be made for a download: the folder cannot be created or written into, or every numbered variant
  // of the name is taken there.
  std::string (*folder_unusable)(std::string_view folder) = [](std::string_view folder) {
    return "Download failed: nothing can be saved in the folder \"" + std::string(folder) + "\".";
  };
  std::string (*names_used_up)(std::string_view name, std::string_view folder) = [](std::string_view name,
                                                                                    std::string_view folder) {
    return "Download failed: every numbered name for \"" + std::string(name) + "\" in the folder \"" +
           std::string(folder) + "\" is taken.";
  };
};

}  // namespace appshell
