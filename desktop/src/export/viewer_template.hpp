#pragma once
// The viewer page template the program carries: the finished page with the two placeholders
// __PRESENTATION_TITLE__ and __PRESENTATION_DATA__, filled by viewer_html for each presentation.
#include <string_view>

namespace exporting {

// Empty while the program carries no viewer page; the presentation export then refuses.
std::string_view viewer_template();

}  // namespace exporting
