/*
 * Runs the command layer against a real project library in a fresh temporary folder, with scripted
 * dialogs and discarded events. A test queues its dialog answers first, then sends a command
 * through call(), which blocks until the reply has come back and been parsed. Some tests also
 * reach into the shared native state, to hold the export slot, look up stored files or watch a
 * document's lifetime. The recovery tests damage the current revision on disk between two
 * commands.
 */
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/attachments.hpp"
#include "app/commands.hpp"
#include "app/native_state.hpp"
#include "app/work.hpp"
#include "racer.hpp"

namespace {

using nlohmann::json;

// Answers are handed out in the order they were queued, whatever dialog asks. The lock covers the
// dialog calls and answer(); the public records are read without it, so a test looks at them only
// after the command's reply has arrived.
class ScriptedDialogs : public app::DialogService {
 public:
  std::optional<std::vector<std::string>> pick_files(const std::string& title) override {
    record("files", title);
    return next<std::vector<std::string>>();
  }
  std::optional<std::string> pick_folder(const std::string& title) override {
    record("folder", title);
    return next<std::string>();
  }
  std::optional<std::string> save_file(const app::SaveDialog& dialog) override {
    record("save", dialog.title);
    return next<std::string>();
  }
  std::optional<std::string> message(const app::MessageBox& box) override {
    // The lock is taken here and pop() called directly, since next() would lock the same
    // non-recursive mutex again.
    std::lock_guard lock(mutex_);
    boxes.push_back(box);
    shown.push_back("message");
    return pop<std::string>();
  }

  // The type chosen must suit the dialog that will take it: a list of paths for a file pick, one
  // string for a folder, a save path or a button text.
  void answer(std::variant<std::vector<std::string>, std::string> value) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(value));
  }

  // Pickers add to shown and titles, message boxes to shown and boxes. After one file pick and one
  // message box, shown is {"files", "message"} while titles and boxes hold one entry each.
  std::vector<std::string> shown;
  std::vector<std::string> titles;
  std::vector<app::MessageBox> boxes;

 private:
  void record(const char* kind, const std::string& title) {
    std::lock_guard lock(mutex_);
    shown.push_back(kind);
    titles.push_back(title);
  }
  template <class T>
  std::optional<T> next() {
    std::lock_guard lock(mutex_);
    return pop<T>();
  }
  // The caller must hold mutex_.
  template <class T>
  std::optional<T> pop() {  // nothing queued counts as cancelled
    if (answers_.empty()) return std::nullopt;
    auto value = std::move(answers_.front());
    answers_.pop_front();
    // A queued value of the other type throws std::bad_variant_access instead of counting as
    // cancelled, so a wrongly scripted test does not pass for a cancelled dialog.
    return std::get<T>(std::move(value));
  }
  std::mutex mutex_;
  std::deque<std::variant<std::vector<std::string>, std::string>> answers_;
};

// The layer's constructor takes an event sink, but the tests here check replies and state, not
// events.
class SilentEvents : public app::EventSink {
 public:
  void emit(std::string_view, const json&) override {}
};

