#include "dialogs.hpp"

#include <future>
#include <memory>

#include <gtk/gtk.h>

#include "main_thread.hpp"

namespace shell {
namespace {

using Entries = std::optional<std::vector<std::string>>;

// Shows a dialog on the main thread and waits for its answer. `show` runs there and must call
// `done` exactly once, from a signal handler, when the dialog is answered.
template <class T>
T ask_on_main_thread(std::function<void(std::function<void(T)> done)> show) {
  if (is_main_thread()) return T{};  // the main thread never waits: count it as cancelled
  auto promise = std::make_shared<std::promise<T>>();
  auto answer = promise->get_future();
  on_main_thread([promise, show = std::move(show)] {
    show([promise](T value) { promise->set_value(std::move(value)); });
  });
  return answer.get();
}

struct ChooserRequest {
  GtkFileChooserNative* chooser;
  std::function<void(Entries)> done;
};

// Local files as paths; anything else as its URI, which the command layer then refuses by name.
Entries chosen_entries(GtkFileChooser* chooser) {
  std::vector<std::string> entries;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    auto* file = static_cast<GFile*>(item->data);
    gchar* path = g_file_get_path(file);
    gchar* text = path != nullptr ? path : g_file_get_uri(file);
    entries.emplace_back(text);
    g_free(text);
  }
  g_slist_free_full(files, g_object_unref);
  return entries;
}

void on_chooser_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* request = static_cast<ChooserRequest*>(data);
  Entries entries;
  if (response == GTK_RESPONSE_ACCEPT) entries = chosen_entries(GTK_FILE_CHOOSER(request->chooser));
  request->done(std::move(entries));
  g_object_unref(request->chooser);
  delete request;
}

Entries run_chooser(std::function<GtkWindow*()> parent, std::string title, GtkFileChooserAction action,
                    std::function<void(GtkFileChooser*)> prepare) {
  return ask_on_main_thread<Entries>([parent, title, action, prepare](std::function<void(Entries)> done) {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title.c_str(), parent ? parent() : nullptr, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    if (prepare) prepare(GTK_FILE_CHOOSER(chooser));
    auto* request = new ChooserRequest{chooser, std::move(done)};
    g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  });
}

std::optional<std::string> single(Entries entries) {
  if (!entries || entries->empty()) return std::nullopt;
  return entries->front();
}

struct MessageRequest {
  std::vector<std::string> buttons;
  std::function<void(std::optional<std::string>)> done;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<MessageRequest*>(data);
  std::optional<std::string> chosen;
  if (response >= 0 && static_cast<std::size_t>(response) < request->buttons.size()) chosen = request->buttons[response];
  request->done(std::move(chosen));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  delete request;
}

}  // namespace

std::optional<std::vector<std::string>> GtkDialogs::pick_files(const std::string& title) {
  return run_chooser(parent_, title, GTK_FILE_CHOOSER_ACTION_OPEN,
                     [](GtkFileChooser* chooser) { gtk_file_chooser_set_select_multiple(chooser, TRUE); });
}

std::optional<std::string> GtkDialogs::pick_folder(const std::string& title) {
  return single(run_chooser(parent_, title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}));
}

std::optional<std::string> GtkDialogs::save_file(const app::SaveDialog& dialog) {
  return single(run_chooser(parent_, dialog.title, GTK_FILE_CHOOSER_ACTION_SAVE, [dialog](GtkFileChooser* chooser) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!dialog.file_name.empty()) gtk_file_chooser_set_current_name(chooser, dialog.file_name.c_str());
    if (!dialog.extensions.empty()) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, dialog.filter_name.c_str());
      for (const auto& extension : dialog.extensions) gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
      gtk_file_chooser_add_filter(chooser, filter);
    }
  }));
}

std::optional<std::string> GtkDialogs::message(const app::MessageBox& box) {
  using Answer = std::optional<std::string>;
  return ask_on_main_thread<Answer>([parent = parent_, box](std::function<void(Answer)> done) {
    GtkWindow* owner = parent ? parent() : nullptr;
    GtkWidget* dialog = gtk_message_dialog_new(owner, owner != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags{},
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", box.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
    // The accepting button comes first in the box's list; GTK puts the affirmative one last.
    for (std::size_t index = box.buttons.size(); index-- > 0;)
      gtk_dialog_add_button(GTK_DIALOG(dialog), box.buttons[index].c_str(), static_cast<gint>(index));
    if (!box.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    auto* request = new MessageRequest{box.buttons, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), request);
    gtk_widget_show(dialog);
  });
}

}  // namespace shell
