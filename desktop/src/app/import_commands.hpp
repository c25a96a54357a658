#pragma once
// The import job behind `import_project`: finds the one graph folder below the folder the user
// picked, asks before importing a graph whose id is already in the library (only a separate copy can
// be imported then), and imports it. The store lock is taken twice, for the conflict check and for
// the whole import, and never while the search runs or a message box is open.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/guarded.hpp"
#include "app/services.hpp"
#include "store/store.hpp"

namespace app {

inline constexpr const char* import_failed_title = "Could not import graph";
inline constexpr const char* import_conflict_title = "Graph already in library";
inline constexpr const char* import_copy_button = "Import separate copy";
inline constexpr const char* import_cancel_button = "Cancel";
inline constexpr const char* import_notice_title = "Graph imported \u2014 presentation folders also found";
inline constexpr const char* import_ok_button = "OK";

// Shows a message box and returns at once, without waiting for it to be closed.
using ShowLater = std::function<void(MessageBox)>;

// The opened project; nothing when the user cancelled or the search failed (already shown to the
// user); or the message of a failed check or import.
std::expected<std::optional<store::Opened>, std::string> import_project_job(Guarded<store::Store>& library,
                                                                            DialogService& dialogs,
                                                                            const ShowLater& show_later,
                                                                            const std::filesystem::path& picked);

}  // namespace app