// Gives each test its own library folder, state, pool and layer, so that nothing saved by one test
// is seen by another.
class CommandLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vg-app-XXXXXX";
    root_ = mkdtemp(pattern);
    auto state = app::open_native_state(root_);
    ASSERT_TRUE(state) << state.error();
    state_ = *state;
    // The fixture keeps its own pointer to the dialogs it passes to the layer, so that a test can
    // queue answers and read the records while the layer uses the same object.
    dialogs_ = std::make_shared<ScriptedDialogs>();
    pool_ = std::make_shared<app::BlockingPool>();
    layer_ = std::make_unique<app::CommandLayer>(state_, dialogs_, std::make_shared<SilentEvents>(), pool_);
  }
  void TearDown() override {
    // The layer holds a share of the state, so it goes first; resetting state_ then drops the
    // fixture's share before the folder is deleted.
    layer_.reset();
    state_.reset();
    std::filesystem::remove_all(root_);
  }

  // Turns the layer's callback into a blocking call. The callback may run on another thread;
  // capturing the local promise by reference works because this function waits for the result
  // before it returns. A command has to answer exactly once: without an answer the wait would not
  // end, and a second set_value would throw.
  app::CommandResult reply(std::string_view name, const json& args = json::object()) {
    std::promise<app::CommandResult> done;
    const bool handled = layer_->dispatch(name, args, [&done](app::CommandResult result) { done.set_value(std::move(result)); });
    EXPECT_TRUE(handled) << name;
    // An unhandled name does not run the callback, so waiting on the promise would hang the test.
    if (!handled) return std::unexpected(std::string("not handled"));
    return done.get_future().get();
  }

  // A command's reply as the page gets it: the text a front door sends, read back with its keys in
  // their order.
  std::expected<nlohmann::ordered_json, std::string> call(std::string_view name, const json& args = json::object()) {
    auto result = reply(name, args);
    if (!result) return std::unexpected(result.error());
    // An ordered_json keeps the keys as they stand in the text; a plain json would sort them and
    // hide a change in the reply's key order.
    return nlohmann::ordered_json::parse(std::move(*result).dump(false));
  }

  // A small graph with one node type and one edge type but no nodes, edges or attachments. Tests
  // rely on the default id "graph-one" when they open, delete or damage the graph, and on the
  // title when they check the recovery question.
  static json document(const std::string& id = "graph-one", const std::string& title = "First graph") {
    return {{"schemaVersion", 1},
            {"graph", {{"id", id}, {"title", title}}},
            {"nodeTypes", json::array({{{"id", "person"}, {"label", "Person"}, {"color", "#80c6df"}, {"shape", "circle"}}})},
            {"edgeTypes", json::array({{{"id", "knows"}, {"label", "knows"}, {"color", "#ed8679"}, {"directed", true}}})},
            {"nodes", json::array()},
            {"edges", json::array()},
            {"attachments", json::array()}};
  }

  // Saves a new graph and then once more, so that it has a previous revision.
  json saved_twice() {
    auto first = call("save_project", {{"graph", document()}, {"references", json::object()}});
    EXPECT_TRUE(first) << first.error();
    // The second save passes on the session and revision answered by the first, so that it counts
    // as a continuation of the same open graph.
    auto second = call("save_project", {{"graph", document()},
                                        {"session", json((*first)["session"])},
                                        {"revision", json((*first)["revision"])},
                                        {"references", json::object()}});
    EXPECT_TRUE(second) << second.error();
    // Goes through text to turn the ordered reply into a plain json, the type the arguments are
    // built from.
    return json::parse(second->dump());
  }

  std::filesystem::path root_;
  std::shared_ptr<app::NativeState> state_;
  std::shared_ptr<ScriptedDialogs> dialogs_;
  std::shared_ptr<app::BlockingPool> pool_;
  std::unique_ptr<app::CommandLayer> layer_;
};

