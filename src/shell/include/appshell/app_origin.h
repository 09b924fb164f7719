#pragma once

namespace appshell {

// The application-local origin: the shell serves its embedded files there, and a page there is the application's own.
inline constexpr const char* kAppScheme = "appshell";
inline constexpr const char* kAppOrigin = "appshell://localhost";

}  // namespace appshell
