#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "appshell/result.h"
#include "image.h"
#include "resource_table.h"

namespace appshell {

// What an item does besides telling the pages: only the default menu's items carry one.
enum class NativeAction { none, quit, undo, redo, cut, copy, paste, select_all };

// A menu, a submenu or one entry of either. Menus and submenus hold children; the others are leaves.
class MenuItem final : public Resource {
 public:
  enum class Kind { menu, submenu, normal, check, separator };

  std::string_view kind() const override { return "a menu item"; }
  bool holds_children() const { return type == Kind::menu || type == Kind::submenu; }
  // Depth-first search below this one (itself excluded).
  std::shared_ptr<MenuItem> find(std::string_view wanted_id) const;
  bool contains(const MenuItem* other) const;  // anywhere below this one
  nlohmann::json describe() const;  // {rid, id, kind, text, enabled, checked}

  std::uint32_t rid = 0;
  Kind type = Kind::normal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::string accelerator;  // GTK accelerator syntax, e.g. "<Control>q"
  std::shared_ptr<Image> icon;
  NativeAction native = NativeAction::none;
  std::vector<std::shared_ptr<MenuItem>> children;
};

std::optional<MenuItem::Kind> menu_kind(std::string_view name);
std::string_view menu_kind_name(MenuItem::Kind kind);

// How deep a page may nest menus in one description.
inline constexpr int kMaxMenuDepth = 16;

// Builds an item from a page's description: {kind, id?, text?, enabled?, checked?, accelerator?, items?}.
// Children are further descriptions or rids of existing items. Every new item gets a rid in `table`.
Result<std::shared_ptr<MenuItem>> build_menu_item(const nlohmann::json& description, ResourceTable& table,
                                                  std::uint32_t& next_auto_id, int depth = 0);

// An existing item named by its resource id, as a JSON number.
Result<std::shared_ptr<MenuItem>> menu_item_by_rid(const nlohmann::json& rid, const ResourceTable& table);

// A menu of an application submenu (Quit) and an Edit submenu that act natively as well.
std::shared_ptr<MenuItem> default_menu(std::string_view app_name, ResourceTable& table);

}  // namespace appshell
