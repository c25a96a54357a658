#pragma once
// The icon catalogue as the build generated it from the shipped icon set: a JSON array of the
// kebab-case names, sorted, the same list the web assets carry as icon-names.json.
#include <string_view>

namespace embedded {
std::string_view icon_names_json();
}
