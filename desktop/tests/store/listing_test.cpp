// The saved-graphs listing, deletion by tombstone and recovery from the previous revision.
#include <dirent.h>

#include <gtest/gtest.h>

#include "support.hpp"

using namespace store_test;
using store::Store;

namespace {

// The title is derived from the id, so a listing entry can be checked against its graph. An empty
// date leaves updatedAt as make_graph makes it, which the listing shows as an empty string.
nlohmann::json dated(const std::string& id, const std::string& updated) {
  auto document = make_graph(id, "Title of " + id);
  if (!updated.empty()) document["graph"]["updatedAt"] = updated;
  return document;
}

// Project folder names in the order the folder listing gives them.
std::vector<std::string> listing_order(const fs::path& projects) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(projects.c_str());
  // readdir returns names in the file system's own order, neither alphabetical nor by age, so the
  // order can be learnt only by asking the same folder.
  while (const dirent* item = ::readdir(dir)) {
    // Skips "." and ".." along with hidden work folders, none of which are projects.
    if (item->d_name[0] != '.') names.push_back(item->d_name);
  }
  ::closedir(dir);
  return names;
}

// Saves a second revision so previous.json exists, then damages current.json.
store::Opened recoverable(Store& library, const std::string& id, int saves = 1) {
  // With saves = 1 this stores revision 1 and then revision 2, leaving 1 in previous.json. The
  // result is that of the last save, so its revision is the damaged one. Dates run from 2024-01-01
  // by one day a save, and the single digit allows at most 8 further saves.
  auto opened = must(library.save(dated(id, "2024-01-01T00:00:00.000Z"), std::nullopt, std::nullopt, {}));
  for (int i = 0; i < saves; ++i) {
    // A later save has to present the session and revision that the one before it returned, hence
    // the reassignment of opened.
    opened = must(library.save(dated(id, "2024-01-0" + std::to_string(i + 2) + "T00:00:00.000Z"), opened.session,
                               opened.revision, {}));
  }
  // Cut off in the middle of the object, as a broken write might leave it: the file exists but
  // does not parse.
  write_file(library.directory(id) / "current.json", "{\"revision\":");
  return opened;
}

}  // namespace

TEST(List, AnEmptyLibraryListsNothing) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  EXPECT_EQ(must(library.list()), nlohmann::json::array());
}

TEST(List, NewestFirstWithUndatedAndUnreadableLast) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  must(Store::create_project(root.path(), dated("first", "2024-03-01T10:00:00.000Z"), {}));
  must(Store::create_project(root.path(), dated("second", "2024-03-02T10:00:00.000Z"), {}));
  must(Store::create_project(root.path(), dated("third", ""), {}));
  must(Store::create_project(root.path(), dated("broken", "2030-01-01T00:00:00.000Z"), {}));
  // The date of 2030 would put this graph on top if it could still be read; without a readable
  // record it has no date and goes last.
  write_file(library.directory("broken") / "current.json", "[]");
  must(Store::create_project(root.path(), dated("gone", "2031-01-01T00:00:00.000Z"), {}));
  // Dated 2031, this graph would lead the list if the tombstone were overlooked.
  must(library.delete_project("gone"));
  // Entries that are not project folders are passed over.
  fs::create_directories(root / "projects" / ".create-abcdef");
  write_file(root / "projects" / "stray-file", "x");
  // If the link were followed, "first" would appear twice.
  fs::create_directory_symlink(library.directory("first"), root / "projects" / "linked");

  auto list = must(library.list());
  // Five graphs were created and one deleted. The unreadable one still counts, so that the user
  // learns of it.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], nlohmann::json({{"id", "second"}, {"title", "Title of second"},
                                     {"updatedAt", "2024-03-02T10:00:00.000Z"}, {"recovery", false}}));
  EXPECT_EQ(list[1]["id"], "first");
  EXPECT_EQ(list[2], nlohmann::json({{"id", "third"}, {"title", "Title of third"}, {"updatedAt", ""}, {"recovery", false}}));
  // The folder name is a digest and cannot be turned back into an id, so without a readable record
  // the id is null.
  EXPECT_EQ(list[3]["id"], nullptr);
  EXPECT_EQ(list[3]["title"], "Unavailable project");
  EXPECT_EQ(list[3]["updatedAt"], "");
  EXPECT_FALSE(list[3].contains("recovery"));
  // The "[]" on disk is taken as the array form of a record with none of its values, which
  // explains "invalid length 0" at the end of the message.
  EXPECT_TRUE(list[3]["error"].get<std::string>().starts_with(
      "No usable saved revision. Import an editable backup. invalid length 0"))
      << list[3]["error"];
  // Keys written in sorted order.
  EXPECT_EQ(list[0].dump(), "{\"id\":\"second\",\"recovery\":false,\"title\":\"Title of second\",\"updatedAt\":\"2024-03-02T10:00:00.000Z\"}");
}

