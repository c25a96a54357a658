// The embedded example files: demo_asset answers exactly the attachment files, byte for byte as they
// lie in example/, demo_mime with the types the document gives them, and builtin_asset answers only
// the two forms of built-in reference.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "example/example.hpp"

namespace {

std::string disk_bytes(const std::string& relative) {
  std::ifstream in(std::string(VG_EXAMPLE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string bytes_of(const example::EmbeddedFile& file) {
  const auto b = file.bytes();
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

std::vector<std::string> attachment_paths() {
  const auto doc = nlohmann::json::parse(example::graph_json());
  std::vector<std::string> paths;
  for (const auto& a : doc["attachments"]) paths.push_back(a["path"]);
  return paths;
}

const std::string talvo_path = "assets/death-of-talvo.jpg";

TEST(ExampleAssets, EveryAttachmentIsEmbeddedByteIdentical) {
  const auto paths = attachment_paths();
  ASSERT_EQ(paths.size(), 12u);
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    const auto expected = disk_bytes(path);
    ASSERT_FALSE(expected.empty());
    const auto file = example::demo_asset(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(bytes_of(*file), expected);
    const auto referenced = example::builtin_asset("builtin:" + path, path);
    ASSERT_TRUE(referenced.has_value());
    EXPECT_EQ(bytes_of(*referenced), expected);
  }
}

TEST(ExampleAssets, EveryAttachmentHasTheTypeItsDocumentGivesIt) {
  const auto doc = nlohmann::json::parse(example::graph_json());
  for (const auto& attachment : doc["attachments"]) {
    const std::string path = attachment["path"];
    SCOPED_TRACE(path);
    const auto mime = example::demo_mime(path);
    ASSERT_TRUE(mime.has_value());
    EXPECT_EQ(*mime, attachment["mime"].get<std::string>());
  }
}

TEST(ExampleAssets, TalvoReferenceGivesTheExtraImage) {
  const auto file = example::builtin_asset("builtin-talvo", talvo_path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(bytes_of(*file), disk_bytes(talvo_path));
}

TEST(ExampleAssets, PathsOutsideTheTableHaveNoBytes) {
  const std::string first = attachment_paths().front();
  for (const std::string& path : std::vector<std::string>{talvo_path, std::string(), std::string("graph.json"), std::string("assets"),
                                 std::string("assets/images"), std::string("assets/images/"), "/" + first,
                                 first + " ", " " + first, first + "/", first.substr(0, first.size() - 1),
                                 std::string("assets/images/../") + first.substr(first.find('/') + 1),
                                 std::string("ASSETS") + first.substr(6), std::string("assets/missing.jpg")}) {
    SCOPED_TRACE("path '" + path + "'");
    EXPECT_FALSE(example::demo_asset(path).has_value());
    EXPECT_FALSE(example::demo_mime(path).has_value());
    EXPECT_FALSE(example::builtin_asset("builtin:" + path, path).has_value());
  }
}

TEST(ExampleAssets, TokensOtherThanTheTwoFormsHaveNoBytes) {
  const auto paths = attachment_paths();
  const std::string& a = paths[0];
  const std::string& b = paths[1];
  struct Case {
    std::string token, path;
  };
  const Case cases[] = {
      {"builtin:" + b, a},                       // another attachment's path
      {"builtin:" + a + "x", a},                 // longer than builtin: plus the path
      {"builtin:" + a.substr(1), a},             // shorter
      {"Builtin:" + a, a},                       // case matters
      {"builtin: " + a, a},                      // no blank after the colon
      {"builtin" + a, a},                        // no colon
      {a, a},                                    // the bare path
      {"", a},                                   // no reference at all
      {"builtin:", ""},                          // empty path
      {"builtin-talvo", a},                      // the extra image's token on another path
      {"builtin-talvo", "assets/images/death-of-talvo.jpg"},
      {"builtin-talvo ", talvo_path},            // the token is compared whole
      {"builtin-talv", talvo_path},
      {"BUILTIN-TALVO", talvo_path},
      {"builtin:" + talvo_path, talvo_path},     // the extra image is outside the media table
      {std::string("builtin-talvo\0", 14), talvo_path},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("token '" + c.token + "' path '" + c.path + "'");
    EXPECT_FALSE(example::builtin_asset(c.token, c.path).has_value());
  }
}

TEST(ExampleAssets, BytesStayValidWhileHeldAndFirstUseIsSafeFromManyThreads) {
  // Each test runs in a process of its own, so this is the bundle's first use.
  const auto paths = attachment_paths();
  std::vector<std::optional<example::EmbeddedFile>> got(paths.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < paths.size(); ++i)
    threads.emplace_back([&, i] { got[i] = example::demo_asset(paths[i]); });
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_TRUE(got[i].has_value()) << paths[i];
    const example::EmbeddedFile copy = *got[i];
    got[i].reset();
    EXPECT_EQ(bytes_of(copy), disk_bytes(paths[i])) << paths[i];
  }
}

}  // namespace
