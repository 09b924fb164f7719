/*
 * Builds and edits the graph of MenuItems. Items come from JSON descriptions or are reused by
 * resource id, and each is registered in the ResourceTable. children_ owns its children through
 * shared_ptrs, while parents_ keeps raw back pointers, one per place an item sits. Because an item
 * may sit in several menus, walks go level by level through for_each_level, bounded by
 * kMaxMenuDepth, and the entry count is memoized per item. refusal guards inserts against cycles
 * and too much depth, and menu_size_refusal bounds the number of shown entries.
 */
#include "menu_model.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "appshell/outcome.h"

namespace appshell {
namespace {

using nlohmann::json;
using ItemResult = Result<std::shared_ptr<MenuItem>>;

// Maps kind names to kinds in both directions, used when reading descriptions and when describing
// items.
constexpr std::pair<std::string_view, MenuItem::Kind> kKinds[] = {
    {"menu", MenuItem::Kind::menu},   {"submenu", MenuItem::Kind::submenu},     {"normal", MenuItem::Kind::normal},
    {"check", MenuItem::Kind::check}, {"separator", MenuItem::Kind::separator},
};

// Registration comes last in build_menu_item, after the children are built, so children get lower
// rids than their parent.
std::shared_ptr<MenuItem> registered(std::shared_ptr<MenuItem> item, MenuMaker& maker) {
  item->rid = maker.table.add(item, maker.owner);
  return item;
}

// Calls `visit` with each level of items from `start` along `next` (children or parents): first `start` alone,
// then every item one step further, each once per level. Ends after an empty level, and at the latest one level
// past kMaxMenuDepth, so neither a page's chain nor a cycle can make it run away.
template <class Next, class Visit>
void for_each_level(const MenuItem& start, Next next, Visit visit) {
  // For a menu holding submenu A, which holds leaf B, the levels are {menu}, {A} and {B}; the walk
  // stops at the empty level after that, so count_levels gives 3. There are at most kMaxMenuDepth
  // + 1 visits.
  std::vector<const MenuItem*> level{&start};
  for (int count = 0; !level.empty() && count <= kMaxMenuDepth; ++count) {
    visit(level);
    // Duplicates are removed within one level only; an item reachable at two depths is visited at
    // each of them.
    std::unordered_set<const MenuItem*> seen;
    std::vector<const MenuItem*> following;
    for (const MenuItem* item : level)
      for (const MenuItem* step : next(*item))
        if (seen.insert(step).second) following.push_back(step);
    level = std::move(following);
  }
}

std::vector<const MenuItem*> children_of(const MenuItem& item) {
  std::vector<const MenuItem*> out;
  for (const auto& child : item.children()) out.push_back(child.get());
  return out;
}

const std::vector<const MenuItem*>& parents_of(const MenuItem& item) { return item.parents(); }

void unlink(std::vector<const MenuItem*>& parents, const MenuItem* parent) {
  // Erases one occurrence only, so an item placed twice in a menu keeps one back pointer per
  // placement. The parent must be listed.
  parents.erase(std::find(parents.begin(), parents.end(), parent));
}

template <class Next>
int count_levels(const MenuItem& start, Next next) {
  int levels = 0;
  for_each_level(start, next, [&](const auto&) { ++levels; });
  return levels;
}

// The entries `menu` shows, all levels down, or kMaxMenuEntries + 1 when they are more. Each item is counted through
// once however many menus it sits in, so the count takes as long as the items are many, not the entries; the
// recursion goes no deeper than menus nest.
std::size_t shown_entries(const MenuItem& menu, std::unordered_map<const MenuItem*, std::size_t>& counted) {
  // A child adds its own entry plus the entries it shows. A menu with a submenu of 2 leaves counts
  // 1 + 2 = 3. A capped count is stored as well, so every menu above it also exceeds the limit.
  if (auto known = counted.find(&menu); known != counted.end()) return known->second;
  std::size_t entries = 0;
  for (const auto& child : menu.children()) {
    entries += 1 + shown_entries(*child, counted);
    if (entries > kMaxMenuEntries) {
      entries = kMaxMenuEntries + 1;
      break;
    }
  }
  counted.emplace(&menu, entries);
  return entries;
}

Outcome read_text(const json& description, const char* key, std::string& into) {
  auto it = description.find(key);
  // An absent or null key leaves `into` as it was, so the caller's default stays.
  if (it == description.end() || it->is_null()) return success();
  if (!it->is_string()) return Outcome::failure(std::string("menu item '") + key + "' must be a text");
  into = it->get<std::string>();
  return success();
}

Outcome read_flag(const json& description, const char* key, bool& into) {
  auto it = description.find(key);
  if (it == description.end() || it->is_null()) return success();
  if (!it->is_boolean()) return Outcome::failure(std::string("menu item '") + key + "' must be true or false");
  into = it->get<bool>();
  return success();
}

ItemResult child_item(const json& entry, MenuMaker& maker, int depth) {
  if (entry.is_object()) return build_menu_item(entry, maker, depth);
  auto existing = menu_item_by_rid(entry, maker.table);
  // A reused item brings its own levels. At depth 2, an existing item 3 levels tall reaches 5 and
  // is refused when that passes kMaxMenuDepth.
  if (existing && depth + existing.value()->levels_below() > kMaxMenuDepth)
    return ItemResult::failure(menu_depth_text());
  return existing;
}

}  // namespace

ItemResult menu_item_by_rid(const json& rid, const ResourceTable& table) {
  // The rid must be a JSON integer from 1 to UINT32_MAX; 3.0 is a float in nlohmann::json and is
  // refused.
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

std::string menu_depth_text() { return "menus nest at most " + std::to_string(kMaxMenuDepth) + " levels deep"; }

std::optional<std::string> menu_size_refusal(const MenuItem& menu) {
  std::unordered_map<const MenuItem*, std::size_t> counted;
  if (shown_entries(menu, counted) <= kMaxMenuEntries) return std::nullopt;
  return "a menu may show at most " + std::to_string(kMaxMenuEntries) + " entries";
}

MenuItem::~MenuItem() {
  // Removes this item from each child's parents_, so children that outlive it hold no dangling
  // back pointer.
  for (const auto& child : children_) unlink(child->parents_, this);
}

// In menu order, without recursion; an item that sits in several menus is searched once.
std::shared_ptr<MenuItem> MenuItem::find(std::string_view wanted_id) const {
  // A depth-first walk in preorder with an explicit stack. The first match wins, and the item
  // itself is never compared.
  std::unordered_set<const MenuItem*> searched;
  std::vector<std::pair<const MenuItem*, std::size_t>> path{{this, 0}};  // a menu and its next child
  while (!path.empty()) {
    auto& [menu, next] = path.back();
    if (next == menu->children_.size()) {
      path.pop_back();
      continue;
    }
    const std::shared_ptr<MenuItem>& child = menu->children_[next++];
    if (!searched.insert(child.get()).second) continue;
    if (child->id == wanted_id) return child;
    path.emplace_back(child.get(), 0);
  }
  return nullptr;
}

void MenuItem::insert_children(std::size_t at, const Children& items) {
  // Each inserted item gets one parents_ entry per insertion; positions past the end append.
  for (const auto& item : items) item->parents_.push_back(this);
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(std::min(at, children_.size())), items.begin(),
                   items.end());
}

std::shared_ptr<MenuItem> MenuItem::remove_child(std::size_t at) {
  // `at` must be below the child count; the callers check this first.
  std::shared_ptr<MenuItem> removed = children_[at];
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(at));
  unlink(removed->parents_, this);
  return removed;
}