TEST(List, EqualTimestampsKeepTheFolderOrder) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  std::map<std::string, std::string> id_of_folder;
  for (int i = 0; i < 6; ++i) {
    auto id = "same-" + std::to_string(i);
    must(Store::create_project(root.path(), dated(id, "2024-05-05T05:05:05.000Z"), {}));
    // Keeps the way back from folder name to id, which the digest itself does not offer.
    id_of_folder[library.directory(id).filename().string()] = id;
  }
  auto list = must(library.list());
  auto order = listing_order(root / "projects");
  ASSERT_EQ(list.size(), order.size());
  // With six equal dates the sort has nothing to go by, so entries must stay in the order the
  // folder gave them. This needs a stable sort; the folder does not change between the two
  // readings.
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(list[i]["id"], id_of_folder[order[i]]);
}

TEST(List, AGraphWithOnlyItsPreviousRevisionIsOfferedForRecovery) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  recoverable(library, "g1");
  auto list = must(library.list());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "g1");
  EXPECT_EQ(list[0]["recovery"], true);
  // This is the date of revision 1 from previous.json; the damaged revision 2 was dated a day
  // later.
  EXPECT_EQ(list[0]["updatedAt"], "2024-01-01T00:00:00.000Z");
}

TEST(List, AnUnreadableProjectsFolderFailsTheListing) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  // Works because the library is fresh: fs::remove deletes a folder only if it is empty.
  fs::remove(root / "projects");
  EXPECT_EQ(library.list().error(), "No such file or directory (os error 2)");
}

TEST(Delete, WritesATombstoneAndKeepsEverything) {
  TempDir root, scratch;
  auto library = must(Store::open_library(root.path()));
  project_with_files(library, "g1", {"one"}, scratch.path());
  auto folder = library.directory("g1");
  auto before = entries(folder);
  auto settings = read_file(root / "settings.json");

  must(library.delete_project("g1"));
  EXPECT_EQ(read_file(folder / "deleted.json"), "{\"id\":\"g1\"}");
  auto after = entries(folder);
  // Once the one new name is taken out, the list must equal the earlier one, so the deletion has
  // added, removed and renamed nothing else.
  after.erase(std::find(after.begin(), after.end(), "deleted.json"));
  EXPECT_EQ(after, before);
  EXPECT_EQ(entries(folder / "objects").size(), 1u);
  EXPECT_EQ(read_file(root / "settings.json"), settings);
  EXPECT_EQ(must(library.list()), nlohmann::json::array());
  EXPECT_EQ(library.open("g1").error(), "This saved graph has been deleted.");
  // A repeated deletion is reported as an error, not passed over as already done.
  EXPECT_EQ(library.delete_project("g1").error(), "This saved graph has been deleted.");
}

TEST(Delete, EndsTheSessionOnlyForItsOwnGraph) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  must(library.save(make_graph("other"), std::nullopt, std::nullopt, {}));
  auto opened = must(library.save(make_graph("g1"), std::nullopt, std::nullopt, {}));
  must(library.delete_project("other"));
  // Saving g1 made it the open project in place of "other", so deleting "other" must leave this
  // token valid.
  EXPECT_EQ(library.session()->token, opened.session);
  must(library.delete_project("g1"));
  EXPECT_FALSE(library.session());
  // The token was valid until the deletion. Were it still accepted, an editor left open could
  // write to a deleted graph.
  EXPECT_EQ(library.save(make_graph("g1"), opened.session, opened.revision, {}).error(), "No project is open.");
}

TEST(Delete, NeedsOneReadableRevision) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  recoverable(library, "g1");
  must(library.delete_project("g1"));  // from previous.json

  must(library.save(make_graph("g2"), std::nullopt, std::nullopt, {}));
  write_file(library.directory("g2") / "current.json", "x");
  // g2 has been saved once and has no previous.json, so the error is about that missing file and
  // not about the damaged current one.
  EXPECT_EQ(library.delete_project("g2").error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(library.directory("g2") / "deleted.json"));
  EXPECT_EQ(library.delete_project("never-saved").error(), "No such file or directory (os error 2)");
}

