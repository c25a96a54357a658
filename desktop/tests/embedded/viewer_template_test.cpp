// The viewer page template compiled into the program: the whole built page, byte for byte, with
// each placeholder once and the page's data slot and code in place.
#include "embedded/viewer_template.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(ViewerTemplate, IsTheWholePageWithEachPlaceholderOnce) {
  const auto page = embedded::viewer_template();
  EXPECT_TRUE(page.starts_with("<!doctype html>\n<html lang=\"en\">"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
  EXPECT_GT(page.size(), 1'000'000u);
  EXPECT_EQ(page.find('\0'), std::string_view::npos);
  EXPECT_EQ(occurrences(page, "__PRESENTATION_TITLE__"), 1u);
  EXPECT_EQ(occurrences(page, "__PRESENTATION_DATA__"), 1u);
  EXPECT_EQ(occurrences(page, "<title>__PRESENTATION_TITLE__</title>"), 1u);
  EXPECT_EQ(occurrences(page, "<script id=\"presentation-data\" type=\"application/json\">__PRESENTATION_DATA__</script>"), 1u);
  EXPECT_EQ(occurrences(page, "<script id=\"viewer-code\">"), 1u);
  EXPECT_EQ(occurrences(page, "<script id=\"third-party-notices\" type=\"application/json\">"), 1u);
}

}  // namespace
