#pragma once
// The dialog plug-in: the command layer's dialogs as GTK dialogs. Every call blocks the calling
// (pool) thread while the dialog is created, shown and answered on the main thread; the main thread
// itself never waits. Dialogs are modal to the window the shell names as their parent, if any.
#include <functional>
#include <string>

#include "app/services.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitScriptDialog WebKitScriptDialog;
typedef struct _WebKitDownload WebKitDownload;

namespace shell {

class GtkDialogs final : public app::DialogService {
 public:
  // `parent` is asked on the main thread for the window to put each dialog over (may be null).
  explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  std::optional<std::vector<std::string>> pick_files(const std::string& title) override;
  std::optional<std::string> pick_folder(const std::string& title) override;
  std::optional<std::string> save_file(const app::SaveDialog& dialog) override;
  std::optional<std::string> message(const app::MessageBox& box) override;

 private:
  std::function<GtkWindow*()> parent_;
};

// The page's own dialogs, asked by the web view on the main thread and answered there without
// waiting: each is shown as a GTK dialog of the program, titled `title`, over `parent`.

// alert, confirm, prompt and the leave-page question: the same text, and the user's answer goes
// back to the page as the page's call would give it (true or false; the typed text or null).
void answer_script_dialog(GtkWindow* parent, const std::string& title, WebKitScriptDialog* dialog);

// A download the page starts (a link with a download name): the native save dialog decides where it
// goes; cancelling it cancels the download. A download that fails says so in a message.
void choose_download_destination(GtkWindow* parent, const std::string& title, WebKitDownload* download,
                                 const std::string& suggested_name);

// Tells the user that the page's process stopped. Not modal, so that the window's close button and
// the menu keep working meanwhile; `answered` runs once when the message is answered or closed
// (not when its parent goes). Returns the message's window.
GtkWidget* show_page_stopped(GtkWindow* parent, const std::string& title, std::function<void()> answered);

}  // namespace shell
