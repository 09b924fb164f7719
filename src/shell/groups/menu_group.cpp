/*
 * Implements the "menu" command group. Handlers look up MenuItems by resource id, edit the tree
 * through menu_model, and rebuild every installed window bar via MenuState::refresh so that edits
 * show at once. All handlers share one MenuState, each holding a strong reference in its closure,
 * while GTK activation callbacks hold only a weak one. A picked item runs its native action and is
 * then routed as a "menu" event to every webview. An insert is undone when the refreshed bars
 * would become too large. Popups are exported afresh each time and are not tracked, so later edits
 * never reach a popup that is already shown.
 */
#include <map>

#include "appshell/args.h"
#include "group_args.h"
#include "groups.h"
#include "menu_widgets.h"

namespace appshell {
namespace {

using nlohmann::json;
using ItemResult = Result<std::shared_ptr<MenuItem>>;

// window_bars maps a window label to the bar installed there and the menu it shows; refresh
// rebuilds each entry from that menu.
struct MenuState : std::enable_shared_from_this<MenuState> {
  std::shared_ptr<GroupServices> services;
  std::uint32_t next_auto_id = 1;
  std::map<std::string, WindowBar> window_bars;

  void on_activated(const std::shared_ptr<MenuItem>& item);
  // The callback holds a weak pointer so GTK actions never keep the state alive; once the state is
  // gone, picks are silently dropped.
  MenuActivated activation() {
    return [weak = weak_from_this()](const std::shared_ptr<MenuItem>& item) {
      if (auto state = weak.lock()) state->on_activated(item);
    };
  }
  // Items changed: installed menus show the change at once. All or none: when one of them has grown too large to
  // show, every bar stays as it was and the refusal comes back. Only added items can make a menu too large, so a
  // caller that only changed or removed items may ignore the outcome.
  [[nodiscard]] std::optional<std::string> refresh();
};

// Pages learn of a picked item through the "menu" event: {id, checked}.
void MenuState::on_activated(const std::shared_ptr<MenuItem>& item) {
  // The native action runs before pages hear of the pick. Each webview becomes one target, given
  // by its own label and its window's label.
  run_native(services->shell, item->native);
  std::vector<EventHub::Target> targets;
  for (const WebviewHandle& view : services->shell.webviews()) targets.push_back({view.label, view.window_label});
  deliver_events(services->shell,
                 services->events.route("menu", json{{"id", item->id}, {"checked", item->checked}}, targets));
}

// Dead entries are dropped first: their window has closed, or their bar is gone. Every remaining
// bar is then exported before any is installed, so a refusal at the third bar leaves the first two
// untouched.
std::optional<std::string> MenuState::refresh() {
  std::erase_if(window_bars,
                [&](const auto& entry) { return !services->shell.window(entry.first) || !entry.second.bar; });
  std::vector<std::unique_ptr<ExportedMenu>> exported;
  for (const auto& [label, entry] : window_bars) {
    auto bar = export_menu(*entry.menu, "menu.", activation());
    if (!bar) return bar.error();
    exported.push_back(std::move(bar).value());
  }
  auto next = exported.begin();
  // The map is walked in the same label order as the export loop, so `next` pairs each window with
  // its own export.
  for (auto& [label, entry] : window_bars) install_window_bar(services->shell.window(label), entry, std::move(*next++));
  return std::nullopt;
}

using MenuHandler = void (*)(MenuState& state, CommandRequest& request);

// The closure copies the shared_ptr, so the state lives as long as any handler in the table.
CommandHandler on(const std::shared_ptr<MenuState>& state, MenuHandler handler) {
  return [state, handler](CommandRequest& request) { handler(*state, request); };
}

// Fails when "rid" is missing or malformed, or when the resource table has no menu item under it.
ItemResult arg_item(MenuState& state, const CommandRequest& request) {
  auto rid = arg_rid(request.args, request.name);
  if (!rid) return ItemResult::failure(rid.error());
  return state.services->resources.get<MenuItem>(rid.value(), "a menu item");
}

// Only items that hold children qualify. For example, a normal item with rid 7 gives "resource id
// 7 is not a menu or submenu".
ItemResult arg_container(MenuState& state, const CommandRequest& request) {
  auto item = arg_item(state, request);
  if (item && !item.value()->holds_children())
    return ItemResult::failure("resource id " + std::to_string(item.value()->rid) + " is not a menu or submenu");
  return item;
}

// Where "at" ({x, y} in logical pixels) points; absent or null: the window's top-left corner, as is a missing
// coordinate.
Result<GdkRectangle> arg_popup_point(const CommandRequest& request) {
  using R = Result<GdkRectangle>;
  // A 1x1 rectangle at the point. Coordinates are truncated toward zero, so {"x": 12.7} gives x 12
  // and y 0.
  GdkRectangle at{0, 0, 1, 1};
  auto where = arg_optional_member(request.args, "at", request.name, json::value_t::object);
  if (!where) return R::failure(where.error());
  if (!where.value()) return at;
  for (auto [key, into] : {std::pair{"x", &at.x}, std::pair{"y", &at.y}}) {
    auto coordinate = where.value()->find(key);
    if (coordinate == where.value()->end() || coordinate->is_null()) continue;
    const std::string member = std::string("member '") + key + "': ";
    if (!coordinate->is_number())
      return R::failure(
          arg_error_text("at", request.name, member + "expected a number, got " + coordinate->type_name()));
    const double value = coordinate->get<double>();
    // Written as a negated range test, so any value the comparisons cannot order also fails.
    if (!(value >= INT32_MIN && value <= INT32_MAX))
      return R::failure(arg_error_text("at", request.name, member + "out of range"));
    *into = static_cast<int>(value);
  }
  return at;
}

json created(const std::shared_ptr<MenuItem>& item) { return {{"rid", item->rid}, {"id", item->id}}; }

// New items belong to the page that sent the request.
MenuMaker maker_for(MenuState& state, const CommandRequest& request) {
  // The requesting page becomes the owner under which the table registers the new items.
  return {state.services->resources, state.services->page_of(request.origin), state.next_auto_id};
}

void create(MenuState& state, CommandRequest& request) {
  json description = request.args;
  // A description without "kind" makes a top-level menu, not the "normal" item build_menu_item
  // would default to.
  if (!description.contains("kind")) description["kind"] = "menu";
  MenuMaker maker = maker_for(state, request);
  auto item = build_menu_item(description, maker);
  if (!item) return request.responder.reject(item.error());
  answer(request, created(item.value()));
}

void create_default(MenuState& state, CommandRequest& request) {
  MenuMaker maker = maker_for(state, request);
  // The application submenu of the default menu is titled with the package name.
  answer(request, created(default_menu(state.services->shell.package().name, maker)));
}

Result<MenuItem::Children> arg_new_items(MenuState& state, const CommandRequest& request) {
  using R = Result<MenuItem::Children>;
  auto list = arg_member(request.args, "items", request.name, json::value_t::array);
  if (!list) return R::failure(list.error());
  MenuMaker maker = maker_for(state, request);
  MenuItem::Children items;
  for (const json& entry : *list.value()) {
    // Objects describe new items; anything else must be the rid of an existing item. Depth and
    // cycles are checked later, by insert_at through refusal.
    auto item = entry.is_object() ? build_menu_item(entry, maker) : menu_item_by_rid(entry, maker.table);
    if (!item) return R::failure(item.error());
    items.push_back(item.value());
  }
  return items;
}

// Inserts at `position` (clamped to the end); "append" and "prepend" are the two ends.
void insert_at(MenuState& state, CommandRequest& request, std::optional<std::size_t> position) {
  // Every argument and every item is checked before the menu changes, so a rejected request leaves
  // the menu as it was.
  auto menu = arg_container(state, request);
  if (!menu) return request.responder.reject(menu.error());
  auto items = arg_new_items(state, request);
  if (!items) return request.responder.reject(items.error());
  MenuItem& into = *menu.value();
  for (const auto& item : items.value())
    if (auto refusal = into.refusal(*item)) return request.responder.reject(*refusal);
  // The position is clamped to the end: with 3 children, position 10 inserts at index 3.
  const std::size_t at = std::min(position.value_or(into.children().size()), into.children().size());
  into.insert_children(at, items.value());
  // Into a menu shown as a window's bar, the items go only if the bar can still show them.
  if (auto refusal = state.refresh()) {
    // The inserted items sit next to each other starting at `at`, so removing index `at` once per
    // item takes them all back out. For example, 2 items inserted at 1 are undone by removing
    // index 1 twice.
    for (std::size_t i = 0; i < items.value().size(); ++i) into.remove_child(at);
    return request.responder.reject(*refusal);
  }
  answer(request, json());
}

void append(MenuState& state, CommandRequest& request) { insert_at(state, request, std::nullopt); }
void prepend(MenuState& state, CommandRequest& request) { insert_at(state, request, 0); }
void insert(MenuState& state, CommandRequest& request) {
  // Positions are read from 0 to INT32_MAX and clamped later by insert_at.
  auto position = arg_integer(request.args, "position", request.name, 0, INT32_MAX);
  if (!position) return request.responder.reject(position.error());
  insert_at(state, request, static_cast<std::size_t>(position.value()));
}

void remove(MenuState& state, CommandRequest& request) {
  auto menu = arg_container(state, request);
  if (!menu) return request.responder.reject(menu.error());
  // "item" is the rid of a child, not its position; only the first child with that rid is removed.
  auto item = arg_integer(request.args, "item", request.name, 1, UINT32_MAX);
  if (!item) return request.responder.reject(item.error());
  const auto& children = menu.value()->children();
  auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->rid == item.value(); });
  if (it == children.end()) return request.responder.reject("the menu holds no item " + std::to_string(item.value()));
  menu.value()->remove_child(static_cast<std::size_t>(it - children.begin()));
  // refresh's outcome is dropped here, as in every handler below that only changes or removes
  // items.
  static_cast<void>(state.refresh());
  answer(request, json());
}

