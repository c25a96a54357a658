// Opening with a new session, saving revisions under it, the registry of stored files, picked files
// and export snapshots.
#include <gtest/gtest.h>

#include "support.hpp"

using namespace store_test;
using store::Store;

namespace {

// The library's answers are compared as whole strings, so a change of wording breaks these tests.
// This one is the answer when the session token is not the open one, or when the document's graph
// id is not that of the open session.
constexpr const char* inactive = "This project session is no longer active. Reopen the graph.";
// The answer when the session is right but the given revision is missing, older or newer than the
// one held.
constexpr const char* stale = "Stale project revision. Reopen before saving.";

// Parses the bytes on disk without going through the library, so a check on the written record
// cannot be satisfied by what the session holds in memory. Malformed JSON throws and fails the
// test.
nlohmann::json record_json(const fs::path& file) { return nlohmann::json::parse(read_file(file)); }

}  // namespace

// The helper saves twice, first the empty graph as revision 1 and then the one with attachments as
// revision 2. Opening reads revision 2 back without raising it.
TEST(Open, StartsASessionWithTokensForEveryAttachment) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  auto saved = project_with_files(library, "g1", {"first", "second file"}, scratch.path());

  auto opened = must(library.open("g1"));
  EXPECT_EQ(opened.revision, 2u);
  EXPECT_EQ(*opened.graph, *saved.graph);
  // Opening a graph that is already open still gives a new token, which is what ends the earlier
  // session.
  EXPECT_NE(opened.session, saved.session);
  // The textual form of a random UUID: 32 hex digits and 4 hyphens make 36 characters. The hyphens
  // before the third group stand at 8 and 13, so index 14 is the version digit.
  EXPECT_EQ(opened.session.size(), 36u);
  EXPECT_EQ(opened.session[14], '4');
  ASSERT_EQ(opened.assets.size(), 2u);
  EXPECT_EQ(opened.assets[0].path, "assets/file0.bin");
  EXPECT_EQ(opened.assets[0].name, "file0.bin");
  EXPECT_EQ(opened.assets[0].mime, "application/octet-stream");
  // "second file" is 11 bytes long; the size is that of the stored copy, and the order follows the
  // document's attachments.
  EXPECT_EQ(opened.assets[1].size, 11u);
  EXPECT_EQ(opened.assets[1].session, opened.session);
  // Opening also records which graph is active, in a settings file beside the projects rather than
  // inside one.
  EXPECT_EQ(read_file(root / "settings.json"), "{\"activeGraphId\":\"g1\"}");

  // The answer has two parts: a path that can be read from here, and the record's own entry, whose
  // path is relative to the project folder.
  auto file = must(library.asset(opened.session, opened.assets[1].token));
  EXPECT_EQ(read_file(file.path), "second file");
  EXPECT_EQ(file.file.size, 11u);
  EXPECT_TRUE(file.file.path.starts_with("objects/"));

  // The JSON form: keys in their fixed order, no recovery key, the document's keys sorted.
  auto text = opened.json_text();
  // The sorted keys put "attachments" first and "schemaVersion" last, so the two ends of the
  // document can be recognised without writing out its whole text.
  EXPECT_TRUE(text.starts_with("{\"graph\":{\"attachments\":")) << text;
  EXPECT_NE(text.find("\"schemaVersion\":1},\"revision\":2,\"session\":\"" + opened.session + "\",\"assets\":[{\"token\":"),
            std::string::npos)
      << text;
  // A search of the whole text is enough, since the fixture holds this word nowhere else.
  EXPECT_EQ(text.find("recovery"), std::string::npos);
  // Compared as text because the order of the keys counts here; the size 5 is the length of
  // "first".
  EXPECT_EQ(opened.assets[0].to_json().dump(),
            "{\"token\":\"" + opened.assets[0].token + "\",\"session\":\"" + opened.session +
                "\",\"path\":\"assets/file0.bin\",\"name\":\"file0.bin\",\"mime\":\"application/octet-stream\",\"size\":5}");
}

