#pragma once
#include <variant>

#include "appshell/result.h"

namespace appshell {

// Success without a value, or an error text.
using Outcome = Result<std::monostate>;
inline Outcome success() { return std::monostate{}; }

}  // namespace appshell