TEST_F(CommandLayerTest, ArgumentRefusalsNameTheCommandAndTheKey) {
  struct Case {
    std::string command;
    json args;
    std::string message;
  };
  // A missing key is reported with the command and key alone, a wrong type also with the offending
  // value. For revision, -1 is an integer but does not fit u64, so it must be refused and not wrap
  // round to a huge number; 1.5 must not be cut to 1, nor "3" read as a number. In references the
  // values are checked too: {"a": 1} is refused because of its 1.
  const std::vector<Case> cases{
      {"delete_project", json::object(), "command delete_project missing required key id"},
      {"open_project", {{"id", 7}}, "invalid args `id` for command `open_project`: invalid type: integer `7`, expected a string"},
      {"export_editable", {{"session", "s"}, {"revision", -1}, {"job", "j"}},
       "invalid args `revision` for command `export_editable`: invalid type: integer `-1`, expected u64"},
      {"export_editable", {{"session", "s"}, {"revision", 1.5}, {"job", "j"}},
       "invalid args `revision` for command `export_editable`: invalid type: floating point `1.5`, expected u64"},
      {"export_editable", {{"session", "s"}, {"revision", "3"}, {"job", "j"}},
       "invalid args `revision` for command `export_editable`: invalid type: string \"3\", expected u64"},
      {"export_presentation", {{"session", "s"}, {"revision", 1}, {"name", "n"}}, "command export_presentation missing required key job"},
      {"save_project", {{"graph", document()}, {"references", {{"a", 1}}}},
       "invalid args `references` for command `save_project`: invalid type: integer `1`, expected a string"},
      {"save_project", {{"graph", document()}, {"session", 5}, {"references", json::object()}},
       "invalid args `session` for command `save_project`: invalid type: integer `5`, expected a string"},
      {"save_project", {{"references", json::object()}}, "command save_project missing required key graph"},
      {"read_transcript", {{"session", "s"}}, "command read_transcript missing required key token"},
      {"cancel_export", json::object(), "command cancel_export missing required key job"},
  };
  for (const auto& c : cases) {
    auto result = call(c.command, c.args);
    ASSERT_FALSE(result) << c.command << " " << c.args.dump();
    EXPECT_EQ(result.error(), c.message);
  }
  // Nothing was claimed or written: the export slot is free and the library is empty.
  EXPECT_TRUE(state_->exports->claim("next"));
  EXPECT_EQ(*call("list_projects"), json::array());
}

TEST_F(CommandLayerTest, UnknownNamesAreNotHandled) {
  // dispatch reports an unknown name by returning false, and the callback must stay unused, hence
  // FAIL() inside it. The second name differs from a real command only in its capital letter, so
  // names are matched by case.
  EXPECT_FALSE(layer_->dispatch("format_disk", json::object(), [](app::CommandResult) { FAIL(); }));
  EXPECT_FALSE(layer_->dispatch("List_projects", json::object(), [](app::CommandResult) { FAIL(); }));
}

TEST_F(CommandLayerTest, SaveListOpenAndDelete) {
  // A null session is taken like an absent one, which other tests use: both save a new graph.
  auto first = call("save_project", {{"graph", document()}, {"session", nullptr}, {"references", json::object()}});
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["revision"], 1);
  std::vector<std::string> keys;
  for (const auto& item : first->items()) keys.push_back(item.key());
  // The comparison includes the order of the keys, which call() preserves.
  EXPECT_EQ(keys, (std::vector<std::string>{"graph", "revision", "session", "assets"}));

  auto listed = call("list_projects");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);

  auto opened = call("open_project", {{"id", "graph-one"}});
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_NE((*opened)["session"], (*first)["session"]);  // opening replaces the session

  // Revision 1 is still the saved one, so it is the replaced session that makes this save stale.
  auto stale = call("save_project", {{"graph", document()}, {"session", json((*first)["session"])}, {"revision", 1}, {"references", json::object()}});
  EXPECT_FALSE(stale);

  // Success without a result is a null reply, which differs from an error; the next two calls show
  // that the graph is really gone.
  EXPECT_EQ(*call("delete_project", {{"id", "graph-one"}}), nullptr);
  EXPECT_EQ(*call("list_projects"), json::array());
  EXPECT_FALSE(call("open_project", {{"id", "graph-one"}}));
}

