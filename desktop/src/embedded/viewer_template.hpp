#pragma once
// The viewer page template as the build made it from web/viewer/: one self-contained HTML page
// (style sheet and scripts inline) holding __PRESENTATION_TITLE__ and __PRESENTATION_DATA__ once
// each, the same text the web assets carry as viewer-template.html. The presentation export
// fills it for each presentation.
#include <string_view>

namespace embedded {
std::string_view viewer_template();
}
