// The choice dialog on GTK 3, run modally on the calling thread.
#include <gtk/gtk.h>

#include "platform/dialog.h"

namespace platform {
namespace {

// Enter confirms even while the drop-down list has the focus; with its popup
// open, keys go to the popup and never reach here.
gboolean confirmOnEnter(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return FALSE;
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return TRUE;
}

GtkWidget* buildDialog(const ChoiceDialog& choice, GtkWidget*& combo) {
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), choice.title.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), 8);
  gtk_box_set_spacing(GTK_BOX(content), 6);
  GtkWidget* label = gtk_label_new(choice.text.c_str());
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
  combo = gtk_combo_box_text_new();
  for (const std::string& item : choice.items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), item.c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), choice.selected);
  gtk_box_pack_start(GTK_BOX(content), combo, FALSE, FALSE, 0);
  gtk_dialog_add_button(GTK_DIALOG(dialog), choice.confirmLabel.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_add_button(GTK_DIALOG(dialog), choice.cancelLabel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(confirmOnEnter), nullptr);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(combo);
  return dialog;
}

}  // namespace

DialogResult runChoiceDialog(const ChoiceDialog& choice, int& selected) {
  if (!gtk_init_check(nullptr, nullptr)) return DialogResult::Unavailable;
  GtkWidget* combo = nullptr;
  GtkWidget* dialog = buildDialog(choice, combo);
  // Escape and the close box answer with a delete event: both cancel.
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  selected = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
  gtk_widget_destroy(dialog);
  // Let the window really leave the screen before the show window opens.
  while (gtk_events_pending()) gtk_main_iteration();
  return response == GTK_RESPONSE_OK ? DialogResult::Confirmed : DialogResult::Cancelled;
}

}  // namespace platform
