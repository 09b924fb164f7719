/*
 * Turns a MenuItem tree into a GTK menu model plus a GSimpleActionGroup holding one action for
 * each item that holds no children. export_menu first checks the tree's size with
 * menu_size_refusal. It then has build walk the children recursively, splitting sections at
 * separators, turning items that hold children into submenus and registering an action for every
 * other item. Each action's activate handler carries a weak pointer to its item and the caller's
 * callback. The model names actions "<prefix>i<rid>" while the group registers them as "i<rid>",
 * so the group must be attached under that prefix for entries to resolve.
 */
#include "menu_export.h"

namespace appshell {
namespace {

// Data for one action's activate handler. The weak pointer keeps the action from holding its item
// alive, and the handler's destroy notify frees this struct.
struct Activation {
  std::weak_ptr<MenuItem> item;
  MenuActivated on_activated;
};

// Activations that arrive after the item is gone are dropped. For a check item the model's flag
// flips first and the action's state follows, so the callback already sees the new value: checked
// false becomes true, and the state becomes boolean true.
void activated(GSimpleAction* action, GVariant*, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  auto item = activation->item.lock();
  if (!item) return;
  if (item->type == MenuItem::Kind::check) {
    item->checked = !item->checked;
    g_simple_action_set_state(action, g_variant_new_boolean(item->checked));
  }
  activation->on_activated(item);
}

// g_bytes_new copies the RGBA pixels; rows are width * 4 bytes apart, so a 16x16 image has a
// stride of 64. adopt takes over the reference the texture constructor returns.
GObjectPtr<GIcon> icon_of(const Image& image) {
  g_autoptr(GBytes) bytes = g_bytes_new(image.rgba().data(), image.rgba().size());
  return GObjectPtr<GIcon>::adopt(
      G_ICON(gdk_memory_texture_new(static_cast<int>(image.width()), static_cast<int>(image.height()),
                                    GDK_MEMORY_R8G8B8A8, bytes, image.width() * 4)));
}

// Only check items get a stateful action, with a boolean state. Disabled items get disabled
// actions, so GTK greys out their entries. g_autoptr drops the local reference once the map holds
// its own.
void add_action(GSimpleActionGroup* actions, const std::shared_ptr<MenuItem>& item, const MenuActivated& on_activated) {
  std::string name = "i" + std::to_string(item->rid);
  g_autoptr(GSimpleAction) action =
      item->type == MenuItem::Kind::check
          ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(item->checked))
          : g_simple_action_new(name.c_str(), nullptr);
  g_simple_action_set_enabled(action, item->enabled);
  g_signal_connect_data(
      action, "activate", G_CALLBACK(activated), new Activation{item, on_activated},
      [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
  g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
}

// Separators split a menu into sections, the way GTK draws them. Menus nest at most kMaxMenuDepth levels deep,
// which bounds the recursion, and show at most kMaxMenuEntries entries, which bounds the work.
GObjectPtr<GMenuModel> build(const MenuItem& menu, const std::string& prefix, GSimpleActionGroup* actions,
                             const MenuActivated& on_activated) {
  g_autoptr(GMenu) whole = g_menu_new();
  auto section = GObjectPtr<GMenu>::adopt(g_menu_new());
  // Appends the current section only when it has entries, then starts a fresh one, so leading,
  // trailing or repeated separators leave no empty section behind.
  auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
      g_menu_append_section(whole, nullptr, G_MENU_MODEL(section.get()));
    section = GObjectPtr<GMenu>::adopt(g_menu_new());
  };
  for (const auto& child : menu.children()) {
    if (child->type == MenuItem::Kind::separator) {
      close_section();
      continue;
    }
    g_autoptr(GMenuItem) entry = nullptr;
    // A submenu is built into the same action group with the same prefix, so the whole tree shares
    // one group; the temporary model is released after the item has linked it.
    if (child->holds_children()) {
      entry = g_menu_item_new_submenu(child->text.c_str(), build(*child, prefix, actions, on_activated).get());
    } else {
      add_action(actions, child, on_activated);
      std::string action = prefix + "i" + std::to_string(child->rid);
      entry = g_menu_item_new(child->text.c_str(), action.c_str());
      if (!child->accelerator.empty()) g_menu_item_set_attribute(entry, "accel", "s", child->accelerator.c_str());
    }
    // Icons apply to submenu entries as well as to plain ones.
    if (child->icon) g_menu_item_set_icon(entry, icon_of(*child->icon).get());
    g_menu_append_item(section.get(), entry);
  }
  close_section();
  // Stealing the pointer keeps g_autoptr from releasing the menu that is being returned.
  return GObjectPtr<GMenuModel>::adopt(G_MENU_MODEL(g_steal_pointer(&whole)));
}

}  // namespace

Result<std::unique_ptr<ExportedMenu>> export_menu(const MenuItem& menu, const std::string& action_prefix,
                                                  const MenuActivated& on_activated) {
  // The size check runs before any action is created, so a refused menu leaves no actions behind.
  if (auto refusal = menu_size_refusal(menu)) return Result<std::unique_ptr<ExportedMenu>>::failure(*refusal);
  auto exported = std::make_unique<ExportedMenu>();
  exported->actions = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
  exported->model = build(menu, action_prefix, exported->actions.get(), on_activated);
  return exported;
}

}  // namespace appshell
