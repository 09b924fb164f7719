#pragma once
#include <string>
#include <string_view>

#include "appshell/result.h"

namespace appshell {

// $XDG_DATA_HOME/<identifier>, created owner-only (0700) because it holds the pages' local storage,
// and made owner-only again if it exists with wider rights.
Result<std::string> prepare_profile_dir(std::string_view data_home, std::string_view identifier);

}  // namespace appshell
