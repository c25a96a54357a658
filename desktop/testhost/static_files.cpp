#include "static_files.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

#include <glib.h>

namespace testhost {
namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool inside(const fs::path& root, const fs::path& file) {
  auto [root_end, _] = std::ranges::mismatch(root, file);
  return root_end == root.end();
}

}  // namespace

std::optional<fs::path> asset_file(const fs::path& root, std::string_view uri_path) {
  if (uri_path.empty() || uri_path.front() != '/') return std::nullopt;
  std::string path(uri_path);
  if (path.back() == '/') path += "index.html";
  // An escaped "/" would hide a folder boundary; refusing it keeps the segment test below whole.
  std::unique_ptr<char, decltype(&g_free)> decoded(g_uri_unescape_string(path.c_str(), "/"), &g_free);
  if (!decoded) return std::nullopt;
  const std::string relative(decoded.get() + 1);
  if (relative.find('\0') != std::string::npos) return std::nullopt;
  const fs::path requested(relative);
  for (const auto& segment : requested)
    if (segment == "..") return std::nullopt;
  std::error_code error;
  const fs::path file = fs::weakly_canonical(root / requested, error);
  if (error || !inside(root, file) || !fs::is_regular_file(file, error)) return std::nullopt;
  return file;
}

bool is_html(const fs::path& file) {
  const std::string extension = lower(file.extension().string());
  return extension == ".html" || extension == ".htm";
}

std::string with_shell_script(std::string html) {
  const std::string tag = "<script src=\"" + std::string(shell_script_path) + "\"></script>";
  const std::string folded = lower(html);
  // "<head" followed by ">" or a blank, so that <header> is not taken for it.
  for (std::size_t at = folded.find("<head"); at != std::string::npos; at = folded.find("<head", at + 1)) {
    const std::size_t after = at + 5;
    if (after < folded.size() && (folded[after] == '>' || std::isspace(static_cast<unsigned char>(folded[after])))) {
      const std::size_t close = folded.find('>', after);
      if (close == std::string::npos) break;
      html.insert(close + 1, tag);
      return html;
    }
  }
  // No head: in front of everything but a doctype, which must stay first to keep standards mode.
  const std::size_t start = folded.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && folded.compare(start, 9, "<!doctype") == 0) {
    const std::size_t close = folded.find('>', start);
    if (close != std::string::npos) {
      html.insert(close + 1, tag);
      return html;
    }
  }
  return tag + html;
}

std::optional<std::shared_ptr<const std::string>> PageCache::page(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) return std::nullopt;
  const auto modified = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  // Held while a page is read, so that a crowd asking for it at once reads it once.
  const std::lock_guard lock(mutex_);
  const auto found = pages_.find(file);
  if (found != pages_.end() && found->second.size == size && found->second.modified == modified) return found->second.html;
  std::ifstream in(file, std::ios::binary);
  std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return std::nullopt;
  auto prepared = std::make_shared<const std::string>(with_shell_script(std::move(html)));
  pages_[file] = Entry{size, modified, prepared};
  return prepared;
}

}  // namespace testhost