void remove_at(MenuState& state, CommandRequest& request) {
  auto menu = arg_container(state, request);
  if (!menu) return request.responder.reject(menu.error());
  auto position = arg_integer(request.args, "position", request.name, 0, INT32_MAX);
  if (!position) return request.responder.reject(position.error());
  // A position past the end answers null instead of rejecting the request.
  if (static_cast<std::size_t>(position.value()) >= menu.value()->children().size()) return answer(request, json());
  auto removed = menu.value()->remove_child(static_cast<std::size_t>(position.value()));
  static_cast<void>(state.refresh());
  // Answers with the description of the removed item.
  answer(request, removed->describe());
}

void items(MenuState& state, CommandRequest& request) {
  auto menu = arg_container(state, request);
  if (!menu) return request.responder.reject(menu.error());
  json list = json::array();
  for (const auto& child : menu.value()->children()) list.push_back(child->describe());
  answer(request, list);
}

void get(MenuState& state, CommandRequest& request) {
  auto menu = arg_container(state, request);
  if (!menu) return request.responder.reject(menu.error());
  auto id = arg_string(request.args, "id", request.name);
  if (!id) return request.responder.reject(id.error());
  // find searches every level below this menu; a missing id answers null.
  auto found = menu.value()->find(*id.value());
  answer(request, found ? found->describe() : json());
}

