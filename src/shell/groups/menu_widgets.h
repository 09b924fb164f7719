#pragma once
#include <gtk/gtk.h>

#include <memory>

#include "menu_export.h"

namespace appshell {

class ShellAccess;

// A menu bar put into a window; the bar goes away with the window.
struct WindowBar {
  WindowBar() = default;
  WindowBar(const WindowBar&) = delete;
  WindowBar& operator=(const WindowBar&) = delete;
  ~WindowBar();

  std::shared_ptr<MenuItem> menu;
  GtkWidget* bar = nullptr;  // weak: GTK clears it when the bar is destroyed
  std::unique_ptr<ExportedMenu> exported;
};

// Shows `exported` as the window's bar. The bar goes above the window's content, which moves into a vertical box
// the first time; a bar already shown takes the new menu.
void install_window_bar(GtkWindow* window, WindowBar& entry, std::unique_ptr<ExportedMenu> exported);

// Pops `menu` up over `anchor`, pointing at `at` (logical pixels within the anchor). The popover and the menu
// live until it closes.
void show_popup_menu(GtkWidget* anchor, std::shared_ptr<ExportedMenu> menu, const GdkRectangle& at);

// What picking a native item does: quit closes every window; the editing actions go to the focused web view.
void run_native(ShellAccess& shell, NativeAction action);

}  // namespace appshell
