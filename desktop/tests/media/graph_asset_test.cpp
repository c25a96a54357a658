// From attachment URL to answer: the path rule, the lookup, and failures that all look like 404.
#include "media/graph_asset.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files.hpp"

namespace {

using media::AssetInfo;
using media::Request;
using media::Response;
using media_test::files;

// The two values differ, so code that swapped the path parts would be refused by FakeLibrary.
const std::string session = "8c1f5e4a-0f0b-4f47-9b59-0b6f2f0a8e11";
const std::string token = "2d7c9a90-6a3e-4c1f-8f36-5b0c1d2e3f40";

// A library that holds one file under one session and records what it was asked.
struct FakeLibrary {
  std::vector<std::pair<std::string, std::string>> asked;

  // The returned function keeps a pointer to this object, so the library must outlive it.
  media::AssetLookup lookup() {
    return [this](std::string_view s, std::string_view t) -> std::expected<AssetInfo, std::string> {
      // Recorded before the checks, so refused questions show up in asked too.
      asked.emplace_back(s, t);
      if (s != session) return std::unexpected("Attachment session is closed.");
      if (t != token) return std::unexpected("Unknown attachment.");
      return AssetInfo{files().path("hundred"), "image/png"};
    };
  }
};

// Headers and body must both be empty, so that neither the library's error text nor the kind of
// failure shows in the answer.
void expect_bare_404(const Response& r) {
  EXPECT_EQ(r.status, 404);
  EXPECT_TRUE(r.headers.empty());
  EXPECT_EQ(r.body, "");
}

TEST(GraphAssetJob, AnswersTheRegisteredFileWithItsRegisteredType) {
  // Four spellings of one address: plain, with extra leading slashes, with a query, and without a
  // leading slash.
  for (const std::string& path : {"/" + session + "/" + token, "///" + session + "/" + token,
                                 "/" + session + "/" + token + "?t=1.5", session + "/" + token}) {
    FakeLibrary library;
    const Response r = media::graph_asset_job(path, {"GET", {}}, library.lookup());
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.body, files().bytes("hundred"));
    EXPECT_EQ(r.headers.at(0).second, "image/png");
    // Exactly one lookup, with bare tokens: the slashes and "?t=1.5" must be gone by then.
    EXPECT_EQ(library.asked, (decltype(library.asked){{session, token}}));
  }
}

TEST(GraphAssetJob, PassesMethodAndRangeThrough) {
  FakeLibrary library;
  const std::string path = "/" + session + "/" + token;
  // Both ends are included, so 10-19 is ten bytes, the same as substr(10, 10).
  Response r = media::graph_asset_job(path, {"GET", {{"Range", "bytes=10-19"}}}, library.lookup());
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.body, files().bytes("hundred").substr(10, 10));

  r = media::graph_asset_job(path, {"HEAD", {}}, library.lookup());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");

  // 405 appears here because the tokens name a file. With unknown tokens the same POST must get
  // 404, as the test of library refusals checks.
  r = media::graph_asset_job(path, {"POST", {}}, library.lookup());
  EXPECT_EQ(r.status, 405);
}

TEST(GraphAssetJob, PathsOfOtherShapesNeverReachTheLibrary) {
  // In turn: nothing, a lone slash, a query with no path before it, one part, a trailing slash
  // after two parts, a third part, and a doubled slash in the middle.
  for (const std::string& path : {std::string(), std::string("/"), std::string("?a/b"), "/" + session,
                                 "/" + session + "/" + token + "/", "/" + session + "/" + token + "/x",
                                 "/" + session + "//" + token}) {
    FakeLibrary library;
    expect_bare_404(media::graph_asset_job(path, {"GET", {}}, library.lookup()));
    // The status cannot show where a path was refused, since FakeLibrary's refusals end in 404 as
    // well; the empty record does.
    EXPECT_TRUE(library.asked.empty()) << path;
  }
}

TEST(GraphAssetJob, EveryLibraryRefusalIsABare404) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/" + session + "/", "empty file token"},
      {"/" + token + "/" + token, "another session"},
      {"/" + session + "/" + session, "unknown file token"},
      {"/" + session + "/" + token.substr(1), "tokens are compared as they are"},
  };
  for (const auto& [path, label] : cases) {
    FakeLibrary library;
    // A wrong method does not reveal whether the tokens name a file.
    for (const char* method : {"GET", "POST"}) {
      SCOPED_TRACE(label + " " + method);
      expect_bare_404(media::graph_asset_job(path, {method, {}}, library.lookup()));
    }
  }

  // The refusal carries an internal message, which must not reach the answer.
  const media::AssetLookup poisoned = [](std::string_view, std::string_view)
      -> std::expected<AssetInfo, std::string> {
    return std::unexpected("poisoned lock: another task failed inside");
  };
  expect_bare_404(media::graph_asset_job("/" + session + "/" + token, {"GET", {}}, poisoned));

  // An exception from the lookup has to become an answer instead of leaving graph_asset_job.
  const media::AssetLookup throwing = [](std::string_view, std::string_view)
      -> std::expected<AssetInfo, std::string> { throw std::runtime_error("lookup failed"); };
  expect_bare_404(media::graph_asset_job("/" + session + "/" + token, {"GET", {}}, throwing));

  // Here the lookup succeeds and the failure comes later, when the registered file turns out not
  // to exist.
  const media::AssetLookup gone = [](std::string_view, std::string_view)
      -> std::expected<AssetInfo, std::string> { return AssetInfo{files().root() / "no-such-file", "image/png"}; };
  expect_bare_404(media::graph_asset_job("/" + session + "/" + token, {"GET", {}}, gone));
}

}  // namespace
