#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appshell/result.h"

namespace appshell::path_ops {

// POSIX path text operations; none of them touches the file system.
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& parts);
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
std::string dirname(std::string_view path);
std::string basename(std::string_view path, std::string_view strip_extension = {});
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);

// A standard folder by name ("home", "download", "app_data", ...), for the app of `identifier`.
Result<std::string> standard_directory(std::string_view name, std::string_view identifier);

}  // namespace appshell::path_ops
