// Attachment paths of great depth, each a valid 400 KB path of 200,000 folders. The rules over
// paths must answer them as they answer short ones, in memory that grows with the length of the
// paths: the cases run in a child process whose address space is limited to a few hundred MB
// beyond what it starts with, where a rule that copies every prefix of a path (tens of GB here)
// fails, and cannot take the test machine's memory with it.
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "in_child.hpp"
#include "validation/validation.hpp"

namespace {

using nlohmann::json;
using validation_test::attachment;

constexpr int kDepth = 200000;
constexpr unsigned long kHeadroom = 384ul << 20;

// "assets/" + "a/" * depth + the last name, with the folder at `upper` (if any) spelt "A".
std::string deep_path(const std::string& last, int depth = kDepth, int upper = -1) {
  std::string path = "assets/";
  path.reserve(path.size() + 2 * depth + last.size());
  for (int i = 0; i < depth; ++i) path += i == upper ? "A/" : "a/";
  return path + last;
}

struct DeepCase {
  std::string name;
  std::vector<std::string> paths;  // added after the fixture's own attachments
  std::string expected;            // "" for a valid document
};

// The address space the process has now, from /proc/self/statm (in pages).
unsigned long address_space() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  return pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE));
}

std::string run_cases(const std::vector<DeepCase>& cases) {
  const rlimit limit{address_space() + kHeadroom, address_space() + kHeadroom};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return "setrlimit failed";
  std::string report;
  for (const DeepCase& c : cases) {
    json document = validation_test::valid_document();
    for (std::size_t i = 0; i < c.paths.size(); ++i) {
      document["attachments"].push_back(attachment("deep" + std::to_string(i), c.paths[i]));
    }
    const auto result = validation::validate(document);
    const std::string got = result ? "" : result.error();
    if (got != c.expected) report += c.name + ": got \"" + got.substr(0, 80) + "...\"\n";
  }
  return report.empty() ? "all as expected" : report;
}

TEST(DeepPaths, AnswerAsShortOnesDoWithinBoundedMemory) {
  const std::string deep = deep_path("b.jpg");
  const std::string collide = "Attachment paths collide: ";
  const std::vector<DeepCase> cases = {
      {"Alone", {deep}, ""},
      {"TwiceTheSame", {deep, deep}, collide + deep},
      {"SiblingFiles", {deep, deep_path("c.jpg")}, ""},
      {"LastFolderInOtherCase", {deep, deep_path("b.jpg", kDepth, kDepth - 1)},
       collide + deep_path("b.jpg", kDepth, kDepth - 1)},
      {"FirstFolderInOtherCase", {deep, deep_path("b.jpg", kDepth, 0)}, collide + deep_path("b.jpg", kDepth, 0)},
      {"FileWhereAFolderIs", {deep, deep_path("a", kDepth - 1)}, collide + deep_path("a", kDepth - 1)},
      {"FolderWhereAFileIs", {deep_path("a", kDepth - 1), deep}, collide + deep},
      {"NotPortableAtTheBottom", {deep_path("con.txt")}, "Attachment path is not portable: " + deep_path("con.txt")},
  };
  EXPECT_EQ(test_support::in_child([&] { return run_cases(cases); }), "all as expected");
}

}  // namespace
