// json_schema_suite FILE...: runs JSON Schema Test Suite files (arrays of groups {description,
// schema, tests: [{description, data, valid}]}) through the validator. Prints one line per failing
// test and per skipped group, then "N skipped", and last "N passed, N failed". Exits non-zero when
// anything failed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "json_schema/json_schema.hpp"
#include "skip_list.hpp"

namespace {

using nlohmann::json;

// The three counters count single tests, not groups. A run can have failed == 0 and still exit
// with 1, because broken is kept apart from them.
struct Totals {
  std::size_t passed = 0, failed = 0, skipped = 0;
  bool broken = false;  // a file or the skip list itself is wrong
};

// Both names must match, since a description is looked up within its own file. The loop takes
// entries by reference, so the returned pointer leads into the static table and not to a copy that
// ends with the loop.
const json_schema_suite::Skip* find_skip(const std::string& file, const std::string& group) {
  for (const auto& skip : json_schema_suite::skip_list()) {
    if (skip.file == file && skip.group == group) return &skip;
  }
  return nullptr;
}

// Adds one group's tests to totals. A missing key or a value of the wrong type throws
// json::exception, which main() catches; tests counted before the throw stay counted.
void run_group(const std::string& file, const json& group, Totals& totals,
               std::set<std::pair<std::string, std::string>>& seen) {
  const std::string description = group.value("description", "");
  const json& tests = group.at("tests");
  auto schema = json_schema::Schema::compile(group.at("schema"));

  // The lookup follows the compile step because a listed group is judged by whether its schema was
  // refused.
  if (const auto* skip = find_skip(file, description)) {
    // Recorded before the outcome is known, so that a listed group whose schema compiles is
    // reported for that alone and not again by main() as a group that does not exist.
    seen.emplace(file, description);
    // A skipped group must be one the validator refuses; one that compiles would be silently
    // validated with part of its meaning ignored.
    if (schema) {
      std::cout << "FAIL " << file << ": " << description
                << ": listed as skipped, but its schema compiles\n";
      totals.failed += tests.size();
      return;
    }
    std::cout << "SKIP " << file << ": " << description << " (" << tests.size()
              << " tests): " << skip->reason << "\n";
    totals.skipped += tests.size();
    return;
  }
  if (!schema) {
    std::cout << "FAIL " << file << ": " << description << ": schema refused: " << schema.error()
              << "\n";
    totals.failed += tests.size();
    return;
  }
  for (const json& test : tests) {
    const bool expected = test.at("valid").get<bool>();
    const auto error = schema->first_error(test.at("data"));
    // The two entry points must give the same verdict on the same data, so a test with the right
    // verdict from first_error() still fails when valid() differs.
    const bool consistent = schema->valid(test.at("data")) == !error.has_value();
    // No error passes this check; an error with an empty text does not, and testing empty() first
    // keeps front() off an empty string.
    const bool error_named = !error || (!error->empty() && error->front() == '/');
    // The negation binds before the comparison: no error gives true, which must equal expected.
    if (!error.has_value() == expected && consistent && error_named) {
      ++totals.passed;
      continue;
    }
    ++totals.failed;
    std::cout << "FAIL " << file << ": " << description << " / " << test.value("description", "")
              << ": ";
    // The order keeps *error valid. The second branch implies an error, and in the third the
    // verdicts agree and the text is well formed, so an expected-valid test can only have failed
    // because there is an error.
    if (!consistent) {
      std::cout << "valid() and first_error() disagree\n";
    } else if (!error_named) {
      std::cout << "error text does not start with the instance location: " << *error << "\n";
    } else if (expected) {
      std::cout << "expected valid, got: " << *error << "\n";
    } else {
      std::cout << "expected invalid, but it passed\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: json_schema_suite FILE...\n";
    return 2;
  }
  Totals totals;
  std::set<std::string> files;
  std::set<std::pair<std::string, std::string>> seen;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    // Only the last path component is kept, because skip entries carry bare file names.
    const std::string file = path.filename().string();
    files.insert(file);
    std::ifstream in(path, std::ios::binary);
    // With exceptions turned off, bad JSON comes back as a discarded value, so one unreadable file
    // is reported and the loop goes on to the next.
    json groups = json::parse(in, nullptr, false);
    if (!in.good() && !in.eof()) groups = json::value_t::discarded;
    if (groups.is_discarded() || !groups.is_array()) {
      std::cout << "FAIL " << path.string() << ": cannot read a suite file here\n";
      totals.broken = true;
      continue;
    }
    for (const json& group : groups) {
      // Caught per group, so the groups after a malformed one still run.
      try {
        run_group(file, group, totals, seen);
      } catch (const json::exception& e) {
        std::cout << "FAIL " << file << ": malformed group: " << e.what() << "\n";
        totals.broken = true;
      }
    }
  }
  // Only entries of files given on the command line are checked. Running ref.json alone therefore
  // raises no complaint about the entries for defs.json and not.json.
  for (const auto& skip : json_schema_suite::skip_list()) {
    if (files.count(std::string(skip.file)) != 0 &&
        seen.count({std::string(skip.file), std::string(skip.group)}) == 0) {
      std::cout << "FAIL skip list names a group that does not exist: " << skip.file << ": "
                << skip.group << "\n";
      totals.broken = true;
    }
  }
  std::cout << totals.skipped << " skipped\n";
  std::cout << totals.passed << " passed, " << totals.failed << " failed" << std::endl;
  return totals.failed == 0 && !totals.broken ? 0 : 1;
}
