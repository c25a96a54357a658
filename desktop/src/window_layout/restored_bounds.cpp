#include "window_layout/restored_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace window_layout {
namespace {

// The outer position: the work area's origin plus an unsigned offset. Computed in 64 bits and kept
// within the signed 32-bit range, so a monitor far out on the desktop cannot wrap the position.
std::int32_t place(std::int32_t origin, std::uint32_t offset) {
  const std::int64_t position = std::int64_t{origin} + std::int64_t{offset};
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      position, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::optional<FittedBounds> restored_bounds(WorkArea work_area, Size inner, Size outer, Size minimum) {
  const std::uint32_t frame_width = outer.width > inner.width ? outer.width - inner.width : 0;
  const std::uint32_t frame_height = outer.height > inner.height ? outer.height - inner.height : 0;

  const std::uint32_t available_width = work_area.width - work_area.width / 10;
  const std::uint32_t available_height = work_area.height - work_area.height / 10;
  if (available_width < frame_width || available_height < frame_height) return std::nullopt;

  const std::uint32_t width = std::min(available_width - frame_width, inner.width);
  const std::uint32_t height = std::min(available_height - frame_height, inner.height);
  if (width == 0 || height == 0) return std::nullopt;

  // width + frame_width <= available_width <= work_area.width, so these never go below zero.
  const std::uint32_t left = (work_area.width - frame_width - width) / 2;
  const std::uint32_t top = (work_area.height - frame_height - height) / 2;
  return FittedBounds{width,
                      height,
                      std::min(minimum.width, width),
                      std::min(minimum.height, height),
                      place(work_area.x, left),
                      place(work_area.y, top)};
}

std::uint32_t physical_pixels(double logical, double scale_factor) {
  const double physical = std::round(logical * scale_factor);  // halves away from zero
  if (!(physical > 0)) return 0;                               // negative or not a number
  constexpr double max = std::numeric_limits<std::uint32_t>::max();
  return physical >= max ? std::numeric_limits<std::uint32_t>::max()
                         : static_cast<std::uint32_t>(physical);
}

}  // namespace window_layout
