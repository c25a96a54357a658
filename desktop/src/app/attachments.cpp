/*
 * Connects the media module's asset jobs to the project library. Both entry points pass the path
 * and request on with the same lookup, which turns a session and token into a file path and MIME
 * type.
 */
#include "app/attachments.hpp"

namespace app {

namespace {

media::AssetLookup library_lookup(const NativeState& state) {
  // Holds the state by reference, so the lookup must not outlive it; the lock ends with each call.
  return [&state](std::string_view session, std::string_view token) -> std::expected<media::AssetInfo, std::string> {
    auto locked = state.store->lock();
    if (!locked) return std::unexpected(locked.error());
    auto file = (*locked)->asset(session, token);
    if (!file) return std::unexpected(file.error());
    return media::AssetInfo{file->path, file->file.mime};
  };
}

}  // namespace

media::Response attachment_response(const NativeState& state, std::string_view uri_path, const media::Request& request) {
  return media::graph_asset_job(uri_path, request, library_lookup(state));
}

media::Response attachment_file_response(const NativeState& state, std::string_view uri_path,
                                         const media::Request& request) {
  return media::graph_asset_file_job(uri_path, request, library_lookup(state));
}

}  // namespace app
