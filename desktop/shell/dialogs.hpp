#pragma once
// The dialog plug-in: the command layer's dialogs as GTK dialogs. Every call blocks the calling
// (pool) thread while the dialog is created, shown and answered on the main thread; the main thread
// itself never waits. Dialogs are modal to the window the shell names as their parent, if any.
#include <functional>

#include "app/services.hpp"

typedef struct _GtkWindow GtkWindow;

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

}  // namespace shell
