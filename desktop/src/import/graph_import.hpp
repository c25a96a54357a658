#pragma once
// Bringing one graph folder (graph.json plus its assets/) into the project library as a new project:
// - read_import_graph: the folder's graph document, read with the size limit and validated;
// - import_conflict: whether a project with the document's graph id is already in the library
//   (a deleted one counts: its folder stays), answered with the document's title;
// - import_as: copies every attachment file into a hidden ".import-" folder under projects/, writes
//   revision 1 there, publishes the project by one rename and opens it. As a separate copy the
//   document gets a new graph id and " (imported copy)" after its title. Before the rename a failure
//   removes the hidden folder, so the library stays exactly as it was; the source is only read.
// All three run with the store lock held by the caller.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/store.hpp"

namespace graph_import {

inline constexpr std::uint64_t graph_file_limit = 16ull * 1024 * 1024;

// `within`, when given, is the folder the user picked and in which the search found `folder`: the
// picked folder may be reached through a link, but the way from it down to the graph folder is
// opened one folder at a time and never through a link, whatever the names have become since the
// search. Without it the graph folder itself may be reached through a link.
std::expected<nlohmann::json, std::string> read_import_graph(const std::filesystem::path& folder,
                                                             const std::filesystem::path& within = {});

// Nothing when the graph id is new to the library; the document's title (empty when not a string)
// when a project with that id exists.
std::expected<std::optional<std::string>, std::string> import_conflict(const store::Store& library,
                                                                       const std::filesystem::path& folder,
                                                                       const std::filesystem::path& within = {});

std::expected<store::Opened, std::string> import_as(store::Store& library, const std::filesystem::path& folder,
                                                    bool separate_copy, const std::filesystem::path& within = {});

}  // namespace graph_import
