#include "app/attachments.hpp"

namespace app {

media::Response attachment_response(const NativeState& state, std::string_view uri_path, const media::Request& request) {
  const auto lookup = [&state](std::string_view session, std::string_view token) -> std::expected<media::AssetInfo, std::string> {
    auto locked = state.store->lock();
    if (!locked) return std::unexpected(locked.error());
    auto file = (*locked)->asset(session, token);
    if (!file) return std::unexpected(file.error());
    return media::AssetInfo{file->path, file->file.mime};
  };
  return media::graph_asset_job(uri_path, request, lookup);
}

}  // namespace app
