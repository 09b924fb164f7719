#include "menu_model.h"

namespace appshell {
namespace {

using nlohmann::json;
using ItemResult = Result<std::shared_ptr<MenuItem>>;

constexpr std::pair<std::string_view, MenuItem::Kind> kKinds[] = {
    {"menu", MenuItem::Kind::menu},   {"submenu", MenuItem::Kind::submenu},
    {"normal", MenuItem::Kind::normal}, {"check", MenuItem::Kind::check},
    {"separator", MenuItem::Kind::separator},
};

std::shared_ptr<MenuItem> registered(std::shared_ptr<MenuItem> item, ResourceTable& table) {
  item->rid = table.add(item);
  return item;
}

Result<bool> read_text(const json& description, const char* key, std::string& into) {
  auto it = description.find(key);
  if (it == description.end() || it->is_null()) return true;
  if (!it->is_string()) return Result<bool>::failure(std::string("menu item '") + key + "' must be a text");
  into = it->get<std::string>();
  return true;
}

Result<bool> read_flag(const json& description, const char* key, bool& into) {
  auto it = description.find(key);
  if (it == description.end() || it->is_null()) return true;
  if (!it->is_boolean()) return Result<bool>::failure(std::string("menu item '") + key + "' must be true or false");
  into = it->get<bool>();
  return true;
}

ItemResult child_item(const json& entry, ResourceTable& table, std::uint32_t& next_auto_id, int depth) {
  if (entry.is_object()) return build_menu_item(entry, table, next_auto_id, depth);
  return menu_item_by_rid(entry, table);
}

}  // namespace

ItemResult menu_item_by_rid(const json& rid, const ResourceTable& table) {
  if (!rid.is_number_integer() || rid.get<std::int64_t>() < 1 || rid.get<std::int64_t>() > UINT32_MAX)
    return ItemResult::failure("menu items must be descriptions or resource ids");
  return table.get<MenuItem>(static_cast<std::uint32_t>(rid.get<std::int64_t>()), "a menu item");
}

std::optional<MenuItem::Kind> menu_kind(std::string_view name) {
  for (const auto& [text, kind] : kKinds)
    if (text == name) return kind;
  return std::nullopt;
}

std::string_view menu_kind_name(MenuItem::Kind kind) {
  for (const auto& [text, k] : kKinds)
    if (k == kind) return text;
  return "normal";
}

std::shared_ptr<MenuItem> MenuItem::find(std::string_view wanted_id) const {
  for (const auto& child : children) {
    if (child->id == wanted_id) return child;
    if (auto deeper = child->find(wanted_id)) return deeper;
  }
  return nullptr;
}

bool MenuItem::contains(const MenuItem* other) const {
  for (const auto& child : children)
    if (child.get() == other || child->contains(other)) return true;
  return false;
}

json MenuItem::describe() const {
  return {{"rid", rid},         {"id", id},           {"kind", menu_kind_name(type)},
          {"text", text},       {"enabled", enabled}, {"checked", checked}};
}

ItemResult build_menu_item(const json& description, ResourceTable& table, std::uint32_t& next_auto_id, int depth) {
  if (!description.is_object()) return ItemResult::failure("a menu item must be described by an object");
  if (depth >= kMaxMenuDepth)
    return ItemResult::failure("menus nest at most " + std::to_string(kMaxMenuDepth) + " levels deep");
  auto item = std::make_shared<MenuItem>();
  std::string kind = "normal";
  for (auto read : {read_text(description, "kind", kind), read_text(description, "id", item->id), read_text(description, "text", item->text),
                    read_text(description, "accelerator", item->accelerator), read_flag(description, "enabled", item->enabled),
                    read_flag(description, "checked", item->checked)})
    if (!read) return ItemResult::failure(read.error());
  auto type = menu_kind(kind);
  if (!type) return ItemResult::failure("unknown menu item kind '" + kind + "'");
  item->type = *type;
  if (item->id.empty()) item->id = "item-" + std::to_string(next_auto_id++);
  auto children = description.find("items");
  if (children != description.end() && !children->is_null()) {
    if (!item->holds_children()) return ItemResult::failure("only menus and submenus hold items");
    if (!children->is_array()) return ItemResult::failure("menu 'items' must be a list");
    for (const json& entry : *children) {
      auto child = child_item(entry, table, next_auto_id, depth + 1);
      if (!child) return child;
      item->children.push_back(child.value());
    }
  }
  return registered(item, table);
}

std::shared_ptr<MenuItem> default_menu(std::string_view app_name, ResourceTable& table) {
  auto leaf = [&](const char* id, const char* text, const char* accelerator, NativeAction native) {
    auto item = std::make_shared<MenuItem>();
    item->id = id;
    item->text = text;
    item->accelerator = accelerator;
    item->native = native;
    return registered(item, table);
  };
  auto submenu = [&](const char* id, std::string text, std::vector<std::shared_ptr<MenuItem>> children) {
    auto item = std::make_shared<MenuItem>();
    item->type = MenuItem::Kind::submenu;
    item->id = id;
    item->text = std::move(text);
    item->children = std::move(children);
    return registered(item, table);
  };
  auto menu = std::make_shared<MenuItem>();
  menu->type = MenuItem::Kind::menu;
  menu->id = "default";
  menu->children = {
      submenu("app", std::string(app_name), {leaf("quit", "Quit", "<Control>q", NativeAction::quit)}),
      submenu("edit", "Edit",
              {leaf("undo", "Undo", "<Control>z", NativeAction::undo),
               leaf("redo", "Redo", "<Control><Shift>z", NativeAction::redo),
               leaf("cut", "Cut", "<Control>x", NativeAction::cut),
               leaf("copy", "Copy", "<Control>c", NativeAction::copy),
               leaf("paste", "Paste", "<Control>v", NativeAction::paste),
               leaf("select_all", "Select All", "<Control>a", NativeAction::select_all)}),
  };
  return registered(menu, table);
}

}  // namespace appshell