TEST(Open, FailuresKeepThePreviousSession) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto first = must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  EXPECT_EQ(library.open("missing").error(), "No such file or directory (os error 2)");

  // A folder that holds another graph's record.
  fs::create_directories(library.directory("other"));
  // The record itself is valid, but its graph id is g1 while the folder belongs to "other".
  // Accepting it would let a later save write one graph into the folder of another.
  fs::copy_file(library.directory("g1") / "current.json", library.directory("other") / "current.json");
  EXPECT_EQ(library.open("other").error(), "Project identity or revision mismatch.");

  // Both failed openings must leave the token and the revision as they were, so the save below
  // still goes through with the values from before them.
  EXPECT_EQ(library.session()->token, first.session);
  EXPECT_TRUE(library.save(make_graph("g1"), first.session, first.revision, {}));
}

TEST(Save, WritesNumberedRevisionsKeepingThePreviousOne) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto opened = must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  EXPECT_EQ(opened.revision, 1u);
  auto folder = library.directory("g1");
  // A first save has nothing to keep, so previous.json appears with the second revision.
  EXPECT_FALSE(fs::exists(folder / "previous.json"));

  // Five saves, from revision 1 to revision 6. In the round for step 4, revision 3 is read as
  // current.json, must turn up byte for byte as previous.json, and current.json then holds
  // revision 4.
  for (int step = 2; step <= 6; ++step) {
    auto document = make_graph("g1", "Title " + std::to_string(step));
    auto current_before = read_file(folder / "current.json");
    auto saved = must(library.save(document, opened.session, opened.revision, {}));
    EXPECT_EQ(read_file(folder / "previous.json"), current_before);
    EXPECT_EQ(saved.revision, static_cast<std::uint64_t>(step));
    EXPECT_EQ(saved.session, opened.session);
    EXPECT_EQ(record_json(folder / "current.json")["revision"], step);
    EXPECT_EQ(record_json(folder / "current.json")["graph"], document);
    EXPECT_EQ(record_json(folder / "previous.json")["revision"], step - 1);
    // Carries the new revision into the next round; with the old one the next save would be
    // refused as stale.
    opened = saved;
  }
  // previous.json is the revision as it was held in memory, even if the disk was changed since.
  auto in_memory = library.session()->record;
  // The bytes of revision 6, taken before the file is damaged. The save of revision 7 must restore
  // them as previous.json, which it could not do by renaming or copying the damaged file.
  auto written = read_file(folder / "current.json");
  write_file(folder / "current.json", "damaged");
  must(library.save(make_graph("g1", "Seven"), opened.session, 6, {}));
  EXPECT_EQ(must(library.record_file(folder, "previous.json")), in_memory);
  EXPECT_EQ(read_file(folder / "previous.json"), written);
  EXPECT_EQ(must(library.record_file(folder, "current.json")).revision, 7u);

  // Right after an open the record is serialised from memory: the same bytes again.
  auto reopened = must(library.open("g1"));
  // Here the session comes from reading revision 7 rather than from writing it, so this covers the
  // other way in which a session gets its record.
  written = read_file(folder / "current.json");
  write_file(folder / "current.json", "damaged again");
  must(library.save(make_graph("g1", "Eight"), reopened.session, 7, {}));
  EXPECT_EQ(read_file(folder / "previous.json"), written);
}

