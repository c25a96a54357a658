#pragma once
// The standard application menu of a window: File (Close Window, Ctrl+W; Quit, Ctrl+Q) and Edit
// (Cut, Copy, Paste, Select All acting on the web view). Close Window raises the window's close
// request and Quit the application's exit request, so both reach the program's handlers; their
// shortcuts act also while the menu bar is hidden. The Edit items show their usual shortcuts but
// leave those keys to the web view, which handles them itself, so the page still sees them.
#include <functional>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAccelGroup GtkAccelGroup;
typedef struct _WebKitWebView WebKitWebView;

namespace shell {

struct MenuActions {
  std::function<void()> close_window;
  std::function<void()> quit;
};

// The menu bar; `accelerators` receives Ctrl+W and Ctrl+Q. The actions must outlive the menu bar.
GtkWidget* build_menu_bar(GtkAccelGroup* accelerators, WebKitWebView* view, const MenuActions& actions);

}  // namespace shell
