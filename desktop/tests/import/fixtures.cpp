/*
 * Builds graph folders on disk, records folder trees as comparable maps and answers dialogs from a
 * script. graph_folder() makes a document, gives it one attachment per file and passes both to
 * write_graph_folder(). The dialog methods take a mutex, since a command may call them from
 * another thread than the test's.
 */
#include "fixtures.hpp"

#include <algorithm>

#include "support.hpp"

namespace import_test {

void write_graph_folder(const fs::path& folder, const nlohmann::json& document,
                        const std::map<std::string, std::string>& files) {
  // The assets folder exists even when there are no files.
  fs::create_directories(folder / "assets");
  store_test::write_file(folder / "graph.json", document.dump());
  for (const auto& [path, bytes] : files) {
    fs::create_directories((folder / path).parent_path());
    store_test::write_file(folder / path, bytes);
  }
}

nlohmann::json graph_folder(const fs::path& folder, const std::string& id,
                            const std::map<std::string, std::string>& files, const std::string& title) {
  auto document = store_test::make_graph(id, title);
  int number = 0;
  // The map is sorted by path, so the ids file-1, file-2 and so on are the same on each run.
  for (const auto& [path, bytes] : files) store_test::add_attachment(document, "file-" + std::to_string(++number), path);
  write_graph_folder(folder, document, files);
  return document;
}

std::map<std::string, std::string> tree(const fs::path& folder) {
  std::map<std::string, std::string> picture;
  for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry) {
    const auto relative = entry->path().lexically_relative(folder).string();
    // Must come first: is_directory() follows links and would report a link to a folder as a
    // folder.
    if (entry->is_symlink()) {
      picture[relative] = "link " + fs::read_symlink(entry->path()).string();
    } else if (entry->is_directory()) {
      picture[relative] = "folder";
    } else if (!entry->is_regular_file()) {
      picture[relative] = "special";  // a FIFO or a device: never read
    } else {
      picture[relative] = "file " + store_test::read_file(entry->path());
    }
  }
  return picture;
}

std::optional<std::string> ScriptedDialogs::pick_folder(const std::string& title) {
  std::lock_guard lock(mutex_);
  folder_titles.push_back(title);
  return folder;
}

std::optional<std::string> ScriptedDialogs::message(const app::MessageBox& box) {
  std::lock_guard lock(mutex_);
  shown.push_back(box);
  // An exhausted script answers like a box closed without a button.
  if (buttons.empty()) return std::nullopt;
  auto answer = buttons.front();
  buttons.pop_front();
  return answer;
}

}  // namespace import_test
