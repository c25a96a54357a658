// The export commands through the command layer: replies, events, the one-export slot and cancel.
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "app/native_state.hpp"
#include "fixtures.hpp"

namespace export_test {
namespace {

using nlohmann::json;

// Dialogs answered from the test; a dialog may be held open until the test lets it close.
class Dialogs : public app::DialogService {
 public:
  // No test here picks files, so this always answers as a dismissed dialog.
  std::optional<std::vector<std::string>> pick_files(const std::string&) override { return std::nullopt; }
  std::optional<std::string> pick_folder(const std::string& title) override { return shown(title); }
  // Never waits, even after hold(): only the folder dialog can be held open. It keeps what was
  // asked for, so a test can check the title, name and filter.
  std::optional<std::string> save_file(const app::SaveDialog& dialog) override {
    std::lock_guard lock(mutex_);
    saves.push_back(dialog);
    return answer;
  }
  std::optional<std::string> message(const app::MessageBox&) override { return std::nullopt; }

  // Must be called before the export starts, since held_ is a plain bool read on whichever thread
  // shows the dialog. Both promises can be set only once, so a held Dialogs serves a single folder
  // dialog; a second one would throw std::future_error.
  void hold() { held_ = true; }
  std::future<void> opened() { return opened_.get_future(); }
  void close() { gate_.set_value(); }

  // Shared by the folder and save dialogs; left empty, it stands for a user who dismisses them.
  // Tests set it before starting a command because shown() reads it without the lock.
  std::optional<std::string> answer;
  std::vector<std::string> titles;
  std::vector<app::SaveDialog> saves;

 private:
  std::optional<std::string> shown(const std::string& title) {
    {
      // The lock covers only the push. Kept through the wait below, it would block a save dialog
      // for as long as the folder dialog is held open.
      std::lock_guard lock(mutex_);
      titles.push_back(title);
    }
    if (held_) {
      // Signalled before waiting, so a test that returns from opened().wait() knows the command is
      // inside its dialog and stays there until close().
      opened_.set_value();
      gate_.get_future().wait();
    }
    return answer;
  }
  std::mutex mutex_;
  bool held_ = false;
  std::promise<void> opened_, gate_;
};

// Keeps events in arrival order. The lock only serialises emit(); tests read `seen` directly, and
// so do it after the command's result has arrived.
class Events : public app::EventSink {
 public:
  void emit(std::string_view event, const json& payload) override {
    std::lock_guard lock(mutex_);
    // The name is copied because a string_view may not outlive the call.
    seen.emplace_back(std::string(event), payload);
  }
  std::vector<std::pair<std::string, json>> seen;

 private:
  std::mutex mutex_;
};

class ExportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto state = app::open_native_state(temp / "library");
    ASSERT_TRUE(state) << state.error();
    state_ = *state;
    layer_ = std::make_unique<app::CommandLayer>(state_, dialogs_, events_, std::make_shared<app::BlockingPool>());
    fs::create_directories(chosen);
  }
  void TearDown() override {
    // The layer was built on the state and goes first. Both go before `temp`, which as the
    // fixture's first member is destroyed last and removes the library folder.
    layer_.reset();
    state_.reset();
  }

  // A saved graph with one attachment, open in the library: its session and revision.
  std::pair<std::string, std::uint64_t> saved_graph() {
    // The library needs a session before it can ingest files, so a blank graph is saved first. Its
    // session takes in the stored file, and a second save, made against the blank's revision, puts
    // in the real document and ties attachment-1 to the ingested token. Checks are EXPECT, as
    // ASSERT cannot be used in a function that returns a value.
    Project source(temp / "source");
    source.attach("assets/photo.bin", pattern_bytes(70 * 1024));
    auto library = state_->store->lock();
    auto blank = (*library)->save(Project(temp / "blank").document(), std::nullopt, std::nullopt, {});
    EXPECT_TRUE(blank) << blank.error();
    auto assets = (*library)->ingest(blank->session, {source.stored("attachment-1")});
    EXPECT_TRUE(assets) << assets.error();
    auto saved = (*library)->save(source.document(), blank->session, blank->revision, {{"attachment-1", (*assets)[0].token}});
    EXPECT_TRUE(saved) << saved.error();
    return {saved->session, saved->revision};
  }

