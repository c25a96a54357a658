// Filling the viewer page and gathering the transcripts it carries.
#include <gtest/gtest.h>

#include "export/transcripts.hpp"
#include "export/viewer_html.hpp"
#include "fixtures.hpp"

namespace export_test {
namespace {

using exporting::viewer_html;

// The title comes first, so a test can check it as a prefix without spelling out the data that
// follows, or compare the whole page.
const std::string page = "<title>__PRESENTATION_TITLE__</title><script>__PRESENTATION_DATA__</script>";

// Takes JSON rather than a string, so a case can also pass a number or null as the title.
nlohmann::json titled(nlohmann::json title) { return {{"graph", {{"title", std::move(title)}}}}; }

TEST(ViewerHtml, EscapesTheTitleForHtml) {
  // An ampersand is escaped even where it already starts an entity, so "&amp;" becomes
  // "&amp;amp;". Letters beyond ASCII pass through as they are, and a title that is not a string
  // counts as empty.
  const std::vector<std::pair<nlohmann::json, std::string>> cases{
      {"A & B <c> \"d\" 'e'", "A &amp; B &lt;c&gt; &quot;d&quot; &#39;e&#39;"},
      {"&amp;", "&amp;amp;"},
      {"Caf\u00e9", "Caf\u00e9"},
      {7, ""},
      {nullptr, ""},
  };
  for (const auto& [title, escaped] : cases) {
    const auto filled = viewer_html(page, titled(title), nlohmann::json::object());
    EXPECT_TRUE(filled.starts_with("<title>" + escaped + "</title>")) << filled;
  }
  const auto untitled = viewer_html(page, nlohmann::json::object(), nlohmann::json::object());
  EXPECT_TRUE(untitled.starts_with("<title></title>")) << untitled;
}

TEST(ViewerHtml, WritesTheDataSortedCompactAndSafeInsideAScript) {
  nlohmann::json document = titled("t");
  // Unescaped, the label would close the script element early, and U+2028 and U+2029 end a line in
  // older JavaScript. The label is given before the id to show that keys come out sorted.
  document["nodes"] = {{{"label", "</script><b>"}, {"id", "n\u2028\u2029"}}};
  const nlohmann::json transcripts = {{"audio-t", {{"words", {"z", "a"}}}}};
  const auto filled = viewer_html(page, document, transcripts);
  const std::string data =
      R"({"graph":{"graph":{"title":"t"},"nodes":[{"id":"n\u2028\u2029","label":"\u003c/script>\u003cb>"}]},)"
      R"("transcripts":{"audio-t":{"words":["z","a"]}}})";
  EXPECT_EQ(filled, "<title>t</title><script>" + data + "</script>");
  // The escaped text is still the same JSON.
  EXPECT_EQ(nlohmann::json::parse(data), (nlohmann::json{{"graph", document}, {"transcripts", transcripts}}));
}

TEST(ViewerHtml, ReplacesEveryPlaceholderOnceAndNeverInsertedText) {
  // Filling one placeholder after the other over the whole page would also replace the names
  // inside this title; a single pass leaves them alone.
  const auto document = titled("__PRESENTATION_DATA__ and __PRESENTATION_TITLE__");
  const auto filled = viewer_html("__PRESENTATION_TITLE__|__PRESENTATION_DATA__|__PRESENTATION_TITLE__|end", document,
                                  nlohmann::json::object());
  const std::string title = "__PRESENTATION_DATA__ and __PRESENTATION_TITLE__";
  EXPECT_EQ(filled, title + "|" + exporting::presentation_data(document, nlohmann::json::object()) + "|" + title + "|end");
  EXPECT_EQ(viewer_html("no placeholders", document, nlohmann::json::object()), "no placeholders");
}

class TranscriptsTest : public ::testing::Test {
 protected:
  // The project is built inside temp, so temp has to stay declared before it.
  TranscriptsTest() : project(temp / "project") {}
  TempDir temp;
  Project project;
};

TEST_F(TranscriptsTest, ASharedTranscriptIsReadOnceAndCountedOnce) {
  const auto transcript = project.attach("assets/t.json", R"({ "b": 1, "a": [1, 2] })", "application/json");
  project.attach("assets/one.mp3", "x", "audio/mpeg", transcript);
  project.attach("assets/two.mp3", "y", "audio/mpeg", transcript);
  auto collected = exporting::collect_transcripts(project.folder(), project.record());
  ASSERT_TRUE(collected) << collected.error();
  // Two recordings name the transcript, yet it appears under one key, as parsed JSON without the
  // spacing of its file.
  EXPECT_EQ(*collected, (nlohmann::json{{transcript, {{"a", {1, 2}}, {"b", 1}}}}));

  // Just under the limit once is fine, although two recordings name it.
  const std::string filler(exporting::transcript_limit - 64, 'x');
  // The object around the filler adds 8 bytes, so the file is 56 bytes under the limit; counted
  // once for each recording it would be far over.
  write_file(project.stored(transcript), nlohmann::json{{"f", filler}}.dump());
  collected = exporting::collect_transcripts(project.folder(), project.record());
  ASSERT_TRUE(collected) << collected.error();
}

TEST_F(TranscriptsTest, TranscriptsTogetherPastTheLimitOrMissingAreRefused) {
  // Each file is half the limit plus 8 bytes of JSON around the text: either one alone fits, both
  // together are 16 bytes too many.
  const std::string half(exporting::transcript_limit / 2, 'x');
  const auto first = project.attach("assets/t1.json", nlohmann::json{{"f", half}}.dump(), "application/json");
  const auto second = project.attach("assets/t2.json", nlohmann::json{{"f", half}}.dump(), "application/json");
  project.attach("assets/one.mp3", "x", "audio/mpeg", first);
  project.attach("assets/two.mp3", "y", "audio/mpeg", second);
  auto collected = exporting::collect_transcripts(project.folder(), project.record());
  ASSERT_FALSE(collected);
  EXPECT_EQ(collected.error(), "Transcript playback data exceeds the 16 MiB limit.");

  // Both files are tiny now, so only the broken JSON can cause this refusal, not the limit.
  write_file(project.stored(second), "{not json");
  write_file(project.stored(first), "{}");
  collected = exporting::collect_transcripts(project.folder(), project.record());
  ASSERT_FALSE(collected);
  EXPECT_FALSE(collected.error().empty());

  // Index 2 is the first recording, after the two transcripts. The second transcript is still
  // broken, but the missing one is what gets reported.
  project.document()["attachments"][2]["transcriptId"] = "not-stored";
  collected = exporting::collect_transcripts(project.folder(), project.record());
  ASSERT_FALSE(collected);
  EXPECT_EQ(collected.error(), "Missing committed attachment.");
}

}  // namespace
}  // namespace export_test
