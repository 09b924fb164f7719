#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "appshell/gobject_ptr.h"
#include "menu_model.h"

namespace appshell {

// Called on the main thread when the user picks an item.
using MenuActivated = std::function<void(const std::shared_ptr<MenuItem>& item)>;

// A GTK menu model of `menu` with one action per item, named "<action_prefix>i<rid>"; refused when `menu` is
// too large to show (menu_size_refusal).
struct ExportedMenu {
  GObjectPtr<GMenuModel> model;
  GObjectPtr<GSimpleActionGroup> actions;
};
Result<std::unique_ptr<ExportedMenu>> export_menu(const MenuItem& menu, const std::string& action_prefix,
                                                  const MenuActivated& on_activated);

}  // namespace appshell