// Pops the menu up in the window, at "at" ({x, y} in logical pixels) or at the window's top-left corner.
void popup(MenuState& state, CommandRequest& request) {
  auto menu = arg_container(state, request);
  if (!menu) return request.responder.reject(menu.error());
  auto at = arg_popup_point(request);
  if (!at) return request.responder.reject(at.error());
  auto window = arg_window(state.services->shell, request);
  if (!window) return request.responder.reject(window.error());
  // The menu pops up over the window's child widget, so a window without content cannot show one.
  GtkWidget* anchor = gtk_window_get_child(window.value().window);
  if (!anchor) return request.responder.reject("the window has no content to show a menu over");
  // Popups use the "popup." prefix, kept apart from the "menu." actions of window bars.
  auto exported = export_menu(*menu.value(), "popup.", state.activation());
  if (!exported) return request.responder.reject(exported.error());
  show_popup_menu(anchor, std::move(exported).value(), at.value());
  answer(request, json());
}

void set_as_window_menu(MenuState& state, CommandRequest& request) {
  auto menu = arg_container(state, request);
  if (!menu) return request.responder.reject(menu.error());
  auto window = arg_window(state.services->shell, request);
  if (!window) return request.responder.reject(window.error());
  auto exported = export_menu(*menu.value(), "menu.", state.activation());
  if (!exported) return request.responder.reject(exported.error());
  // operator[] creates the window's entry or reuses it, so setting a new menu replaces the
  // window's old one. Other windows' bars are left untouched.
  WindowBar& entry = state.window_bars[window.value().label];
  entry.menu = menu.value();
  install_window_bar(window.value().window, entry, std::move(exported).value());
  answer(request, json());
}

// Item properties: a reader and a setter per property, all on the item named by "rid".
template <class T>
using ItemField = T MenuItem::*;

// `field` is a pointer to a bool member, such as &MenuItem::enabled, and is read from the item
// named by "rid".
CommandHandler read_field(const std::shared_ptr<MenuState>& state, ItemField<bool> field) {
  return [state, field](CommandRequest& request) {
    auto item = arg_item(*state, request);
    if (!item) return request.responder.reject(item.error());
    answer(request, json(item.value().get()->*field));
  };
}