std::optional<std::string> MenuItem::refusal(const MenuItem& item) const {
  bool below_itself = false;
  // The first level of the walk is `item` itself, so inserting a menu into itself is caught as
  // well as deeper cycles.
  for_each_level(item, children_of, [&](const std::vector<const MenuItem*>& level) {
    below_itself = below_itself || std::find(level.begin(), level.end(), this) != level.end();
  });
  if (below_itself) return "a menu cannot hold itself";
  // levels_above counts this item and its ancestors, so a top menu gives 1; adding a leaf (1)
  // makes 2.
  if (levels_above() + item.levels_below() > kMaxMenuDepth) return menu_depth_text();
  return std::nullopt;
}

int MenuItem::levels_below() const { return count_levels(*this, children_of); }
int MenuItem::levels_above() const { return count_levels(*this, parents_of); }

json MenuItem::describe() const {
  return {{"rid", rid},   {"id", id},           {"kind", menu_kind_name(type)},
          {"text", text}, {"enabled", enabled}, {"checked", checked}};
}

ItemResult build_menu_item(const json& description, MenuMaker& maker, int depth) {
  if (!description.is_object()) return ItemResult::failure("a menu item must be described by an object");
  if (depth >= kMaxMenuDepth) return ItemResult::failure(menu_depth_text());
  auto item = std::make_shared<MenuItem>();
  std::string kind = "normal";
  // The braced list evaluates every read in order before the loop checks them, so the first
  // failure in list order is the one reported.
  for (const auto& read :
       {read_text(description, "kind", kind), read_text(description, "id", item->id),
        read_text(description, "text", item->text), read_text(description, "accelerator", item->accelerator),
        read_flag(description, "enabled", item->enabled), read_flag(description, "checked", item->checked)})
    if (!read) return ItemResult::failure(read.error());
  auto type = menu_kind(kind);
  if (!type) return ItemResult::failure("unknown menu item kind '" + kind + "'");
  item->type = *type;
  // Both an absent id and "" get a generated id such as "item-4", drawn from the maker's counter.
  if (item->id.empty()) item->id = "item-" + std::to_string(maker.next_auto_id++);
  auto children = description.find("items");
  if (children != description.end() && !children->is_null()) {
    if (!item->holds_children()) return ItemResult::failure("only menus and submenus hold items");
    if (!children->is_array()) return ItemResult::failure("menu 'items' must be a list");
    MenuItem::Children built;
    for (const json& entry : *children) {
      auto child = child_item(entry, maker, depth + 1);
      if (!child) return child;
      built.push_back(child.value());
    }
    // The children are linked only after all of them were built, so a failing child leaves this
    // item unlinked.
    item->insert_children(0, built);
  }
  return registered(item, maker);
}