TEST(Recovery, BringsBackThePreviousRevisionKeepingThePreRecoveryFiles) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  auto folder = library.directory("g1");
  // Revisions 1..7 saved, then current.json (revision 8 on disk) damaged.
  recoverable(library, "g1", 7);
  // Both files are read before the recovery, so that the copies it keeps can be compared byte for
  // byte.
  auto damaged = read_file(folder / "current.json");
  auto previous = read_file(folder / "previous.json");

  EXPECT_EQ(library.open("g1").error().substr(0, 5), "parse");
  auto candidate = must(library.recovery_candidate("g1"));
  EXPECT_EQ(candidate.revision, 7u);
  auto opened = must(library.recover("g1", candidate));
  EXPECT_EQ(opened.recovery, std::optional<std::string>(std::string(store::recovery_notice)));
  // The recovered graph is written as a new revision, one above its source: 7 + 1 = 8. The damaged
  // file cannot supply a number.
  EXPECT_EQ(opened.revision, 8u);
  EXPECT_EQ(*opened.graph, *candidate.graph);
  EXPECT_NE(opened.json_text().find(",\"recovery\":\"Recovered the previous saved version."), std::string::npos);

  auto current = must(library.record_file(folder, "current.json"));
  EXPECT_EQ(current.revision, 8u);
  EXPECT_EQ(*current.graph, *candidate.graph);
  // previous.json is left as it was, so the source of the recovery still exists afterwards.
  EXPECT_EQ(read_file(folder / "previous.json"), previous);
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("recovery-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  // The prefix "recovery-" accounts for 9 characters and the rest of the name for 36.
  EXPECT_EQ(kept[0].filename().string().size(), 9u + 36u);
  EXPECT_EQ(read_file(kept[0] / "current.json"), damaged);
  EXPECT_EQ(read_file(kept[0] / "previous.json"), previous);

  // The new session saves on from revision 8.
  EXPECT_EQ(must(library.save(*candidate.graph, opened.session, 8, {})).revision, 9u);
  EXPECT_EQ(library.recovery_candidate("g1").error(), "The current project is readable. Reopen it without recovery.");
  // The candidate was valid once, but current.json can be read again. Accepting it now would
  // replace revision 9 with the older graph.
  EXPECT_EQ(library.recover("g1", candidate).error(), "The current project is readable. Reopen it without recovery.");
}

TEST(Recovery, WithoutCurrentJsonCopiesOnlyThePreviousOne) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  recoverable(library, "g1");
  auto folder = library.directory("g1");
  // Here the file is absent, not damaged, so there is nothing of it to keep.
  fs::remove(folder / "current.json");
  auto opened = must(library.recover("g1", must(library.recovery_candidate("g1"))));
  // One above the recovered revision 1.
  EXPECT_EQ(opened.revision, 2u);
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("recovery-")) {
      EXPECT_EQ(entries(entry.path()), std::vector<std::string>{"previous.json"});
    }
  }
}

TEST(Recovery, RefusesAChangedCandidateALinkAndNoPrevious) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  recoverable(library, "g1");
  auto folder = library.directory("g1");
  auto candidate = must(library.recovery_candidate("g1"));

  auto changed = candidate;
  // A copy is changed and shared anew, because the candidate's own graph has to stay intact for
  // the later calls.
  auto retitled = *candidate.graph;
  retitled["graph"]["title"] = "Changed meanwhile";
  changed.graph = store::share(std::move(retitled));
  EXPECT_EQ(library.recover("g1", changed).error(), "The saved revision changed. Reopen the graph before recovering.");
  // Each variant starts again from the untouched candidate, so graph, revision and files are shown
  // to be compared one at a time.
  changed = candidate;
  changed.revision += 1;
  EXPECT_EQ(library.recover("g1", changed).error(), "The saved revision changed. Reopen the graph before recovering.");
  changed = candidate;
  changed.files["x"] = "objects/x";
  EXPECT_EQ(library.recover("g1", changed).error(), "The saved revision changed. Reopen the graph before recovering.");

  // current.json as a link: unreadable, and the recovery refuses to copy it.
  fs::rename(folder / "current.json", root / "outside.json");
  fs::create_symlink(root / "outside.json", folder / "current.json");
  // The candidate is the unchanged one, so the link alone causes the refusal. The next check shows
  // that the link was not replaced by a new record.
  EXPECT_EQ(library.recover("g1", candidate).error(), "Symbolic links are not accepted in projects.");
  EXPECT_TRUE(fs::is_symlink(folder / "current.json"));

  write_file(folder / "previous.json", "{}");
  auto none = library.recovery_candidate("g1");
  EXPECT_EQ(none.error(), "No usable previous revision. Import an editable backup. missing field `revision`");
  // recover reads previous.json again and does not rely on the candidate it is handed, so it fails
  // with the same message.
  EXPECT_EQ(library.recover("g1", candidate).error(), none.error());

  must(library.save(make_graph("g2"), std::nullopt, std::nullopt, {}));
  EXPECT_EQ(library.recovery_candidate("g2").error(),
            "The current project is readable. Reopen it without recovery.");
}

TEST(Recovery, TheLastRevisionCannotBeRaised) {
  TempDir root;
  auto library = must(Store::open_library(root.path()));
  recoverable(library, "g1");
  auto folder = library.directory("g1");
  // 18446744073709551615 is 2^64 - 1, the largest 64-bit revision. Adding 1 would wrap to 0, which
  // is refused as a revision on reading.
  write_file(folder / "previous.json",
             "{\"revision\":18446744073709551615,\"graph\":" + make_graph("g1").dump() + ",\"files\":{}}");
  auto candidate = must(library.recovery_candidate("g1"));
  auto before = read_file(folder / "current.json");
  EXPECT_EQ(library.recover("g1", candidate).error(), "Project revision overflow.");
  // The overflow is noticed before current.json is touched, so even the damaged bytes are
  // unchanged.
  EXPECT_EQ(read_file(folder / "current.json"), before);
}
