// Window fitting as numbers: each row is a monitor and a window as the shell would measure them.
#include "window_layout/restored_bounds.hpp"

#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace window_layout {

// googletest finds PrintTo through the namespace of its argument, so this overload has to stay
// outside the unnamed namespace below.
void PrintTo(const FittedBounds& b, std::ostream* out) {
  *out << b.width << " x " << b.height << ", min " << b.min_width << " x " << b.min_height << ", at "
       << b.x << ", " << b.y;
}

namespace {

// The frame is outer minus inner, so 1440 x 900 inside 1440 x 928 means 28 pixels of height. An
// expected nullopt means that no usable size is left.
struct Case {
  const char* label;
  WorkArea work_area;
  Size inner;
  Size outer;
  Size minimum;
  std::optional<FittedBounds> expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

// googletest accepts only letters, digits and underscores in a parameter's name, so other
// characters become '_'. Labels in one suite must still differ after that. The cast is needed
// because std::isalnum is undefined for negative char values.
std::string label_name(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class Fitting : public testing::TestWithParam<Case> {};

TEST_P(Fitting, RestoredBounds) {
  const Case& c = GetParam();
  EXPECT_EQ(restored_bounds(c.work_area, c.inner, c.outer, c.minimum), c.expected);
}

// FittedBounds reads width, height, min width, min height, x, y. In the first row the height limit
// is 875 - 87 = 788, less the 28 of frame gives 760, and y is 25 + (875 - 788) / 2 = 68.
INSTANTIATE_TEST_SUITE_P(Examples, Fitting, testing::Values(
    Case{"laptop with a menu bar", {0, 25, 1440, 875}, {1440, 900}, {1440, 928}, {900, 640},
         FittedBounds{1296, 760, 900, 640, 72, 68}},
    Case{"large display: not shrunk, only centred", {0, 50, 5120, 2780}, {2880, 1800}, {2880, 1856},
         {1800, 1280}, FittedBounds{2880, 1800, 1800, 1280, 1120, 512}},
    Case{"small screen lowers the minimum", {0, 0, 800, 600}, {1440, 900}, {1440, 928}, {900, 640},
         FittedBounds{720, 512, 720, 512, 40, 30}},
    Case{"work area too small for the frame", {0, 0, 10, 10}, {1440, 900}, {1440, 928}, {900, 640},
         std::nullopt}),
    label_name);

// It is the tenth taken off that truncates: 1441 - 144 = 1297, where truncating 1296.9 would give
// 1296. A frame of 90 on a width of 100 leaves exactly 0, which already counts as no room. In the
// last row the centred x would pass the largest int32, so it is held there, while y is still (1000
// - 100) / 2 = 450.
INSTANTIATE_TEST_SUITE_P(Edges, Fitting, testing::Values(
    Case{"ninety percent truncates: 1441 leaves 1297", {0, 0, 1441, 1000}, {2000, 800}, {2000, 800},
         {0, 0}, FittedBounds{1297, 800, 0, 0, 72, 100}},
    Case{"monitor left of the primary one", {-1920, 0, 1920, 1080}, {1440, 900}, {1440, 928},
         {900, 640}, FittedBounds{1440, 900, 900, 640, -1680, 76}},
    Case{"monitor above and left", {-1000, -800, 1000, 800}, {1440, 900}, {1440, 900}, {900, 640},
         FittedBounds{900, 720, 900, 640, -950, -760}},
    Case{"a window that fits keeps its size and minimum, and is centred", {100, 0, 1920, 1080},
         {1440, 900}, {1440, 928}, {900, 640}, FittedBounds{1440, 900, 900, 640, 340, 76}},
    Case{"outer smaller than inner counts as no frame", {0, 0, 1000, 1000}, {500, 500}, {400, 400},
         {0, 0}, FittedBounds{500, 500, 0, 0, 250, 250}},
    Case{"frame exactly as wide as ninety percent leaves no room", {0, 0, 100, 1000}, {500, 500},
         {590, 500}, {0, 0}, std::nullopt},
    Case{"frame too tall", {0, 0, 1000, 100}, {500, 500}, {500, 600}, {0, 0}, std::nullopt},
    Case{"a window of no width", {0, 0, 1000, 1000}, {0, 500}, {0, 528}, {0, 0}, std::nullopt},
    Case{"empty work area", {0, 0, 0, 0}, {500, 500}, {500, 500}, {0, 0}, std::nullopt},
    Case{"position kept within 32 bits", {std::numeric_limits<std::int32_t>::max() - 10, 0,
         std::numeric_limits<std::uint32_t>::max(), 1000}, {100, 100}, {100, 100}, {0, 0},
         FittedBounds{100, 100, 0, 0, std::numeric_limits<std::int32_t>::max(), 450}}),
    label_name);

TEST(PhysicalPixels, ScalesRoundsHalvesAwayFromZeroAndClamps) {
  // 1 at 2.5 tells the rounding rules apart: halves away from zero give 3, halves to even would
  // give 2. Negative numbers and NaN become 0, and infinity the largest uint32. 4294967294.4 must
  // stay one below that maximum, which shows that clamping does not start early.
  struct {
    double logical;
    double scale;
    std::uint32_t physical;
  } const cases[] = {
      {900, 1, 900},     {900, 2, 1800},   {640, 2, 1280},   {900, 1.25, 1125}, {640, 1.25, 800},
      {1, 1.5, 2},       {1, 2.5, 3},      {3, 0.5, 2},      {1, 1.49, 1},      {0, 2, 0},
      {-900, 1, 0},      {1e10, 1, std::numeric_limits<std::uint32_t>::max()},
      {4294967295.4, 1, std::numeric_limits<std::uint32_t>::max()},
      {4294967294.4, 1, 4294967294u},
      {std::nan(""), 1, 0},
      {std::numeric_limits<double>::infinity(), 1, std::numeric_limits<std::uint32_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(physical_pixels(c.logical, c.scale), c.physical) << c.logical << " at " << c.scale;
  }
}

}  // namespace
}  // namespace window_layout
