// Stands in for the embedded viewer page until the build carries one: no template at all, which
// the presentation export refuses instead of writing a page that cannot show anything.
#include "export/viewer_template.hpp"

namespace exporting {

std::string_view viewer_template() { return {}; }

}  // namespace exporting
