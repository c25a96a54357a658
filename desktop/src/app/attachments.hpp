#pragma once
// The answer to one attachment request (GET or HEAD of "/" + session + "/" + file token), as served
// by the desktop program's loopback listener and graph-asset scheme and by the test host. Call it on
// a blocking-pool thread: it reads the file. The store lock is held only for the lookup.
#include <string_view>

#include "app/native_state.hpp"
#include "media/graph_asset.hpp"

namespace app {

media::Response attachment_response(const NativeState& state, std::string_view uri_path, const media::Request& request);

// The same answer with its body left in the open file, for the listeners that send it in pieces.
media::Response attachment_file_response(const NativeState& state, std::string_view uri_path,
                                         const media::Request& request);

}  // namespace app