// Freeing a large document takes as long as validating it; a save leaves that to its caller, to be
// done after the answer: it hands over the replaced revision's document, which nothing else holds.
TEST(Save, HandsTheReplacedRevisionsDocumentToTheCaller) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto created = must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  EXPECT_FALSE(created.replaced) << "an open replaces no revision of its graph";
  // A copy of its own, because the answer is cleared two lines below while its token is still
  // needed for the saves.
  const std::string session = created.session;
  // A weak pointer watches the document without keeping it alive, so the counts below show who
  // else holds it.
  const std::weak_ptr<const nlohmann::json> first = created.graph;
  // Drops the test's own share. Without this the count after the save would be 2 and the check of
  // sole ownership would fail.
  created = {};  // the answer that opened the graph has gone to the page

  auto saved = must(library.save(make_graph("g1", "Second"), session, 1, {}));
  ASSERT_TRUE(saved.replaced);
  // The locked pointer is a temporary that ends with this statement, so it does not add to the
  // count read on the next line.
  EXPECT_EQ(saved.replaced, first.lock());
  EXPECT_EQ(first.use_count(), 1) << "only the handed-over document holds the replaced revision";
  EXPECT_EQ((*saved.replaced)["graph"]["title"], "Fixture graph");
  // The session and the answer share one document; the new revision is not copied for the caller.
  EXPECT_EQ(library.session()->record.graph, saved.graph);
  // Releasing the handed-over pointer must free the document at once, which shows that no share of
  // it stayed in the library.
  saved.replaced.reset();
  EXPECT_TRUE(first.expired());

  // A save that fails hands over nothing and keeps its revision.
  const std::weak_ptr<const nlohmann::json> second = saved.graph;
  // Leaves the session as the holder of revision 2, so the check after the failed save tells
  // whether the session kept it.
  saved.graph.reset();
  // Revision 1 is stale by now, as the session holds revision 2.
  EXPECT_FALSE(library.save(make_graph("g1", "Stale"), session, 1, {}));
  EXPECT_FALSE(second.expired());
  EXPECT_EQ(library.session()->record.graph, second.lock());
}

TEST(Save, RefusesStaleAndForeignSaves) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto first = must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  // Saving g2 moves the library to another session, and opening g1 below makes a third. The first
  // token therefore belongs to the right graph but to a session that has ended.
  must(library.save(make_graph("g2"), std::nullopt, std::nullopt, {}));
  auto opened = must(library.open("g1"));
  auto folder = library.directory("g1");

  // Raises g1 to revision 2, so that previous.json exists too and both files can be checked for
  // changes at the end.
  EXPECT_TRUE(library.save(make_graph("g1"), opened.session, 1, {}));
  auto current = read_file(folder / "current.json");
  auto previous = read_file(folder / "previous.json");

  // Each row has one thing wrong against an open session on g1 at revision 2. The row "replaced
  // session" gives the right revision, for example, so its answer can come from the token alone.
  struct Case {
    std::string name;
    nlohmann::json document;
    std::optional<std::string> session;
    std::optional<std::uint64_t> revision;
    std::string message;
  } cases[] = {
      {"same revision twice", make_graph("g1"), opened.session, 1, stale},
      {"no revision", make_graph("g1"), opened.session, std::nullopt, stale},
      {"future revision", make_graph("g1"), opened.session, 3, stale},
      {"replaced session", make_graph("g1"), first.session, 2, inactive},
      {"other graph id", make_graph("g2"), opened.session, 2, inactive},
      {"revision without session", make_graph("g1"), std::nullopt, 2, "Missing project session."},
      {"first save of an existing graph", make_graph("g1"), std::nullopt, std::nullopt,
       "Graph already exists. Open it before saving changes."},
  };
  // The rows share one library. Each refusal has to leave it unchanged, or the rows after it would
  // get another answer than the one listed.
  for (const auto& c : cases) {
    EXPECT_EQ(library.save(c.document, c.session, c.revision, {}).error(), c.message) << c.name;
  }
  auto invalid = make_graph("g1");
  // Session and revision are right here, so the validation of the document is what refuses. The
  // test compares just the start of the message, as the rest describes the fault found.
  invalid.erase("nodes");
  auto refused = library.save(invalid, opened.session, 2, {});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Invalid graph: "));

  // After the refusals both files hold the same bytes as before, and the session still stands at
  // revision 2.
  EXPECT_EQ(read_file(folder / "current.json"), current);
  EXPECT_EQ(read_file(folder / "previous.json"), previous);
  EXPECT_EQ(library.session()->record.revision, 2u);
}