// The replaced revision's document is let go on the pool beside the answer: it is not kept.
TEST_F(CommandLayerTest, ASaveLetsTheReplacedRevisionGoOnceItHasAnswered) {
  auto first = call("save_project", {{"graph", document()}, {"references", json::object()}});
  ASSERT_TRUE(first) << first.error();
  // A weak pointer watches the document without keeping it alive; a shared one would itself stop
  // it from expiring.
  std::weak_ptr<const json> replaced;
  {
    // The lock lasts only to the end of this block, so it is given back before the second save
    // starts.
    auto locked = state_->store->lock();
    ASSERT_TRUE(locked);
    replaced = (*locked)->session()->record.graph;
  }
  auto second = call("save_project", {{"graph", document("graph-one", "Second title")},
                                      {"session", json((*first)["session"])},
                                      {"revision", json((*first)["revision"])},
                                      {"references", json::object()}});
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ((*second)["graph"]["graph"]["title"], "Second title");
  // The release may come after the reply, so the test polls: up to 1000 waits of 10 ms, about 10
  // seconds, ending as soon as the document is gone.
  for (int waited = 0; waited < 1000 && !replaced.expired(); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(replaced.expired());
}

TEST_F(CommandLayerTest, AnOpenedGraphIsAnsweredWithTheFormerTextThroughBothFrontDoors) {
  // The title mixes characters that JSON writers treat differently: two-byte and three-byte UTF-8,
  // one beyond the 16-bit range, quotes, a backslash and the control character 0x7f.
  auto graph = document("graph-one", "Caf\u00e9 \u2013 \U0001F680 \"quoted\" \\ \x7f");
  // Covers number forms where writers can differ: fractions, a large exponent, 0.1, which has no
  // exact binary form, and the largest unsigned 64-bit value, which a signed or floating-point
  // path would change.
  graph["numbers"] = {1.5, -0.25, 1e300, 0.1, std::numeric_limits<std::uint64_t>::max()};
  auto result = reply("save_project", {{"graph", graph}, {"references", json::object()}});
  ASSERT_TRUE(result) << result.error();
  // Dumps a copy, because the result is needed again for the escaped form below, where it is moved
  // from.
  const auto text = json_output::Value(*result).dump(false);

  // As the reply was made before: the document converted into an ordered tree, written compact.
  nlohmann::ordered_json former;
  former["graph"] = nlohmann::ordered_json(graph);
  former["revision"] = 1;
  // The session is made by the save and cannot be known beforehand, so it is taken from the reply;
  // the other values are built independently of it.
  former["session"] = json::parse(text).at("session");
  former["assets"] = nlohmann::ordered_json::array();
  const auto replace = nlohmann::ordered_json::error_handler_t::replace;
  EXPECT_EQ(text, former.dump(-1, ' ', false, replace));                   // the test host's body
  EXPECT_EQ(std::move(*result).dump(true), former.dump(-1, ' ', true, replace));  // the desktop channel's value
}

TEST_F(CommandLayerTest, AFailedJobPoisonsTheStoreLockForTheRestOfTheRun) {
  // An exception thrown inside a job comes back as an error value and does not escape into the
  // caller.
  auto failed = app::work(*state_, *pool_, [](store::Store&) -> store::Result<int> { throw std::runtime_error("broken"); });
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().ends_with("panicked with message \"broken\"")) << failed.error();
  // Two different commands are tried one after the other, to show that the first refusal does not
  // clear the poisoned state.
  for (const auto* command : {"list_projects", "restore_project"}) {
    auto result = call(command);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "poisoned lock: another task failed inside");
  }
}

class RecoveryTest : public CommandLayerTest {
 protected:
  // Overwrites the graph's current file with text that does not parse and leaves the rest of its
  // folder alone, so an earlier revision can still be found. The temporary stream closes at the
  // end of the statement, so the damage is on disk before the next command reads it.
  void break_current() {
    std::ofstream(store::Store::directory(root_, "graph-one") / "current.json", std::ios::trunc) << "{not json";
  }
};

TEST_F(RecoveryTest, DeclinedRecoveryAnswersNullAndWritesNothing) {
  saved_twice();
  break_current();
  const auto folder = store::Store::directory(root_, "graph-one");
  // Compares the number of folder entries before and after, which shows a file added or removed
  // but not one rewritten in place.
  const auto before = std::distance(std::filesystem::directory_iterator(folder), {});
  dialogs_->answer(std::string("Cancel"));
  auto answer = call("open_project", {{"id", "graph-one"}});
  ASSERT_TRUE(answer) << answer.error();
  // Declining is a successful reply of null, not an error, so the page can tell a user's choice
  // from a failure.
  EXPECT_EQ(*answer, nullptr);
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  const auto& box = dialogs_->boxes[0];
  EXPECT_EQ(box.title, "Recover saved graph");
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"Recover previous version", "Cancel"}));
  // The question has to name the graph by its title even though current.json no longer parses.
  EXPECT_EQ(box.message,
            "The latest saved version of \u2018First graph\u2019 cannot be opened. Recover the previous saved version?\n\n"
            "Changes after that version may be missing. The pre-recovery files will be retained. Cancel leaves this "
            "project unchanged; other saved graphs remain available.");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), before);
}

