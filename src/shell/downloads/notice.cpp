/*
 * Lays a fading message strip over a web view and shows short lines in it. with_notice_layer wraps
 * the view in an overlay, puts a styled label in a crossfading revealer, and stores a Notice on
 * the view under a key. show_notice finds that Notice, keeps the newest four lines, reveals them
 * and restarts a six-second timer. Its fade_out hides the strip and forgets the lines. A view
 * never passed to with_notice_layer gets no notices.
 */
#include "appshell/notice.h"

#include <deque>

#include "appshell/gobject_ptr.h"

namespace appshell {
namespace {

constexpr const char* kNoticeKey = "appshell-notice";
constexpr const char* kNoticeClass = "appshell-notice";
constexpr guint kShownSeconds = 6;
constexpr std::size_t kMaxLines = 4;  // a burst of downloads still names each file, but the strip stays small

struct Notice {
  // The view may outlive its window (a download still holds it), so the notice keeps its widgets alive.
  GObjectPtr<GtkRevealer> revealer;
  GObjectPtr<GtkLabel> label;
  std::deque<std::string> lines;
  // Id of the pending fade_out source, or 0 when none is scheduled.
  guint fade_timer = 0;

  Notice(GtkRevealer* r, GtkLabel* l)
      : revealer(GObjectPtr<GtkRevealer>::share(r)), label(GObjectPtr<GtkLabel>::share(l)) {}
  ~Notice() {
    // Removes a pending timer, so fade_out never runs with a deleted Notice.
    if (fade_timer) g_source_remove(fade_timer);
  }
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;
};

void style_notices_once() {
  // The provider is added for the whole default display, so one call covers every view.
  static bool styled = false;
  if (styled) return;
  styled = true;
  g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      provider,
      ".appshell-notice { background-color: rgba(44, 44, 46, 0.95); color: #f2f2f7;"
      " border: 1px solid rgba(255, 255, 255, 0.12); border-radius: 10px; padding: 10px 16px; margin: 20px; }",
      -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

gboolean fade_out(gpointer data) {
  auto* notice = static_cast<Notice*>(data);
  // Cleared first: returning G_SOURCE_REMOVE ends the source, so its id must not be removed again
  // later.
  notice->fade_timer = 0;
  notice->lines.clear();
  gtk_revealer_set_reveal_child(notice->revealer.get(), FALSE);
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkWidget* with_notice_layer(WebKitWebView* view) {
  style_notices_once();
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 90);
  gtk_widget_add_css_class(label, kNoticeClass);

  GtkWidget* revealer = gtk_revealer_new();
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
  gtk_revealer_set_child(GTK_REVEALER(revealer), label);
  gtk_widget_set_halign(revealer, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(revealer, GTK_ALIGN_END);
  gtk_widget_set_can_target(revealer, FALSE);  // clicks go through to the page

  GtkWidget* overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(overlay), GTK_WIDGET(view));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), revealer);
  // Deleted with the view; the Notice destructor then also cancels any pending fade timer.
  g_object_set_data_full(G_OBJECT(view), kNoticeKey, new Notice{GTK_REVEALER(revealer), GTK_LABEL(label)},
                         [](gpointer data) { delete static_cast<Notice*>(data); });
  return overlay;
}

void show_notice(WebKitWebView* view, const std::string& line) {
  auto* notice = view ? static_cast<Notice*>(g_object_get_data(G_OBJECT(view), kNoticeKey)) : nullptr;
  if (!notice) return;
  notice->lines.push_back(line);
  // A fifth line pushes out the oldest, so a burst of five downloads shows lines two to five.
  if (notice->lines.size() > kMaxLines) notice->lines.pop_front();
  std::string text;
  for (const auto& shown : notice->lines) text += (text.empty() ? "" : "\n") + shown;
  gtk_label_set_text(notice->label.get(), text.c_str());
  gtk_revealer_set_reveal_child(notice->revealer.get(), TRUE);
  // Each new line restarts the countdown, so the strip stays up six seconds after the latest one.
  if (notice->fade_timer) g_source_remove(notice->fade_timer);
  notice->fade_timer = g_timeout_add_seconds(kShownSeconds, fade_out, notice);
}

}  // namespace appshell