TEST(Save, AttachmentsMustBeTokensOfThisSession) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  auto opened = project_with_files(library, "g1", {"one"}, scratch.path());
  auto folder = library.directory("g1");
  auto current = read_file(folder / "current.json");

  auto document = *opened.graph;
  // The document names the attachment asset-0 but the references are empty. A save needs the token
  // again even when the attachment has not changed since the last revision.
  EXPECT_EQ(library.save(document, opened.session, opened.revision, {}).error(), "Missing attachment reference.");
  EXPECT_EQ(library.save(document, opened.session, opened.revision, {{"asset-0", "builtin:assets/file0.bin"}}).error(),
            "Attachment does not belong to this project session.");
  // The session's own token is a genuine value of this library, yet it names no file in the
  // registry.
  EXPECT_EQ(library.save(document, opened.session, opened.revision, {{"asset-0", opened.session}}).error(),
            "Attachment does not belong to this project session.");
  // Three refused saves have left the record as it was, so the save below can still use the same
  // revision.
  EXPECT_EQ(read_file(folder / "current.json"), current);

  // References for ids the document does not hold are ignored; two attachments may share a file.
  auto token = opened.assets[0].token;
  add_attachment(document, "copy", "assets/copy.bin");
  // "x" is no attachment of the document, so its value "y" is not looked up; for an attachment
  // that is present, the same value would be refused.
  auto saved = must(library.save(document, opened.session, opened.revision, {{"asset-0", token}, {"copy", token}, {"x", "y"}}));
  auto record = must(library.record_file(folder, "current.json"));
  // Both ids point at one stored file, so removing one attachment must not be taken to mean that
  // the file is free.
  EXPECT_EQ(record.files.at("asset-0"), record.files.at("copy"));
  EXPECT_EQ(record.files.size(), 2u);
  EXPECT_EQ(saved.assets[1].token, token);
  EXPECT_EQ(saved.assets[1].path, "assets/copy.bin");
  // The size belongs to the shared file, "one" with 3 bytes, while path and name come from the
  // attachment in the document.
  EXPECT_EQ(saved.assets[1].size, 3u);
}

TEST(Save, ARemovedAttachmentKeepsItsFileAndTokenUntilTheNextOpen) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  auto opened = project_with_files(library, "g1", {"one"}, scratch.path());
  auto token = opened.assets[0].token;
  // Read from the registry before the attachment is removed, since the record no longer tells
  // where the file is afterwards. The path is relative to the project folder.
  auto stored = library.session()->registry.at(token).path;

  // Revision 3 has no attachments and its record lists no files, but the bytes and the token stay,
  // so that the page can put the attachment back within the session.
  auto saved = must(library.save(make_graph("g1"), opened.session, opened.revision, {}));
  EXPECT_TRUE(saved.assets.empty());
  EXPECT_TRUE(must(library.record_file(library.directory("g1"), "current.json")).files.empty());
  EXPECT_TRUE(fs::exists(library.directory("g1") / stored));
  EXPECT_TRUE(library.asset(saved.session, token));

  // Put back under the same token, then a new open ends every old token.
  auto with_file = *opened.graph;
  // Revision 4 takes the old token without a new import. This works because the registry outlives
  // the removal, not because of the record.
  must(library.save(with_file, saved.session, saved.revision, {{"asset-0", token}}));
  auto reopened = must(library.open("g1"));
  // The same token fails in two ways: with the ended session the session check answers, and with
  // the new one the token is simply not known.
  EXPECT_EQ(library.asset(saved.session, token).error(), "Attachment session is closed.");
  EXPECT_EQ(library.asset(reopened.session, token).error(), "Unknown attachment.");
  EXPECT_EQ(library.save(with_file, saved.session, 4, {{"asset-0", token}}).error(), inactive);
  // Session and revision 4 are both right here, which leaves the outdated token as the reason for
  // the refusal.
  EXPECT_EQ(library.save(with_file, reopened.session, 4, {{"asset-0", token}}).error(),
            "Attachment does not belong to this project session.");
}

TEST(Save, ABuiltinReferenceIsRefusedOnceASessionIsOpen) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto opened = must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  auto document = make_graph("g1");
  // Adds the attachment under the id "t"; the references below must use the same id, or the answer
  // would be that the reference is missing.
  add_attachment(document, "t", "assets/death-of-talvo.jpg", "image/jpeg");
  EXPECT_EQ(library.save(document, opened.session, 1, {{"t", "builtin-talvo"}}).error(),
            "Attachment does not belong to this project session.");
  // Without a session, on a new graph, it is taken.
  document["graph"]["id"] = "g2";
  // The same reference and attachment as above, so the difference lies in saving without a session
  // and under an id that does not exist yet.
  auto created = must(library.save(document, std::nullopt, std::nullopt, {{"t", "builtin-talvo"}}));
  EXPECT_EQ(created.revision, 1u);
  EXPECT_EQ(created.assets.at(0).mime, "image/jpeg");
  // Creating g2 has made its session the open one, in place of that of g1.
  EXPECT_EQ(library.session()->token, created.session);
}

