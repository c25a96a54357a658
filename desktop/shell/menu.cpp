/*
 * Builds a menu bar with two kinds of items. action_item registers a working accelerator and runs
 * the caller's function, while editing_item only displays its shortcut and sends a named command
 * to the web view when chosen. Both get their entry from item(). The signal handlers hold plain
 * pointers to the actions and the view, so both must stay valid while the items can be activated.
 */
#include "menu.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell {
namespace {

void run_action(GtkMenuItem*, gpointer action) { (*static_cast<const std::function<void()>*>(action))(); }

// GTK lets a menu item's shortcut act only while the item could be seen; these act while the menu
// bar is hidden too (the page in full screen).
gboolean always_active(GtkWidget*, guint, gpointer) { return TRUE; }

void run_editing_command(GtkMenuItem* item, gpointer view) {
  const auto* command = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "editing-command"));
  webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), command);
}

GtkWidget* submenu(GtkWidget* bar, const char* label) {
  // No mnemonic: Alt with a letter stays with the page.
  GtkWidget* top = gtk_menu_item_new_with_label(label);
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  return menu;
}

GtkWidget* item(GtkWidget* menu, const char* label, guint key) {
  GtkWidget* entry = gtk_menu_item_new_with_mnemonic(label);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  // Only writes the shortcut beside the label and binds no key. The cast relies on GTK making the
  // child of such a menu item a GtkAccelLabel.
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(entry))), key, GDK_CONTROL_MASK);
  return entry;
}

void action_item(GtkWidget* menu, GtkAccelGroup* accelerators, const char* label, guint key,
                 const std::function<void()>& action) {
  GtkWidget* entry = item(menu, label, key);
  gtk_widget_add_accelerator(entry, "activate", accelerators, key, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
  // Connects the address of the caller's function object, not a copy, so `action` must not be a
  // temporary.
  g_signal_connect(entry, "activate", G_CALLBACK(run_action), const_cast<std::function<void()>*>(&action));
  g_signal_connect(entry, "can-activate-accel", G_CALLBACK(always_active), nullptr);
}

void editing_item(GtkWidget* menu, WebKitWebView* view, const char* label, guint key, const char* command) {
  GtkWidget* entry = item(menu, label, key);
  // The command names are string literals, so the pointer stays valid without a copy or a destroy
  // notifier.
  g_object_set_data(G_OBJECT(entry), "editing-command", const_cast<char*>(command));
  g_signal_connect(entry, "activate", G_CALLBACK(run_editing_command), view);
}

}  // namespace

GtkWidget* build_menu_bar(GtkAccelGroup* accelerators, WebKitWebView* view, const MenuActions& actions) {
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* file = submenu(bar, "File");
  action_item(file, accelerators, "_Close Window", GDK_KEY_w, actions.close_window);
  gtk_menu_shell_append(GTK_MENU_SHELL(file), gtk_separator_menu_item_new());
  action_item(file, accelerators, "_Quit", GDK_KEY_q, actions.quit);

  GtkWidget* edit = submenu(bar, "Edit");
  editing_item(edit, view, "Cu_t", GDK_KEY_x, WEBKIT_EDITING_COMMAND_CUT);
  editing_item(edit, view, "_Copy", GDK_KEY_c, WEBKIT_EDITING_COMMAND_COPY);
  editing_item(edit, view, "_Paste", GDK_KEY_v, WEBKIT_EDITING_COMMAND_PASTE);
  gtk_menu_shell_append(GTK_MENU_SHELL(edit), gtk_separator_menu_item_new());
  editing_item(edit, view, "Select _All", GDK_KEY_a, WEBKIT_EDITING_COMMAND_SELECT_ALL);
  return bar;
}

}  // namespace shell
