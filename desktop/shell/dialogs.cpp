/*
 * Shows GTK dialogs in two ways. The GtkDialogs methods hand a closure to ask_on_main_thread,
 * which has the dialog built on the main thread and blocks the calling thread on a future until a
 * response handler fulfils it. The free functions work on the main thread, show their dialog and
 * return at once; the outcome is applied later to the WebKit object or callback they were given.
 * What a handler needs travels as its signal data: a heap-allocated request that the handler
 * deletes, or a heap value that the closure's destroy notifier deletes.
 */
#include "dialogs.hpp"

#include <future>
#include <memory>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "main_thread.hpp"

namespace shell {
namespace {

using Entries = std::optional<std::vector<std::string>>;

// Shows a dialog on the main thread and waits for its answer. `show` runs there and must call
// `done` exactly once, from a signal handler, when the dialog is answered.
template <class T>
T ask_on_main_thread(std::function<void(std::function<void(T)> done)> show) {
  // A wait here would stop the very loop that has to deliver the response, so get() would never
  // return. For both types used in this file T{} is an empty optional, the same value a cancelled
  // dialog gives.
  if (is_main_thread()) return T{};  // the main thread never waits: count it as cancelled
  // std::function needs copyable captures and a std::promise can only be moved, so the promise is
  // shared. The copies in the closures also keep it alive until the response comes.
  auto promise = std::make_shared<std::promise<T>>();
  auto answer = promise->get_future();
  on_main_thread([promise, show = std::move(show)] {
    show([promise](T value) { promise->set_value(std::move(value)); });
  });
  // Blocks for as long as the dialog is open. If `done` were dropped without a call, the promise
  // would go unfulfilled and get() would throw std::future_error; a second call would throw from
  // set_value instead.
  return answer.get();
}

// What one open chooser needs until its response. It owns the reference that
// gtk_file_chooser_native_new returned, and on_chooser_response gives it back.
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
    // g_file_get_path gives null for a file without a local path. Both calls return a newly
    // allocated string, so the one g_free below serves either case.
    gchar* text = path != nullptr ? path : g_file_get_uri(file);
    entries.emplace_back(text);
    g_free(text);
  }
  // The list and the GFile references in it belong to the caller, so the elements are unreferenced
  // along with the nodes.
  g_slist_free_full(files, g_object_unref);
  return entries;
}

// Any response but ACCEPT, closing the window included, leaves the optional empty, which tells a
// cancelled dialog from one accepted with no entries. The entries are read before the chooser is
// released.
void on_chooser_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* request = static_cast<ChooserRequest*>(data);
  Entries entries;
  if (response == GTK_RESPONSE_ACCEPT) entries = chosen_entries(GTK_FILE_CHOOSER(request->chooser));
  request->done(std::move(entries));
  // A native chooser is not a widget that GTK keeps in its list of windows, so dropping this
  // reference is what frees it.
  g_object_unref(request->chooser);
  delete request;
}

// The closure runs later and on another thread, so it captures its own copies of the arguments.
// `parent` is called inside it, which means the window is looked up on the main thread at the
// moment the dialog is made. `prepare` may be empty; otherwise it sets up the chooser before it is
// shown.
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

// Reduces a chooser's answer to its first entry. A cancelled dialog and an accepted one without
// entries both give nullopt, so front() is not reached on an empty vector.
std::optional<std::string> single(Entries entries) {
  if (!entries || entries->empty()) return std::nullopt;
  return entries->front();
}

// Keeps the labels in the caller's order, because the response id of a button is its index in this
// list.
struct MessageRequest {
  std::vector<std::string> buttons;
  std::function<void(std::optional<std::string>)> done;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<MessageRequest*>(data);
  std::optional<std::string> chosen;
  // GTK's own responses, such as the one for closing the window, are negative and match no button.
  // With the buttons {"Save", "Discard"}, response 1 gives "Discard" and closing the box gives
  // nullopt.
  if (response >= 0 && static_cast<std::size_t>(response) < request->buttons.size()) chosen = request->buttons[response];
  request->done(std::move(chosen));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  delete request;
}