  // Returns without waiting for the reply, which lets a test act while the command runs. The
  // promise is shared so that the callback stays copyable and keeps it alive after this returns; a
  // callback dropped without running gives broken_promise at get() instead of an endless wait.
  std::future<app::CommandResult> start(std::string_view name, const json& args) {
    auto done = std::make_shared<std::promise<app::CommandResult>>();
    auto future = done->get_future();
    EXPECT_TRUE(layer_->dispatch(name, args, [done](app::CommandResult result) { done->set_value(std::move(result)); }));
    return future;
  }
  // Blocks until the reply comes, so a command whose dialog is held must go through start()
  // instead. The reply is dumped and parsed again to give plain JSON for comparisons.
  std::expected<json, std::string> call(std::string_view name, const json& args) {
    auto result = start(name, args).get();
    if (!result) return std::unexpected(result.error());
    return json::parse(std::move(*result).dump(false));
  }

  TempDir temp;
  fs::path chosen = temp / "chosen";
  std::shared_ptr<Dialogs> dialogs_ = std::make_shared<Dialogs>();
  std::shared_ptr<Events> events_ = std::make_shared<Events>();
  std::shared_ptr<app::NativeState> state_;
  std::unique_ptr<app::CommandLayer> layer_;
};

TEST_F(ExportCommandTest, ABackupRepliesItsFolderAndNamesItsJobInEveryEvent) {
  const auto [session, revision] = saved_graph();
  dialogs_->answer = chosen.string();
  auto reply = call("export_editable", {{"session", session}, {"revision", revision}, {"job", "job-7"}});
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_TRUE(reply->is_string());
  const fs::path folder = reply->get<std::string>();
  // The reply is compared with the resolved path, so the test also holds where the temporary
  // folder is reached through a link.
  EXPECT_EQ(folder.parent_path(), fs::canonical(chosen));
  EXPECT_EQ(read_file(folder / "assets/photo.bin"), pattern_bytes(70 * 1024));
  EXPECT_EQ(dialogs_->titles, (std::vector<std::string>{"Choose where to create the editable backup folder"}));

  ASSERT_GE(events_->seen.size(), 4u);
  for (const auto& [event, payload] : events_->seen) {
    EXPECT_EQ(event, "editable-backup-progress");
    EXPECT_EQ(payload["job"], "job-7");
    std::vector<std::string> keys;
    for (const auto& item : payload["progress"].items()) keys.push_back(item.key());
    // JSON objects iterate in key order, hence the alphabetical list; comparing whole vectors
    // catches an extra field as well as a missing one.
    EXPECT_EQ(keys, (std::vector<std::string>{"committing", "completed", "file", "finishing", "total"}));
  }
  EXPECT_EQ(events_->seen.front().second["progress"]["file"], "Preparing backup\u2026");
  EXPECT_EQ(events_->seen.back().second["progress"]["file"], "Finishing verified backup\u2026");
}

