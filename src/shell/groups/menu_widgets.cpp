/*
 * Puts exported menus on screen and carries out native menu actions. install_window_bar gives a
 * window its bar once by wrapping the existing content in a vertical box; later calls only swap
 * the bar's model and action group. show_popup_menu builds a one-off popover that holds the
 * exported menu for as long as the popover lives. run_native sends quit to close_all_windows and
 * the editing actions to WebKit on the web view that focused_webview picks.
 */
#include "menu_widgets.h"

#include <webkit/webkit.h>

#include <map>

#include "groups.h"

namespace appshell {
namespace {

// Prefers the web view whose window is active. When no window is active it falls back to the first
// live web view, so an editing action still reaches a page; it returns null only when no web view
// exists.
WebKitWebView* focused_webview(ShellAccess& shell) {
  WebKitWebView* first = nullptr;
  for (const WebviewHandle& view : shell.webviews()) {
    if (!view.view) continue;
    if (!first) first = view.view;
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view.view));
    if (root && GTK_IS_WINDOW(root) && gtk_window_is_active(GTK_WINDOW(root))) return view.view;
  }
  return first;
}

}  // namespace

// Unregisters the weak pointer so GTK cannot write into this struct after it is gone. A null bar
// means GTK has already cleared it, and nothing remains registered.
WindowBar::~WindowBar() {
  if (bar) g_object_remove_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&bar));
}

void install_window_bar(GtkWindow* window, WindowBar& entry, std::unique_ptr<ExportedMenu> exported) {
  entry.exported = std::move(exported);
  // Inserted under "menu" on every call, so the window's group follows the newest model.
  gtk_widget_insert_action_group(GTK_WIDGET(window), "menu", G_ACTION_GROUP(entry.exported->actions.get()));
  // A window that already has a bar only takes the new model, and its layout is left as it is.
  if (entry.bar) {
    gtk_popover_menu_bar_set_menu_model(GTK_POPOVER_MENU_BAR(entry.bar), entry.exported->model.get());
    return;
  }
  // Held while it moves from the window into the box.
  const auto content = GObjectPtr<GtkWidget>::share(gtk_window_get_child(window));
  // The content must leave the window before the box can take it, since a widget has only one
  // parent.
  gtk_window_set_child(window, nullptr);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  entry.bar = gtk_popover_menu_bar_new_from_model(entry.exported->model.get());
  // Lets entry.bar fall to null when GTK destroys the bar; the destructor and the next install
  // both check it.
  g_object_add_weak_pointer(G_OBJECT(entry.bar), reinterpret_cast<gpointer*>(&entry.bar));
  gtk_box_append(GTK_BOX(box), entry.bar);
  // A window without content still gets a bar, in a box that holds only the bar.
  if (content) {
    gtk_widget_set_vexpand(content.get(), true);
    gtk_box_append(GTK_BOX(box), content.get());
  }
  gtk_window_set_child(window, box);
}

// Each popup puts its actions under "popup" on the anchor, replacing any earlier popup's group
// there.
void show_popup_menu(GtkWidget* anchor, std::shared_ptr<ExportedMenu> menu, const GdkRectangle& at) {
  gtk_widget_insert_action_group(anchor, "popup", G_ACTION_GROUP(menu->actions.get()));
  GtkWidget* popover = gtk_popover_menu_new_from_model(menu->model.get());
  gtk_widget_set_parent(popover, anchor);
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &at);
  gtk_popover_set_has_arrow(GTK_POPOVER(popover), false);
  // The popover lives until it closes; its menu with it.
  g_object_set_data_full(G_OBJECT(popover), "appshell-menu", new std::shared_ptr<ExportedMenu>(std::move(menu)),
                         [](gpointer data) { delete static_cast<std::shared_ptr<ExportedMenu>*>(data); });
  // Unparented only once the close has run its course. The idle holds its own reference: whatever drops the
  // popover in the meantime (its window going away) leaves it alive until the idle has run.
  g_signal_connect(popover, "closed", G_CALLBACK(+[](GtkPopover* self, gpointer) {
                     g_idle_add_full(
                         G_PRIORITY_DEFAULT_IDLE,
                         [](gpointer widget) {
                           // This runs from the idle, after the "closed" handlers have finished.
                           // Unparenting drops the anchor's hold, and the idle's unref then lets
                           // the popover go, freeing the held menu with it.
                           gtk_widget_unparent(GTK_WIDGET(widget));
                           return G_SOURCE_REMOVE;
                         },
                         g_object_ref(self), g_object_unref);
                   }),
                   nullptr);
  gtk_popover_popup(GTK_POPOVER(popover));
}

void run_native(ShellAccess& shell, NativeAction action) {
  static const std::map<NativeAction, const char*> editing = {
      {NativeAction::undo, WEBKIT_EDITING_COMMAND_UNDO},
      {NativeAction::redo, WEBKIT_EDITING_COMMAND_REDO},
      {NativeAction::cut, WEBKIT_EDITING_COMMAND_CUT},
      {NativeAction::copy, WEBKIT_EDITING_COMMAND_COPY},
      {NativeAction::paste, WEBKIT_EDITING_COMMAND_PASTE},
      {NativeAction::select_all, WEBKIT_EDITING_COMMAND_SELECT_ALL},
  };
  // Actions with no editing command, including none, do nothing.
  if (action == NativeAction::quit) {
    close_all_windows(shell);
  } else if (auto command = editing.find(action); command != editing.end()) {
    // With no web view, the command is dropped.
    if (WebKitWebView* view = focused_webview(shell)) webkit_web_view_execute_editing_command(view, command->second);
  }
}

}  // namespace appshell