// The ids are fixed, so every default menu repeats "quit", "undo" and the others. Each item is
// registered as it is made, and the top menu is registered last.
std::shared_ptr<MenuItem> default_menu(std::string_view app_name, MenuMaker& maker) {
  auto leaf = [&](const char* id, const char* text, const char* accelerator, NativeAction native) {
    auto item = std::make_shared<MenuItem>();
    item->id = id;
    item->text = text;
    item->accelerator = accelerator;
    item->native = native;
    return registered(item, maker);
  };
  auto submenu = [&](const char* id, std::string text, const MenuItem::Children& children) {
    auto item = std::make_shared<MenuItem>();
    item->type = MenuItem::Kind::submenu;
    item->id = id;
    item->text = std::move(text);
    item->insert_children(0, children);
    return registered(item, maker);
  };
  auto menu = std::make_shared<MenuItem>();
  menu->type = MenuItem::Kind::menu;
  menu->id = "default";
  menu->insert_children(
      0, {
             submenu("app", std::string(app_name), {leaf("quit", "Quit", "<Control>q", NativeAction::quit)}),
             submenu("edit", "Edit",
                     {leaf("undo", "Undo", "<Control>z", NativeAction::undo),
                      leaf("redo", "Redo", "<Control><Shift>z", NativeAction::redo),
                      leaf("cut", "Cut", "<Control>x", NativeAction::cut),
                      leaf("copy", "Copy", "<Control>c", NativeAction::copy),
                      leaf("paste", "Paste", "<Control>v", NativeAction::paste),
                      leaf("select_all", "Select All", "<Control>a", NativeAction::select_all)}),
         });
  return registered(menu, maker);
}

}  // namespace appshell
