#pragma once
#include "appshell/app_context.h"
#include "appshell/file_table.h"
#include "appshell/permissions.h"

// The table and script hash list compiled into the program (see add_file_table).
extern const appshell::EmbeddedFiles embedded_files;

inline constexpr const char* kProductName = "Pemblo Velmora";

// The label of the one window the setup hook opens, and the only label the permission set grants to.
inline constexpr const char* kMainWindowLabel = "main";

// The permission set from the one grant rule: the main window's local pages get the default sets of the shell's
// bundle and of the url-opener group.
appshell::Result<appshell::PermissionSet> app_permission_set();

// Builds the application context once, on the start-up thread. An error is carried back for the start-up to report.
appshell::Result<appshell::AppContext> build_app_context(appshell::EmbeddedFiles files);