// The argument `key` names both the request argument and the property. The refresh afterward lets
// installed bars rebuild their actions with the new enabled state or check state.
CommandHandler set_flag(const std::shared_ptr<MenuState>& state, ItemField<bool> field, const char* key) {
  return [state, field, key](CommandRequest& request) {
    auto item = arg_item(*state, request);
    if (!item) return request.responder.reject(item.error());
    auto value = arg_bool(request.args, key, request.name);
    if (!value) return request.responder.reject(value.error());
    item.value().get()->*field = value.value();
    static_cast<void>(state->refresh());
    answer(request, json());
  };
}

void text(MenuState& state, CommandRequest& request) {
  auto item = arg_item(state, request);
  if (!item) return request.responder.reject(item.error());
  answer(request, json(item.value()->text));
}

void set_text(MenuState& state, CommandRequest& request) {
  auto item = arg_item(state, request);
  if (!item) return request.responder.reject(item.error());
  auto value = arg_string(request.args, "text", request.name);
  if (!value) return request.responder.reject(value.error());
  item.value()->text = *value.value();
  static_cast<void>(state.refresh());
  answer(request, json());
}

void set_accelerator(MenuState& state, CommandRequest& request) {
  auto item = arg_item(state, request);
  if (!item) return request.responder.reject(item.error());
  auto value = arg_optional_string(request.args, "accelerator", request.name);
  if (!value) return request.responder.reject(value.error());
  guint key = 0;
  GdkModifierType modifiers{};
  // Null or absent clears the accelerator. A string GTK cannot parse, or one that parses to no
  // key, is refused.
  if (value.value() && (!gtk_accelerator_parse(value.value()->c_str(), &key, &modifiers) || key == 0))
    return request.responder.reject("'" + *value.value() + "' is not an accelerator such as \"<Control>q\"");
  item.value()->accelerator = value.value() ? *value.value() : "";
  static_cast<void>(state.refresh());
  answer(request, json());
}

void set_icon(MenuState& state, CommandRequest& request) {
  auto item = arg_item(state, request);
  if (!item) return request.responder.reject(item.error());
  // "icon" is the rid of an Image resource; null or absent clears the item's icon.
  auto icon = arg_optional_integer(request.args, "icon", request.name, 1, UINT32_MAX);
  if (!icon) return request.responder.reject(icon.error());
  std::shared_ptr<Image> image;
  if (icon.value()) {
    auto found = state.services->resources.get<Image>(static_cast<std::uint32_t>(*icon.value()), "an image");
    if (!found) return request.responder.reject(found.error());
    image = found.value();
  }
  item.value()->icon = image;
  static_cast<void>(state.refresh());
  answer(request, json());
}

const char* kMacRole = "that menu role exists only on macOS";

}  // namespace

// The group is named "menu". Its unsupported entries answer with their fixed explanation, while
// every other entry shares the one MenuState made here.
std::unique_ptr<TableCommandGroup> make_menu_group(const std::shared_ptr<GroupServices>& services) {
  auto state = std::make_shared<MenuState>();
  state->services = services;
  return std::make_unique<TableCommandGroup>(
      "menu", CommandTable{
                  {"new", on(state, create)},
                  {"create_default", on(state, create_default)},
                  {"append", on(state, append)},
                  {"prepend", on(state, prepend)},
                  {"insert", on(state, insert)},
                  {"remove", on(state, remove)},
                  {"remove_at", on(state, remove_at)},
                  {"items", on(state, items)},
                  {"get", on(state, get)},
                  {"popup", on(state, popup)},
                  {"set_as_app_menu", unsupported("there is no application-wide menu bar here; set a window menu")},
                  {"set_as_window_menu", on(state, set_as_window_menu)},
                  {"set_as_windows_menu", unsupported(kMacRole)},
                  {"set_as_help_menu", unsupported(kMacRole)},
                  {"text", on(state, text)},
                  {"set_text", on(state, set_text)},
                  {"is_enabled", read_field(state, &MenuItem::enabled)},
                  {"set_enabled", set_flag(state, &MenuItem::enabled, "enabled")},
                  {"is_checked", read_field(state, &MenuItem::checked)},
                  {"set_checked", set_flag(state, &MenuItem::checked, "checked")},
                  {"set_accelerator", on(state, set_accelerator)},
                  {"set_icon", on(state, set_icon)},
              });
}

}  // namespace appshell
