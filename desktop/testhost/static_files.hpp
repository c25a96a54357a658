#pragma once
// The page files a test host serves from its --assets folder: finding a requested file without
// leaving that folder, and preparing an HTML page so that the page-side shell object exists
// before any of the page's own scripts run.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace testhost {

// The script every served HTML page loads first.
inline constexpr std::string_view shell_script_path = "/__vantrel-shell.js";

// The regular file that the URL path `uri_path` (percent-escaped, no query) names inside `root`
// (a canonical folder); "/" and paths ending in "/" name the index.html there. None when the path
// is malformed, names no regular file or leads outside `root`, also through a symbolic link.
std::optional<std::filesystem::path> asset_file(const std::filesystem::path& root, std::string_view uri_path);

bool is_html(const std::filesystem::path& file);

// `html` with the shell script tag as the first element of <head> (or, without a head, at the
// start of the document, after its doctype).
std::string with_shell_script(std::string html);

// HTML pages as served (`with_shell_script`), read and prepared once and then shared by every answer
// that sends them: a page is megabytes, and reading, folding and copying it for each request would
// let a crowd of requests cost seconds of work and a copy each. A page whose file has changed (its
// size or modification time) is read again. Safe to use from several threads.
class PageCache {
 public:
  // The prepared page of an HTML file, or nothing when it cannot be read.
  std::optional<std::shared_ptr<const std::string>> page(const std::filesystem::path& file);

 private:
  struct Entry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    std::shared_ptr<const std::string> html;
  };
  std::mutex mutex_;
  std::map<std::filesystem::path, Entry> pages_;
};

}  // namespace testhost
