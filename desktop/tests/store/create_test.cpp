// New projects (first saves and the built-in example) and the choice of the graph to open at start.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <example/example.hpp>

#include "support.hpp"

using namespace store_test;
using store::Store;

namespace {

// Each test opens a library in its own temporary folder, creates projects or asks for the startup
// graph, and then checks both the answer and what lies on disk. Stored attachments are compared
// byte for byte with the files embedded in the program, and refused creations must leave neither a
// project folder nor a hidden entry. The startup tests depend on the order of their steps, since
// settings, deletions and an already seeded example each change the next answer.
std::string bytes_of(const example::EmbeddedFile& file) {
  auto bytes = file.bytes();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

nlohmann::json example_template() { return nlohmann::json::parse(example::graph_json()); }

// Gives each attachment a reference to its own embedded file: the path assets/a.jpg becomes
// "builtin:assets/a.jpg", keyed by the attachment's id. A test can then spoil a single entry and
// leave the rest sound.
std::map<std::string, std::string> builtin_references(const nlohmann::json& document) {
  std::map<std::string, std::string> references;
  for (const auto& attachment : document["attachments"]) {
    references[attachment["id"].get<std::string>()] = "builtin:" + attachment["path"].get<std::string>();
  }
  return references;
}

// A dot name directly under projects/ would be the remains of a creation that did not finish, so
// callers expect an empty list.
std::vector<std::string> hidden_entries(const fs::path& projects) {
  std::vector<std::string> hidden;
  for (const auto& name : entries(projects)) {
    if (name.starts_with(".")) hidden.push_back(name);
  }
  return hidden;
}

}  // namespace

TEST(CreateProject, WritesRevisionOneWithBuiltinFiles) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto document = make_graph("g1");
  add_attachment(document, "talvo", "assets/death-of-talvo.jpg", "image/jpeg");
  // The reference for "other" matches no attachment of the document; it must be ignored, which the
  // single entry in record.files confirms below.
  must(Store::create_project(root.path(), document, {{"talvo", "builtin-talvo"}, {"other", "ignored"}}));

  auto folder = library.directory("g1");
  auto record = must(library.record_file(folder, "current.json"));
  EXPECT_EQ(record.revision, 1u);
  EXPECT_EQ(*record.graph, document);
  ASSERT_EQ(record.files.size(), 1u);
  auto stored = record.files.at("talvo");
  EXPECT_TRUE(stored.starts_with("objects/"));
  // "objects/" is 8 characters and the name after it 36, so the file is not stored under its own
  // 18-character name, death-of-talvo.jpg.
  EXPECT_EQ(stored.size(), 8u + 36u);
  EXPECT_EQ(read_file(folder / stored), bytes_of(*example::builtin_asset("builtin-talvo", "assets/death-of-talvo.jpg")));
  // The exact list also shows that a first revision has no previous.json.
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"current.json", "objects"}));
  // Creating a project does not make it the active one: no settings are written and the library
  // has no session afterwards, unlike a first save.
  EXPECT_FALSE(fs::exists(root / "settings.json"));
  EXPECT_FALSE(library.session());
  EXPECT_TRUE(hidden_entries(root / "projects").empty());
}

TEST(CreateProject, RefusesExistingInvalidAndUnbackedDocuments) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  must(Store::create_project(root.path(), make_graph("g1"), {}));
  // Taken before the second attempt, whose different title would change these bytes if it
  // overwrote the record.
  auto before = read_file(library.directory("g1") / "current.json");
  EXPECT_EQ(Store::create_project(root.path(), make_graph("g1", "Other"), {}).error(),
            "Graph already exists. Open it before saving changes.");
  EXPECT_EQ(read_file(library.directory("g1") / "current.json"), before);

  // A deleted graph's folder still stands, and so does anything else at the name.
  must(library.delete_project("g1"));
  EXPECT_EQ(Store::create_project(root.path(), make_graph("g1"), {}).error(),
            "Graph already exists. Open it before saving changes.");
  // The link points to nothing, so an existence check that follows links would take the name for
  // free; the link itself has to count.
  fs::create_symlink(root / "nowhere", library.directory("dangling"));
  EXPECT_EQ(Store::create_project(root.path(), make_graph("dangling"), {}).error(),
            "Graph already exists. Open it before saving changes.");

  auto invalid = make_graph("g2");
  invalid["nodeTypes"] = nlohmann::json::array();
  auto refused = Store::create_project(root.path(), invalid, {});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Invalid graph: ")) << refused.error();

  auto document = make_graph("g3");
  add_attachment(document, "a1", "assets/death-of-talvo.jpg");
  // In turn: no reference at all, an unknown built-in name, a built-in path that differs from the
  // attachment's own, and a bare id without a built-in prefix. All four get the same refusal.
  for (std::map<std::string, std::string> references :
       {std::map<std::string, std::string>{}, {{"a1", "builtin-talvo-2"}}, {{"a1", "builtin:assets/other.jpg"}},
        {{"a1", "0b4f3c52-8a43-4a3e-9c2e-0d0b0a6f7d10"}}}) {
    EXPECT_EQ(Store::create_project(root.path(), document, references).error(),
              "Import a project folder to bring its attachments into the project library.");
  }
  EXPECT_FALSE(fs::exists(library.directory("g3")));
  EXPECT_TRUE(hidden_entries(root / "projects").empty());
}

