#pragma once
// Test files for the attachment answers, written once per test program into a temporary folder:
// each holds a byte pattern that does not repeat at short distances, so that a body read from the
// wrong offset is caught.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace media_test {

inline constexpr std::uint64_t MiB = 1024 * 1024;

inline std::string pattern(std::uint64_t size) {
  std::string bytes(size, '\0');
  for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

class Files {
 public:
  Files() {
    std::string templ = (std::filesystem::temp_directory_path() / "media-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
    std::filesystem::create_directory(root_ / "folder");
  }
  ~Files() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path root() const { return root_; }

  // The file is written on first use: each test process makes only the files its test needs.
  std::filesystem::path path(const std::string& name) {
    bytes(name);
    return root_ / name;
  }

  const std::string& bytes(const std::string& name) {
    if (const auto found = contents_.find(name); found != contents_.end()) return found->second;
    std::string bytes = make(name);
    std::ofstream(root_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return contents_[name] = std::move(bytes);
  }

 private:
  static std::string make(const std::string& name) {
    if (name == "hundred") return pattern(100);
    if (name == "twenty") return pattern(20);
    if (name == "empty") return "";
    if (name == "tiny.pdf") return "%PDF";                     // labelled PDF, too short to check
    if (name == "real.pdf") return "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";  // a PDF's opening bytes
    if (name == "one-mib") return pattern(MiB);
    if (name == "one-mib-plus") return pattern(MiB + 1);
    if (name == "five-mib") return pattern(5 * MiB);
    if (name == "sixteen-mib") return pattern(16 * MiB);
    if (name == "sixteen-mib-plus") return pattern(16 * MiB + 1);
    if (name == "twenty-mib.pdf") return "%PDF-" + pattern(20 * MiB).substr(5);
    throw std::invalid_argument("no test file " + name);
  }

  std::filesystem::path root_;
  std::map<std::string, std::string> contents_;
};

// One set per test program; made on first use.
inline Files& files() {
  static Files instance;
  return instance;
}

}  // namespace media_test