TEST_F(ExportCommandTest, APresentationIsWrittenWithTheFilledPageAndReportsWithoutAJobId) {
  const auto [session, revision] = saved_graph();
  // The save dialog answers a full file path, where the folder dialog of a backup answers only the
  // parent.
  const auto destination = chosen / "Deck.zip";
  dialogs_->answer = destination.string();
  auto reply = call("export_presentation", {{"session", session}, {"revision", revision}, {"name", "Deck"}, {"job", "j"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, true);

  const auto bytes = read_file(destination);
  // The page is searched for in the raw archive bytes, which works only while its entry is stored
  // uncompressed. The title is the default one of Project.
  EXPECT_NE(bytes.find("<title>Fixture graph</title>"), std::string::npos);
  EXPECT_EQ(bytes.find("__PRESENTATION_DATA__"), std::string::npos);
  EXPECT_NE(bytes.find(R"(<script id="presentation-data" type="application/json">{"graph":{)"), std::string::npos);
  ASSERT_FALSE(events_->seen.empty());
  for (const auto& [event, payload] : events_->seen) {
    EXPECT_EQ(event, "presentation-export-progress");
    // Here the payload is itself the progress object, with five fields at the top level, where a
    // backup wraps its progress beside the job id.
    EXPECT_FALSE(payload.contains("job"));
    EXPECT_EQ(payload.size(), 5u);
  }
  EXPECT_EQ(events_->seen.front().second["file"], "Deck/assets/photo.bin");
  EXPECT_EQ(events_->seen.back().second["file"], "Publishing verified ZIP\u2026");
}

TEST_F(ExportCommandTest, ASecondExportIsRefusedWhileOneRunsAndCancelReachesTheRunningOne) {
  const auto [session, revision] = saved_graph();
  dialogs_->answer = chosen.string();
  dialogs_->hold();
  auto opened = dialogs_->opened();
  auto backup = start("export_editable", {{"session", session}, {"revision", revision}, {"job", "job-1"}});
  opened.wait();  // the backup is showing its folder dialog

  // call() waits for the reply, so getting one at all while the dialog is still open shows that
  // the refusal does not queue behind the running backup.
  auto refused = call("export_presentation", {{"session", session}, {"revision", revision}, {"name", "Deck"}, {"job", "job-2"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Another export is already running.");
  // Both cancels reply null, matching id or not; the effect shows only in the backup's own result
  // below.
  EXPECT_EQ(*call("cancel_export", {{"job", "job-2"}}), nullptr);  // another job id: ignored
  EXPECT_EQ(*call("cancel_export", {{"job", "job-1"}}), nullptr);
  // Closed after the cancel, so the backup gets a valid folder with the cancel already made and
  // must still write nothing. Without this line backup.get() would wait for ever.
  dialogs_->close();

  auto result = backup.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Export cancelled.");
  EXPECT_TRUE(fs::is_empty(chosen));
  EXPECT_TRUE(state_->exports->claim("next"));  // the slot was emptied
}

TEST_F(ExportCommandTest, CancelledDialogsAndStaleRevisionsEndWithTheSlotFree) {
  const auto [session, revision] = saved_graph();
  // `answer` is still empty, so each dialog in this test is dismissed. For a backup that is a null
  // reply, not an error.
  auto none = call("export_editable", {{"session", session}, {"revision", revision}, {"job", "a"}});
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, nullptr);

  // One past the saved revision. A dismissed dialog alone would reply null as above, so the error
  // shows that the revision is checked whatever the dialog answers.
  auto stale = call("export_editable", {{"session", session}, {"revision", revision + 1}, {"job", "b"}});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), "Export revision is no longer current.");

  // A dismissed save dialog replies false, the counterpart of the true for a written ZIP. Reaching
  // it also needs the two exports before to have freed the slot.
  auto presentation = call("export_presentation", {{"session", session}, {"revision", revision}, {"name", "Deck"}, {"job", "c"}});
  ASSERT_TRUE(presentation) << presentation.error();
  EXPECT_EQ(*presentation, false);
  ASSERT_EQ(dialogs_->saves.size(), 1u);
  EXPECT_EQ(dialogs_->saves[0].title, "Export presentation ZIP");
  EXPECT_EQ(dialogs_->saves[0].file_name, "Deck.zip");
  EXPECT_EQ(dialogs_->saves[0].filter_name, "Presentation ZIP");
  EXPECT_EQ(dialogs_->saves[0].extensions, (std::vector<std::string>{"zip"}));
  EXPECT_TRUE(fs::is_empty(chosen));
  EXPECT_TRUE(state_->exports->claim("next"));
}

}  // namespace
}  // namespace export_test