// The first four references are sound, so a creation that works through the attachments in order
// already has files to undo when it fails.
TEST(CreateProject, AFailureOnTheFifthAttachmentLeavesNothingBehind) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto document = example_template();
  document["graph"]["id"] = "copy-of-example";
  auto references = builtin_references(document);
  // Index 4 is used below, so a template with fewer than five attachments has to stop the test
  // here.
  ASSERT_GE(document["attachments"].size(), 5u);
  // The fifth attachment names another attachment's file: no bytes for its own path.
  references[document["attachments"][4]["id"].get<std::string>()] = "builtin:" + document["attachments"][0]["path"].get<std::string>();
  EXPECT_EQ(Store::create_project(root.path(), document, references).error(),
            "Import a project folder to bring its attachments into the project library.");
  EXPECT_FALSE(fs::exists(library.directory("copy-of-example")));
  EXPECT_TRUE(hidden_entries(root / "projects").empty());
}

TEST(StartupId, FirstStartSeedsTheExample) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  EXPECT_EQ(must(library.startup_id()), std::optional<std::string>("graph-builtin-orlanmere"));

  auto folder = library.directory("graph-builtin-orlanmere");
  auto record = must(library.record_file(folder, "current.json"));
  EXPECT_EQ(record.revision, 1u);
  auto templ = example_template();
  // The seeded project carries this id, so the template needs it too before the two documents can
  // be equal.
  templ["graph"]["id"] = "graph-builtin-orlanmere";
  EXPECT_EQ(*record.graph, templ);
  ASSERT_EQ((*record.graph)["attachments"].size(), 12u);
  for (const auto& attachment : (*record.graph)["attachments"]) {
    auto embedded = example::demo_asset(attachment["path"].get<std::string>());
    ASSERT_TRUE(embedded);
    EXPECT_EQ(read_file(folder / record.files.at(attachment["id"].get<std::string>())), bytes_of(*embedded));
  }
  // Seeding does not record the example as the active graph; it is answered without any settings
  // file.
  EXPECT_FALSE(fs::exists(root / "settings.json"));

  // A second start changes nothing: the folder exists.
  auto before = read_file(folder / "current.json");
  EXPECT_EQ(must(library.startup_id()), std::optional<std::string>("graph-builtin-orlanmere"));
  EXPECT_EQ(read_file(folder / "current.json"), before);
  // Still one object for each of the 12 attachments, so the second start copied nothing again.
  EXPECT_EQ(entries(folder / "objects").size(), 12u);
}

TEST(StartupId, FollowsTheSettings) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));  // the first open writes settings
  EXPECT_EQ(read_file(root / "settings.json"), "{\"activeGraphId\":\"g1\"}");
  EXPECT_EQ(must(library.startup_id()), std::optional<std::string>("g1"));
  EXPECT_TRUE(fs::exists(library.directory("graph-builtin-orlanmere")));  // seeded all the same

  // A graph whose folder does not exist is answered; its open fails later.
  write_file(root / "settings.json", "{\"activeGraphId\":\"gone\",\"other\":1}");
  EXPECT_EQ(must(library.startup_id()), std::optional<std::string>("gone"));
  EXPECT_EQ(library.open("gone").error(), "No such file or directory (os error 2)");

  // A deleted graph is not answered.
  write_file(root / "settings.json", "{\"activeGraphId\":\"g1\"}");
  must(library.delete_project("g1"));
  // There is no fallback: the example seeded earlier in this test is still in the library, yet the
  // answer is empty.
  EXPECT_EQ(must(library.startup_id()), std::nullopt);
}

// The three settings are a wrong value type, a wrong top-level type and JSON that is cut short.
// The first two share a fixed message, while the last is checked only for the position it reports.
TEST(StartupId, RefusesBadSettingsWithoutSeeding) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  write_file(root / "settings.json", "{\"activeGraphId\":7}");
  EXPECT_EQ(library.startup_id().error(), "Invalid active-project settings.");
  write_file(root / "settings.json", "[]");
  EXPECT_EQ(library.startup_id().error(), "Invalid active-project settings.");
  write_file(root / "settings.json", "{\"activeGraphId\":");
  auto broken = library.startup_id();
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().find("line 1"), std::string::npos) << broken.error();
  // The settings must be checked before seeding, otherwise one of the failed starts would have
  // left the example behind.
  EXPECT_FALSE(fs::exists(library.directory("graph-builtin-orlanmere")));
}

TEST(StartupId, ADeletedExampleIsNeitherSeededNorAnswered) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  must(library.startup_id());
  must(library.delete_project("graph-builtin-orlanmere"));
  EXPECT_EQ(must(library.startup_id()), std::nullopt);
  // The one entry is the deleted example's folder. Its presence is what keeps the next start from
  // seeding again, as the removal below shows.
  EXPECT_EQ(entries(root / "projects").size(), 1u);

  // A folder removed by hand comes back.
  fs::remove_all(library.directory("graph-builtin-orlanmere"));
  EXPECT_EQ(must(library.startup_id()), std::optional<std::string>("graph-builtin-orlanmere"));
}

TEST(StartupId, ASeedingFailureNamesTheExample) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  // With projects/ replaced by a file the example cannot be assembled.
  fs::remove(root / "projects");
  write_file(root / "projects", "not a folder");
  // The system's own error must follow a prefix that names the example; only the beginning is
  // compared, so further detail may come after it.
  auto failed = library.startup_id();
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Could not add the Orlanmere example to saved graphs: Not a directory (os error 20)"))
      << failed.error();
}
