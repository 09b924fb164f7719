#pragma once
#include "appshell/application.h"

// The setup hook: opens the one main window on the start page.
appshell::Outcome setup_main_window(appshell::App& app);