// Ties a message box to the page dialog it answers. It holds the reference to `dialog` taken in
// answer_script_dialog; `entry` belongs to the box, so it may be read only until the box is
// destroyed.
struct ScriptRequest {
  WebKitScriptDialog* dialog;
  GtkEntry* entry;  // the prompt's text field, else null
};

// Hands the answer over in the form the dialog's type takes; an alert has none. Escape and the
// window's close button give a response other than OK and so count as a refusal.
void on_script_response(GtkDialog* box, gint response, gpointer data) {
  auto* request = static_cast<ScriptRequest*>(data);
  const bool accepted = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(request->dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(request->dialog, accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Left unset, the page's prompt gives null, as when it is cancelled.
      if (accepted) webkit_script_dialog_prompt_set_text(request->dialog, gtk_entry_get_text(request->entry));
      break;
    default:
      break;
  }
  // Closing is what lets the waiting page go on, so the answer has to be set before it, and the
  // reference is dropped only after it.
  webkit_script_dialog_close(request->dialog);
  webkit_script_dialog_unref(request->dialog);
  gtk_widget_destroy(GTK_WIDGET(box));
  delete request;
}

// A message box of the program over `parent`; its window title is the program's name.
GtkWidget* message_box(GtkWindow* parent, GtkDialogFlags flags, GtkMessageType type, const std::string& title,
                       const char* text) {
  // The text is an argument of "%s" and not the format itself, so a percent sign in a page's
  // message is shown as it stands.
  GtkWidget* box = gtk_message_dialog_new(parent, flags, type, GTK_BUTTONS_NONE, "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  return box;
}

// Holds one reference to each object while the save dialog is open; on_download_chosen drops both.
struct DownloadRequest {
  WebKitDownload* download;
  GtkFileChooserNative* chooser;
};

void on_download_chosen(GtkNativeDialog*, gint response, gpointer data) {
  auto* request = static_cast<DownloadRequest*>(data);
  // The URI can be null even after ACCEPT, so the branch below tests the URI and not the response:
  // a download without a destination is cancelled.
  gchar* uri = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(request->chooser)) : nullptr;
  if (uri != nullptr) {
    // The chooser has already asked before replacing a file.
    webkit_download_set_allow_overwrite(request->download, TRUE);
    webkit_download_set_destination(request->download, uri);
    g_free(uri);
  } else {
    webkit_download_cancel(request->download);
  }
  g_object_unref(request->chooser);
  g_object_unref(request->download);
  delete request;
}

// Cancelling a download raises this same signal with the cancelled-by-user error. The first test
// drops that case, so dismissing the save dialog does not bring up an error message.
void on_download_failed(WebKitDownload* download, GError* error, gpointer data) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  const auto* title = static_cast<const std::string*>(data);
  GtkWidget* view = GTK_WIDGET(webkit_download_get_web_view(download));
  // For a view that sits in no window, the toplevel is the view itself or another plain widget,
  // hence the GTK_IS_WINDOW test before it is used as a parent.
  GtkWidget* top = view != nullptr ? gtk_widget_get_toplevel(view) : nullptr;
  GtkWindow* parent = top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  const std::string text = std::string("Could not save the file: ") + error->message;
  GtkWidget* box = message_box(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR, *title, text.c_str());
  gtk_dialog_add_button(GTK_DIALOG(box), "_OK", GTK_RESPONSE_OK);
  g_signal_connect_swapped(box, "response", G_CALLBACK(gtk_widget_destroy), box);
  gtk_widget_show(box);
}

// GObject calls this when the closure is released, so the title lives as long as the "failed"
// handler that reads it.
void delete_title(gpointer data, GClosure*) { delete static_cast<std::string*>(data); }

void on_page_stopped_response(GtkDialog* box, gint, gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  gtk_widget_destroy(GTK_WIDGET(box));
}

