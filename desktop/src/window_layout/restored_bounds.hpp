#pragma once
// Fitting the main window into the monitor's work area, as plain numbers: the window shrinks to at
// most 90 % of the work area (never grows), its minimum follows so the shell accepts the smaller
// size, and the whole outer window, frame included, is centred in the work area. The shell reads
// the sizes from the real window and applies the result; this part needs no window.
#include <cstdint>
#include <optional>

namespace window_layout {

// The part of a monitor not taken by panels and docks, in physical pixels.
struct WorkArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The fitted window in physical pixels: inner size, minimum inner size, outer position.
struct FittedBounds {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t min_width = 0;
  std::uint32_t min_height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const FittedBounds&) const = default;
};

// The bounds that fit a window of this inner and outer size (their difference is the frame) and
// this minimum into the work area; nothing when 90 % of the work area cannot hold even the frame,
// or leaves no room for the window itself. Then the window stays as it is.
std::optional<FittedBounds> restored_bounds(WorkArea work_area, Size inner, Size outer, Size minimum);

// A configured size in logical pixels as physical pixels at this scale factor: rounded to the
// nearest integer, halves away from zero, and kept within 0 ... 4,294,967,295.
std::uint32_t physical_pixels(double logical, double scale_factor);

}  // namespace window_layout
