#pragma once
// Test fixtures for the import: graph folders as the editable backup writes them, a picture of a
// whole folder tree to prove that a failed import changed nothing, and a dialog service that
// answers from a script and remembers every box it was shown.
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/services.hpp"

namespace import_test {

namespace fs = std::filesystem;

// Writes graph.json (compact, as the backup does) and each attachment file at its path.
void write_graph_folder(const fs::path& folder, const nlohmann::json& document,
                        const std::map<std::string, std::string>& files);

// A valid document with one attachment per entry of `files` (path -> bytes), written as a folder.
nlohmann::json graph_folder(const fs::path& folder, const std::string& id,
                            const std::map<std::string, std::string>& files, const std::string& title = "Fixture graph");

// Every entry below a folder: its relative path with its kind and, for files, its bytes and, for
// links, their target; FIFOs and devices only as special. Equal pictures mean an unchanged tree.
std::map<std::string, std::string> tree(const fs::path& folder);

class ScriptedDialogs final : public app::DialogService {
 public:
  std::optional<std::vector<std::string>> pick_files(const std::string&) override { return std::nullopt; }
  std::optional<std::string> pick_folder(const std::string& title) override;
  std::optional<std::string> save_file(const app::SaveDialog&) override { return std::nullopt; }
  std::optional<std::string> message(const app::MessageBox& box) override;

  std::optional<std::string> folder;            // the folder dialog's answer
  std::deque<std::optional<std::string>> buttons;  // answers of the message boxes, in order
  std::vector<app::MessageBox> shown;           // every message box, in order
  std::vector<std::string> folder_titles;

 private:
  std::mutex mutex_;
};

}  // namespace import_test
