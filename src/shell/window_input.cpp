/*
 * Adds GTK event controllers in the capture phase, so they act before the widgets beneath them.
 * One claims every pinch gesture on the web view. The other accepts file-list drops onto the
 * window.
 */
#include "appshell/window_input.h"

namespace appshell {

void block_pinch_zoom(GtkWidget* webview) {
  GtkGesture* pinch = gtk_gesture_zoom_new();
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(pinch), GTK_PHASE_CAPTURE);
  g_signal_connect(pinch, "begin", G_CALLBACK(+[](GtkGesture* gesture, GdkEventSequence*, gpointer) {
                     // Claiming the sequence as it begins keeps it from the web view's own
                     // handlers, so a pinch never zooms.
                     gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
                   }),
                   nullptr);
  gtk_widget_add_controller(webview, GTK_EVENT_CONTROLLER(pinch));
}

void take_file_drops(GtkWindow* window) {
  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  // The shell keeps the files to itself; nothing of the system's own uses them.
  g_signal_connect(
      target, "drop",
      G_CALLBACK(+[](GtkDropTarget*, const GValue*, double, double, gpointer) -> gboolean { return TRUE; }), nullptr);
  // The drop handler returns TRUE, reporting the drop as accepted without reading the files.
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(target));
}

}  // namespace appshell
