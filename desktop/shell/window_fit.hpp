#pragma once
// Fitting the freshly built main window into the monitor it opens on, before it is first shown:
// the GTK half of window_layout. It reads the work area, the scale factor and the window's inner
// and outer size, asks window_layout::restored_bounds for the fitted bounds, and applies them:
// first the lowered minimum, then the size, then the position. A full-screen or maximised window,
// a display without monitors, or a work area too small even for the frame leaves the window as is.
#include <expected>
#include <string>

#include "shell.hpp"

namespace window_layout {

std::expected<void, std::string> fit_initial_window(GtkWindow* window, const shell::WindowConfig& entry);

}  // namespace window_layout
