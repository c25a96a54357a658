/*
 * Works in two coordinate systems: GTK reports and accepts logical units, while restored_bounds
 * calculates in physical pixels, so each measurement is multiplied by the scale on the way in and
 * divided on the way out. The window must have its GdkWindow before anything can be measured. A
 * missing window or surface is an error; the other early exits count as success and change
 * nothing.
 */
#include "window_fit.hpp"

#include <gtk/gtk.h>

#include "window_layout/restored_bounds.hpp"

namespace window_layout {
namespace {

// GDK measures in logical pixels; the fitting works in the monitor's physical ones.
std::uint32_t physical(int logical, int scale) { return physical_pixels(logical, scale); }
// Rounds toward zero: 1281 physical pixels at scale 2 become 640 logical ones, so a size never
// grows past the fitted one.
int logical(std::int64_t physical, int scale) { return static_cast<int>(physical / scale); }

}  // namespace

std::expected<void, std::string> fit_initial_window(GtkWindow* window, const shell::WindowConfig& entry) {
  if (window == nullptr) return std::unexpected(std::string("the window does not exist"));
  // Realizing creates the GdkWindow without showing the window; the state, monitor and frame
  // queries below all need it.
  gtk_widget_realize(GTK_WIDGET(window));
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface == nullptr) return std::unexpected(std::string("the window has no surface"));

  const GdkWindowState state = gdk_window_get_state(surface);
  if ((state & GDK_WINDOW_STATE_FULLSCREEN) != 0) return {};
  if ((state & GDK_WINDOW_STATE_MAXIMIZED) != 0) return {};

  GdkDisplay* display = gdk_window_get_display(surface);
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, surface);
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) return {};

  // Kept at 1 or more because logical() divides by it.
  const int scale = std::max(1, gdk_window_get_scale_factor(surface));
  const Size minimum{physical(entry.min_width, scale), physical(entry.min_height, scale)};

  int inner_width = 0;
  int inner_height = 0;
  gtk_window_get_size(window, &inner_width, &inner_height);
  GdkRectangle frame;
  gdk_window_get_frame_extents(surface, &frame);
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);

  const auto fitted = restored_bounds(
      WorkArea{area.x * scale, area.y * scale, physical(area.width, scale), physical(area.height, scale)},
      Size{physical(inner_width, scale), physical(inner_height, scale)},
      Size{physical(frame.width, scale), physical(frame.height, scale)}, minimum);
  if (!fitted) return {};

  GdkGeometry hints{};
  hints.min_width = logical(fitted->min_width, scale);
  hints.min_height = logical(fitted->min_height, scale);
  // GTK holds a resize to the geometry hints, so a minimum still larger than the fitted size would
  // override the resize that follows.
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_resize(window, logical(fitted->width, scale), logical(fitted->height, scale));
  gtk_window_move(window, logical(fitted->x, scale), logical(fitted->y, scale));
  return {};
}

}  // namespace window_layout