TEST(Save, AStoredFileReplacedByALinkIsRefused) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  auto opened = project_with_files(library, "g1", {"one"}, scratch.path());
  auto stored = library.directory("g1") / library.session()->registry.at(opened.assets[0].token).path;
  // The link leads to the very same bytes, so neither size nor content gives it away; the kind of
  // file is what has to be checked.
  fs::rename(stored, scratch / "moved");
  fs::create_symlink(scratch / "moved", stored);
  // The token is valid and registered. A save therefore has to look at the stored file again and
  // cannot rely on the check made when it was imported.
  EXPECT_EQ(library.save(*opened.graph, opened.session, opened.revision, references_of(opened)).error(),
            "Symbolic links are not accepted in projects.");
  // Handing out the path for reading makes the same check, otherwise a link could lead the reader
  // out of the project.
  EXPECT_EQ(library.asset(opened.session, opened.assets[0].token).error(),
            "Symbolic links are not accepted in projects.");
}

TEST(Save, TheLastRevisionCannotBeRaised) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  auto folder = library.directory("g1");
  // Written by hand because reaching this number by saving is not possible. It is 2^64 - 1, the
  // largest value of the 64-bit revision; one more would wrap round to 0.
  write_file(folder / "current.json",
             "{\"revision\":18446744073709551615,\"graph\":" + make_graph("g1").dump() + ",\"files\":{}}");
  auto opened = must(library.open("g1"));
  EXPECT_EQ(opened.revision, 18446744073709551615ull);
  // Opening such a record works; just raising its revision is refused.
  EXPECT_EQ(library.save(make_graph("g1"), opened.session, opened.revision, {}).error(), "Project revision overflow.");
  // The refusal comes before a file is touched, so there is no previous.json either.
  EXPECT_FALSE(fs::exists(folder / "previous.json"));
}

TEST(Asset, NeedsTheOpenSessionAndAKnownToken) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  // With no session open, the answer is the same whatever the two arguments are.
  EXPECT_EQ(library.asset("any", "any").error(), "Attachment session is closed.");
  auto opened = project_with_files(library, "g1", {"one"}, scratch.path());
  // The token is known here, so a matching token does not make up for the wrong session.
  EXPECT_EQ(library.asset("other", opened.assets[0].token).error(), "Attachment session is closed.");
  EXPECT_EQ(library.asset(opened.session, "unknown").error(), "Unknown attachment.");
}

TEST(Ingest, CopiesPickedFilesIntoTheProject) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  auto opened = must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  std::vector<fs::path> picked;
  // The names cover upper and mixed case in the extension, an extension nobody knows, none at all,
  // a leading dot that starts no extension, and a byte that is not valid UTF-8.
  for (std::string name : {"Report.PDF", "photo.jpeg", "notes", "clip.Mp4", "archive.xyzzy", ".profile",
                           "song.mp3", "data.json", "Makefile", "name\xff.txt"}) {
    write_file(scratch / name, "bytes of " + name);
    picked.push_back(scratch / name);
  }
  auto assets = must(library.ingest(opened.session, picked));
  // Type and name as the page gets them: the type comes from the extension alone, with a general
  // one as fallback, and the invalid byte 0xFF becomes U+FFFD, written here as its three UTF-8
  // bytes.
  std::vector<std::pair<std::string, std::string>> expected = {
      {"Report.PDF", "application/pdf"}, {"photo.jpeg", "image/jpeg"}, {"notes", "application/octet-stream"},
      {"clip.Mp4", "video/mp4"}, {"archive.xyzzy", "application/octet-stream"},
      {".profile", "application/octet-stream"}, {"song.mp3", "audio/mpeg"}, {"data.json", "application/json"},
      {"Makefile", "application/octet-stream"}, {"name\xEF\xBF\xBD.txt", "text/plain"}};
  ASSERT_EQ(assets.size(), expected.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    EXPECT_EQ(assets[i].name, expected[i].first);
    EXPECT_EQ(assets[i].mime, expected[i].second) << expected[i].first;
    // The path is empty until a saved document gives the file a place as an attachment.
    EXPECT_EQ(assets[i].path, "");
    EXPECT_EQ(assets[i].session, opened.session);
    EXPECT_EQ(assets[i].size, read_file(picked[i]).size());
    auto file = must(library.asset(opened.session, assets[i].token));
    // The stored file is named after its token and not after the picked file, so odd or equal
    // names cannot clash in the project.
    EXPECT_EQ(file.file.path, "objects/" + assets[i].token);
    EXPECT_EQ(read_file(file.path), read_file(picked[i]));
  }
  // The library's default JSON writer throws on invalid UTF-8; entry 9 is the file with the
  // invalid byte, so this fails if the name is passed on as it was.
  EXPECT_NO_THROW(assets[9].to_json().dump());
}