// Frees the action when the closure goes, whether or not it ran: a box destroyed together with its
// parent gives no response but still releases it.
void delete_action(gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void answer_script_dialog(GtkWindow* parent, const std::string& title, WebKitScriptDialog* dialog) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  const bool question = type != WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* box = message_box(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, title,
                               webkit_script_dialog_get_message(dialog));
  GtkEntry* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = GTK_ENTRY(gtk_entry_new());
    gtk_entry_set_text(entry, webkit_script_dialog_prompt_get_default_text(dialog));
    // Enter in the field then triggers the box's default response, which is set to OK below.
    gtk_entry_set_activates_default(entry, TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), GTK_WIDGET(entry), FALSE,
                     FALSE, 0);
    // gtk_widget_show on the box does not show widgets added to it, so the field has to be shown
    // by itself.
    gtk_widget_show(GTK_WIDGET(entry));
  }
  // Stay and Leave reuse the CANCEL and OK ids, so on_script_response treats Leave as confirmed
  // and anything else as staying.
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    gtk_dialog_add_button(GTK_DIALOG(box), "_Stay", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), "_Leave", GTK_RESPONSE_OK);
  } else {
    if (question) gtk_dialog_add_button(GTK_DIALOG(box), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), "_OK", GTK_RESPONSE_OK);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // Without a reference of its own the script dialog would end when the web view's signal handler
  // returns. Holding one keeps the page waiting until on_script_response closes the dialog.
  webkit_script_dialog_ref(dialog);
  g_signal_connect(box, "response", G_CALLBACK(on_script_response), (new ScriptRequest{dialog, entry}));
  gtk_widget_show(box);
}

void choose_download_destination(GtkWindow* parent, const std::string& title, WebKitDownload* download,
                                 const std::string& suggested_name) {
  // Connected before the chooser opens, so a failure while the user is still choosing is reported
  // too. The handler can run long after this call, hence its own copy of the title.
  g_signal_connect_data(download, "failed", G_CALLBACK(on_download_failed), new std::string(title), delete_title,
                        GConnectFlags{});
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("Save file", parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  if (!suggested_name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested_name.c_str());
  g_object_ref(download);
  g_signal_connect(chooser, "response", G_CALLBACK(on_download_chosen), (new DownloadRequest{download, chooser}));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// The returned pointer carries no reference for the caller: it is good only until the box is
// answered or destroyed with its parent.
GtkWidget* show_page_stopped(GtkWindow* parent, const std::string& title, std::function<void()> answered) {
  GtkWidget* box =
      message_box(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING, title, "The studio page stopped unexpectedly.");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(box), "%s",
      "Reload opens it again with the last saved graph; changes made after the last save are lost.");
  gtk_dialog_add_button(GTK_DIALOG(box), "_Reload", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  g_signal_connect_data(box, "response", G_CALLBACK(on_page_stopped_response),
                        new std::function<void()>(std::move(answered)), delete_action, GConnectFlags{});
  gtk_widget_show(box);
  return box;
}

std::optional<std::vector<std::string>> GtkDialogs::pick_files(const std::string& title) {
  // Multiple selection is on for this chooser, so the list is passed on whole and not through
  // single().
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
      // Extensions are given without the dot: "png" becomes the pattern "*.png". The patterns
      // share one filter, so a file matching any of them is listed.
      for (const auto& extension : dialog.extensions) gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
      // The chooser takes over the filter's floating reference, so no unref follows.
      gtk_file_chooser_add_filter(chooser, filter);
    }
  }));
}

// Gives the label of the pressed button, not its index, and nullopt when the box is closed without
// one.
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
    // For {"Save", "Cancel"} the loop adds Cancel with id 1 and then Save with id 0, so default
    // response 0 is the first label in the list.
    if (!box.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    auto* request = new MessageRequest{box.buttons, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), request);
    gtk_widget_show(dialog);
  });
}

}  // namespace shell
