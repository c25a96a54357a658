#pragma once
// The application's fixed configuration: names, the one window, the page's content security policy
// and the capability `editor` that says which native commands and shell services the page may call.
#include <array>
#include <string>
#include <string_view>

namespace app::config {

inline constexpr std::string_view product_name = "Vantrel Graph";
inline constexpr std::string_view version = "1.0.5";
inline constexpr std::string_view identifier = "org.vantrel.graph.desktop";
inline constexpr std::string_view package_name = "vantrel-graph-desktop";
inline constexpr std::string_view library_folder = "prototype";

struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
};
inline constexpr WindowConfig main_window{"main", "index.html", "Vantrel Graph", 1440, 900, 900, 640};

inline constexpr std::array<std::string_view, 11> editor_commands{
    "list_projects",    "open_project",    "restore_project",     "save_project",
    "delete_project",   "pick_attachments", "read_transcript",    "export_editable",
    "export_presentation", "import_project", "cancel_export"};

// The shell's own services the page may use: events and destroying its window, nothing else.
inline constexpr std::array<std::string_view, 5> editor_services{"emit", "emit_to", "listen", "unlisten",
                                                                 "destroy_window"};

bool editor_allows_command(std::string_view name);
bool editor_allows_service(std::string_view name);

// The studio page's content security policy. Attachments and the built-in example's files are
// served from a loopback origin (http://127.0.0.1:PORT) besides the graph-asset: scheme, and the
// page may read them wherever it shows them: as images, media, frames, and by fetch (the studio
// measures a built-in audio file that way). The page talks to the native side through the web
// view's message channel, which needs no network source, so connect-src admits nothing else beyond
// the page's own origin.
std::string content_security_policy(std::string_view attachment_origin);

}  // namespace app::config