TEST_F(RecoveryTest, AcceptedRecoveryOpensThePreviousRevisionWithANotice) {
  // Two saves are needed: after a single one there would be no previous revision to go back to.
  saved_twice();
  break_current();
  dialogs_->answer(std::string("Recover previous version"));
  auto answer = call("open_project", {{"id", "graph-one"}});
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(answer->is_object());
  EXPECT_TRUE(answer->contains("recovery"));
  EXPECT_EQ((*answer)["graph"]["graph"]["title"], "First graph");
}

TEST_F(CommandLayerTest, CancelledPickAnswersAnEmptyList) {
  auto opened = call("save_project", {{"graph", document()}, {"references", json::object()}});
  ASSERT_TRUE(opened);
  // No answer is queued, so the dialog counts as cancelled. The reply is then an empty list, where
  // a cancelled import answers null.
  auto picked = call("pick_attachments", {{"session", json((*opened)["session"])}});
  ASSERT_TRUE(picked) << picked.error();
  EXPECT_EQ(*picked, json::array());
  EXPECT_EQ(dialogs_->titles, (std::vector<std::string>{"Attach files to this graph"}));
}

TEST_F(CommandLayerTest, PickedFilesAreIngestedIntoTheOpenSession) {
  auto opened = call("save_project", {{"graph", document()}, {"references", json::object()}});
  ASSERT_TRUE(opened);
  // The extension is in capitals, and the file must still be recognised as application/json.
  const auto file = root_ / "note.JSON";
  std::ofstream(file) << "{ \"b\": 1,  \"a\": [1, 2] }";
  dialogs_->answer(std::vector<std::string>{"file://" + file.string()});
  auto picked = call("pick_attachments", {{"session", json((*opened)["session"])}});
  ASSERT_TRUE(picked) << picked.error();
  ASSERT_EQ(picked->size(), 1u);
  EXPECT_EQ((*picked)[0]["mime"], "application/json");

  // The transcript comes back compact with its keys sorted.
  auto text = call("read_transcript", {{"session", json((*opened)["session"])}, {"token", json((*picked)[0]["token"])}});
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "{\"a\":[1,2],\"b\":1}");

  // An address that is not a local file makes the whole command fail; it is not skipped to leave
  // an empty list.
  dialogs_->answer(std::vector<std::string>{"https://example.invalid/x.png"});
  auto remote = call("pick_attachments", {{"session", json((*opened)["session"])}});
  ASSERT_FALSE(remote);
}

