// The answer that opens a graph: its text is exactly the text the studio got before the answer
// shared the session's document (graph, revision, session, assets, recovery; the document's keys
// sorted), and the document and its text are the session's own, written once.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "support.hpp"

using namespace store_test;
using store::Store;

namespace {

// The answer as it used to be made: the document converted into an ordered tree, written compact.
std::string former_text(const store::Opened& opened) {
  nlohmann::ordered_json out;
  out["graph"] = nlohmann::ordered_json(*opened.graph);
  out["revision"] = opened.revision;
  out["session"] = opened.session;
  out["assets"] = nlohmann::ordered_json::array();
  for (const auto& asset : opened.assets) out["assets"].push_back(asset.to_json());
  if (opened.recovery) out["recovery"] = *opened.recovery;
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Letters past ASCII, escapes, numbers of every kind and keys that sort differently from their order.
nlohmann::json awkward(nlohmann::json document, const std::string& title) {
  document["graph"]["title"] = title;
  document["graph"]["description"] = "quote \" backslash \\ slash / newline \n tab \t bell \x07 del \x7f";
  document["numbers"] = {0, -1, 1.5, -0.25, 1e300, 5e-324, 0.1, 3.0, std::numeric_limits<std::uint64_t>::max(),
                         std::numeric_limits<std::int64_t>::min()};
  document["k\u00e9y \U0001F511"] = {{"z", "\u2028"}, {"a", "\U0001F600"}};
  return document;
}

}  // namespace

TEST(Reply, IsTheFormerTextAndSharesTheSessionsDocumentAndText) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  auto opened = project_with_files(library, "g1", {"one", "two"}, scratch.path());
  const auto folder = library.directory("g1");
  const auto references = references_of(opened);
  auto saved = must(library.save(awkward(*opened.graph, "Caf\u00e9 \u2013 \u6771\u4eac"), opened.session,
                                 opened.revision, references));
  auto again = must(library.save(awkward(*opened.graph, "\U0001F680 second"), saved.session, saved.revision,
                                 references));

  const auto check = [&](const store::Opened& answer, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(answer.json_text(), former_text(answer));
    ASSERT_TRUE(library.session());
    EXPECT_EQ(answer.graph.get(), library.session()->record.graph.get());
    EXPECT_EQ(answer.graph_text.get(), library.session()->graph_text.get());
    EXPECT_NE(read_file(folder / "current.json").find(",\"graph\":" + *answer.graph_text + ",\"files\":{"),
              std::string::npos);
    // Without the written text the answer is written from the document, to the same bytes.
    auto bare = answer;
    bare.graph_text.reset();
    EXPECT_EQ(bare.json_text(), answer.json_text());
  };
  check(again, "saved");
  check(must(library.open("g1")), "opened");
  write_file(folder / "current.json", "{");
  auto recovered = must(library.recover("g1", must(library.recovery_candidate("g1"))));
  ASSERT_TRUE(recovered.recovery);
  EXPECT_EQ(recovered.assets.size(), 2u);
  check(recovered, "recovered");
}
