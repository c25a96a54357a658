#pragma once
// The built web application (every file of dist-desktop/), compiled into the program as a GResource
// whose entries are stored compressed; the build generates the resource list from the folder.
#include <string_view>

namespace embedded {

// The resource path under which the files lie, each at its path within dist-desktop/.
inline constexpr std::string_view web_assets_resource = "/org/vantrel/graph/web";

// Makes the resources known to GLib; call once before the first lookup.
void register_web_assets();

}  // namespace embedded
