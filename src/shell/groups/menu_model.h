#pragma once
#include <cstddef>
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

// How many levels menus may nest, counting the outermost menu and the innermost item, however they were put
// together: in one description, by resource id, or by adding items later.
inline constexpr int kMaxMenuDepth = 16;

// How many entries a shown menu may hold in all, each item counted once for every place it shows in: one item may
// sit in several menus, so a few items nested a few levels deep can stand for more entries than any window can draw.
inline constexpr std::size_t kMaxMenuEntries = 10000;

// A menu, a submenu or one entry of either. Menus and submenus hold children; the others are leaves.
// One item may sit in several menus; no item sits below itself, and no chain is deeper than kMaxMenuDepth.
class MenuItem final : public Resource {
 public:
  enum class Kind { menu, submenu, normal, check, separator };
  using Children = std::vector<std::shared_ptr<MenuItem>>;

  MenuItem() = default;
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;
  ~MenuItem() override;

  std::string_view kind() const override { return "a menu item"; }
  bool holds_children() const { return type == Kind::menu || type == Kind::submenu; }
  // Depth-first search below this one (itself excluded).
  std::shared_ptr<MenuItem> find(std::string_view wanted_id) const;
  nlohmann::json describe() const;  // {rid, id, kind, text, enabled, checked}

  const Children& children() const { return children_; }
  const std::vector<const MenuItem*>& parents() const { return parents_; }  // one entry per place it sits in
  // Puts `items` at `at` (clamped to the end); `refusal` must have passed for each.
  void insert_children(std::size_t at, const Children& items);
  std::shared_ptr<MenuItem> remove_child(std::size_t at);

  // Why `item` may not go into this menu (it would end up below itself, or too deep), or nothing when it may.
  std::optional<std::string> refusal(const MenuItem& item) const;
  int levels_below() const;  // this one and the deepest chain under it: 1 for a leaf
  int levels_above() const;  // this one and the longest chain of menus holding it: 1 when none does

  std::uint32_t rid = 0;
  Kind type = Kind::normal;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::string accelerator;  // GTK accelerator syntax, e.g. "<Control>q"
  std::shared_ptr<Image> icon;
  NativeAction native = NativeAction::none;

 private:
  Children children_;
  std::vector<const MenuItem*> parents_;  // kept by the parents: each takes itself out before it goes
};

std::optional<MenuItem::Kind> menu_kind(std::string_view name);
std::string_view menu_kind_name(MenuItem::Kind kind);

std::string menu_depth_text();  // the refusal of too deep a nesting

// Why `menu` is too large to show, or nothing when it is not. Counts without expanding the tree.
std::optional<std::string> menu_size_refusal(const MenuItem& menu);

// Where new items go: into `table` for `owner`'s page; items without an id are numbered from `next_auto_id`.
struct MenuMaker {
  ResourceTable& table;
  ResourceTable::Owner owner;
  std::uint32_t& next_auto_id;
};

// Builds an item from a page's description: {kind, id?, text?, enabled?, checked?, accelerator?, items?}.
// Children are further descriptions or rids of existing items. Every new item gets a rid in the maker's table.
// `depth` is the number of menus the description sits in.
Result<std::shared_ptr<MenuItem>> build_menu_item(const nlohmann::json& description, MenuMaker& maker, int depth = 0);

// An existing item named by its resource id, as a JSON number.
Result<std::shared_ptr<MenuItem>> menu_item_by_rid(const nlohmann::json& rid, const ResourceTable& table);

// A menu of an application submenu (Quit) and an Edit submenu that act natively as well.
std::shared_ptr<MenuItem> default_menu(std::string_view app_name, MenuMaker& maker);

}  // namespace appshell