// Stored transcripts exchanged again and again, one with a link to a JSON file elsewhere, one with
// a FIFO, while the studio reads them: no read answers the linked file's text, none waits.
TEST_F(CommandLayerTest, ATranscriptExchangedForALinkOrAFifoIsNeitherReadNorWaitedOn) {
  auto opened = call("save_project", {{"graph", document()}, {"references", json::object()}});
  ASSERT_TRUE(opened);
  const json session = (*opened)["session"];
  std::vector<std::string> tokens;
  for (const char* name : {"linked.json", "piped.json"}) {
    std::ofstream(root_ / name) << "{\"own\":true}";
    dialogs_->answer(std::vector<std::string>{(root_ / name).string()});
    auto picked = call("pick_attachments", {{"session", session}});
    ASSERT_TRUE(picked) << picked.error();
    tokens.push_back((*picked)[0]["token"].get<std::string>());
  }
  // Finds where the library keeps a token's file. The store lock is a temporary that ends with the
  // statement, so the reads below do not wait for it; a failed lookup throws from value() and
  // fails the test.
  const auto stored = [&](const std::string& token) {
    return state_->store->lock().value()->asset(session.get<std::string>(), token).value().path;
  };
  std::ofstream(root_ / "elsewhere.json") << "{\"elsewhere\":true}";
  std::filesystem::create_symlink(root_ / "elsewhere.json", root_ / "spare-link");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, so a read that
  // did not guard against it would hang here.
  ASSERT_EQ(::mkfifo((root_ / "spare-fifo").c_str(), 0600), 0);
  // The exchange can leave the FIFO under either name, so both are listed.
  const std::vector<std::filesystem::path> fifos{root_ / "spare-fifo", stored(tokens[1])};
  test_support::Racer racer({{stored(tokens[0]), root_ / "spare-link"}, {stored(tokens[1]), root_ / "spare-fifo"}});

  const auto read_once = [&] {
    for (const auto& token : tokens) {
      auto text = call("read_transcript", {{"session", session}, {"token", token}});
      if (text) {
        // Only the transcript's own text is accepted; the linked file's {"elsewhere":true} would
        // fail here.
        EXPECT_EQ(*text, "{\"own\":true}");
      } else {
        // A read that meets the link or the FIFO has to end in one of these two refusals; another
        // error text would point to a case not considered.
        EXPECT_TRUE(text.error() == "Symbolic links are not accepted in projects." ||
                    text.error() == "File escapes its project or is not a regular file.")
            << text.error();
      }
    }
  };
  const auto stuck = test_support::run_watched({read_once}, 300, std::chrono::seconds(30), fifos);
  // Without at least one completed exchange the reads would have met only the ordinary files and
  // proved nothing.
  EXPECT_GT(racer.stop(), 0u);
  EXPECT_EQ(racer.error(), 0);
  EXPECT_EQ(stuck, "") << "a transcript read waited";
}

TEST_F(CommandLayerTest, ExportSlotAdmitsOneExportAndCancelReachesIt) {
  // Claims the slot directly, so that it stays occupied for as long as the test needs without a
  // real export running.
  auto flag = state_->exports->claim("job-1");
  ASSERT_TRUE(flag);
  auto refused = call("export_editable", {{"session", "s"}, {"revision", 1}, {"job", "job-2"}});
  ASSERT_FALSE(refused);
  // No session "s" exists, yet the refusal is about the slot, so the slot is checked before the
  // session.
  EXPECT_EQ(refused.error(), "Another export is already running.");

  // Cancelling a job that does not hold the slot also answers null, but must leave the running
  // job's flag alone.
  EXPECT_EQ(*call("cancel_export", {{"job", "job-2"}}), nullptr);
  EXPECT_FALSE(flag.value()->load());
  EXPECT_EQ(*call("cancel_export", {{"job", "job-1"}}), nullptr);
  // A repeated cancel is harmless: it answers null again and the flag stays set.
  EXPECT_EQ(*call("cancel_export", {{"job", "job-1"}}), nullptr);
  EXPECT_TRUE(flag.value()->load());

  ASSERT_TRUE(state_->exports->release());
  EXPECT_EQ(*call("cancel_export", {{"job", "job-1"}}), nullptr);  // after the end: nothing happens
  // The slot is free again once an export command has ended, whatever its result.
  EXPECT_FALSE(call("export_presentation", {{"session", "s"}, {"revision", 1}, {"name", "n"}, {"job", "job-3"}}));
  // The job-3 export fails, as no graph was saved or opened, so this claim shows that a failed
  // export gives its slot back too.
  EXPECT_TRUE(state_->exports->claim("job-4"));
}

TEST_F(CommandLayerTest, CancelledImportAnswersNull) {
  auto answer = call("import_project");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, nullptr);
  EXPECT_EQ(dialogs_->titles, (std::vector<std::string>{"Import graph \u2014 select a graph folder or its parent"}));
}

TEST_F(CommandLayerTest, AttachmentRequestsForUnknownTokensAnswerNotFound) {
  // Asks the attachment function directly, without the command layer. An unknown session and token
  // give a plain 404 with no body.
  const auto response = app::attachment_response(*state_, "/no-session/no-token", media::Request{"GET", {}});
  EXPECT_EQ(response.status, 404);
  EXPECT_TRUE(response.body.empty());
}

}  // namespace