TEST(Ingest, RefusesLinksFoldersAndAReplacedSession) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  // The session is checked before the list, so even an empty selection is refused when no session
  // is open.
  EXPECT_EQ(library.ingest("none", {}).error(), "Project changed while selecting files.");
  auto opened = must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  auto objects = library.directory("g1") / "objects";
  write_file(scratch / "real.txt", "text");
  fs::create_symlink(scratch / "real.txt", scratch / "link.txt");
  fs::create_directory(scratch / "folder");

  // The regular file comes first on purpose: it is copied before the link stops the call, which
  // gives the counts below their value of 1.
  auto linked = library.ingest(opened.session, {scratch / "real.txt", scratch / "link.txt"});
  EXPECT_EQ(linked.error(), "Select regular files, without symbolic links.");
  EXPECT_EQ(library.ingest(opened.session, {scratch / "folder"}).error(), "Select regular files, without symbolic links.");
  EXPECT_EQ(library.ingest(opened.session, {scratch / "missing"}).error(), "No such file or directory (os error 2)");
  // The file copied before the failing path stays registered; the link left nothing behind.
  EXPECT_EQ(entries(objects).size(), 1u);
  EXPECT_EQ(library.session()->registry.size(), 1u);

  // The kernel reports this as a regular file of size 0 although reading it yields bytes, so the
  // amount copied cannot match the size seen beforehand. It stands in for a file that grows during
  // the copy.
  auto copy = library.ingest(opened.session, {"/proc/self/status"});
  EXPECT_EQ(copy.error(), "Source changed while being copied. Import again.");
  EXPECT_EQ(entries(objects).size(), 1u);  // the partly copied file is not left behind

  // The file is a good one, but the new open has ended the session under which it was selected.
  must(library.open("g1"));
  EXPECT_EQ(library.ingest(opened.session, {scratch / "real.txt"}).error(), "Project changed while selecting files.");
}

TEST(Snapshot, CopiesTheCurrentRevisionOfTheOpenSession) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  // Without an open session the answer is the one for an outdated revision, not one about
  // sessions.
  EXPECT_EQ(library.snapshot("none", 1).error(), "Export revision is no longer current.");
  auto opened = project_with_files(library, "g1", {"one"}, scratch.path());
  auto snapshot = must(library.snapshot(opened.session, opened.revision));
  // The snapshot's record equals what the session holds in memory, and the folder tells the export
  // where the record's relative file paths start.
  EXPECT_EQ(snapshot.record, library.session()->record);
  EXPECT_EQ(snapshot.folder, library.directory("g1"));
  EXPECT_EQ(must(library.presentation_snapshot(opened.session, opened.revision)).record, snapshot.record);
  // Two requests, each with one wrong value: the right session with revision 1 instead of 2, then
  // another session with the right revision. Both kinds of snapshot must refuse both.
  for (auto [session, revision] : {std::pair{opened.session, opened.revision - 1}, {std::string("other"), opened.revision}}) {
    EXPECT_EQ(library.snapshot(session, revision).error(), "Export revision is no longer current.");
    EXPECT_EQ(library.presentation_snapshot(session, revision).error(), "Export revision is no longer current.");
  }
}
