// The desktop program's loopback listener sends exactly the attachment answer for each request
// (libsoup's own Range handling and path decoding kept out), and lets go of each connection that a
// client has closed. The listener runs in this process on a GLib main loop of its own thread,
// answering through the real attachment job over a file of this test, and, under /builtin/ as the
// program does, through the real answer for the built-in example's embedded files.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "attachment_requests.hpp"
#include "example/example.hpp"
#include "example_files/example_files.hpp"
#include "http_probe.hpp"
#include "loopback.hpp"
#include "media/graph_asset.hpp"

namespace {

namespace fs = std::filesystem;
using namespace test_support;

constexpr const char* kSession = "7d3c1c52-2f0c-4a53-9d55-3b7c3ad0e8a1";
constexpr const char* kToken = "0b8f5a5e-6a53-4f43-8c1c-5c3e0fd2e4b7";

class Loopback : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vg-loopback-test-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    file_ = folder_ / "clip.txt";
    std::ofstream(file_, std::ios::binary) << "0123456789abcdefghij";

    auto started = shell::LoopbackListener::start([this](shell::HttpRequest request, shell::Responder respond) {
      const media::Request asked{request.method, request.headers};
      const media::Response answer = example_files::is_example_file_path(request.path)
                                         ? example_files::response(request.path, asked)
                                         : attachment_answer(request.path, asked);
      respond({answer.status, answer.headers, answer.body});
    });
    ASSERT_TRUE(started) << started.error();
    listener_ = std::move(*started);
    port_ = std::stoi(listener_->host().substr(listener_->host().find(':') + 1));
    loop_ = g_main_loop_new(nullptr, FALSE);
    thread_ = std::thread([this] { g_main_loop_run(loop_); });
  }

  void TearDown() override {
    if (loop_ != nullptr) {
      g_main_loop_quit(loop_);
      thread_.join();
      g_main_loop_unref(loop_);
    }
    listener_.reset();
    fs::remove_all(folder_);
  }

  // What the attachment rules answer, with this test's file as the one stored attachment.
  media::Response attachment_answer(const std::string& path, const media::Request& request) const {
    return media::graph_asset_job(path, request, [this](std::string_view session, std::string_view token)
                                                     -> std::expected<media::AssetInfo, std::string> {
      if (session != kSession || token != kToken) return std::unexpected(std::string("Unknown attachment."));
      return media::AssetInfo{file_, "text/plain"};
    });
  }

  fs::path folder_, file_;
  std::unique_ptr<shell::LoopbackListener> listener_;
  int port_ = 0;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

TEST_F(Loopback, SendsExactlyTheAttachmentAnswerWhateverTheRangeHeaders) {
  const std::string path = std::string("/") + kSession + "/" + kToken;
  for (const RangeCase& c : range_cases()) {
    SCOPED_TRACE(c.name);
    const HttpReply reply = fetch(port_, request_text(c.method, path, port_, c.headers));
    EXPECT_EQ(difference(reply, attachment_answer(path, media_request(c, port_))), "");
  }
}

TEST_F(Loopback, TakesThePathAsWritten) {
  for (const std::string& path : path_cases(kSession, kToken)) {
    SCOPED_TRACE(path);
    const HttpReply reply = fetch(port_, request_text("GET", path, port_));
    EXPECT_EQ(difference(reply, attachment_answer(path, {"GET", {}})), "");
  }
}

// The example's audio and video, whole and by range, get exactly the answer that the attachment
// rules give for a file holding the same bytes under the type the example document gives them.
TEST_F(Loopback, AnswersTheExampleAudioAndVideoAsTheirFilesWould) {
  struct {
    std::string path;
    std::string mime;
  } const files[] = {
      {"assets/audio/nell-ardine-1958.mp3", "audio/mpeg"},
      {"assets/video/light-on-the-point-1962.mp4", "video/mp4"},
  };
  std::vector<RangeCase> cases = range_cases();
  cases.push_back({"OpenEndFromZero", "GET", {"Range: bytes=0-"}});
  cases.push_back({"FromTheMiddleOn", "GET", {"Range: bytes=300000-"}});
  cases.push_back({"MiddlePart", "GET", {"Range: bytes=1000-70999"}});
  cases.push_back({"HeadWhole", "HEAD", {}});
  for (const auto& file : files) {
    const auto embedded = example::demo_asset(file.path);
    ASSERT_TRUE(embedded) << file.path;
    const fs::path copy = folder_ / fs::path(file.path).filename();
    const auto bytes = embedded->bytes();
    std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const std::string path = "/builtin/" + file.path;
    for (const RangeCase& c : cases) {
      SCOPED_TRACE(file.path + " " + c.name);
      const HttpReply reply = fetch(port_, request_text(c.method, path, port_, c.headers));
      const media::Response expected = media::response(media_request(c, port_), copy, file.mime);
      EXPECT_EQ(difference(reply, expected), "");
      if (c.name == "NoRange") {
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body.size(), bytes.size());
        EXPECT_EQ(reply.header("Content-Type"), file.mime);
      }
    }
  }
}

// Only the example's attachment paths, exactly as written after /builtin/, name a file. Nothing is
// percent-decoded for the answer; GLib's URI parser alone, before any handler, resolves dot
// segments and escaped unreserved characters ("%61" is "a"), which name the same URL by the URI
// rules, so those reach the same file or leave /builtin/ altogether.
TEST_F(Loopback, AnswersNoOtherBuiltinPath) {
  const std::string mp3 = "assets/audio/nell-ardine-1958.mp3";
  const auto embedded = example::demo_asset(mp3);
  ASSERT_TRUE(embedded);
  const std::string file(reinterpret_cast<const char*>(embedded->bytes().data()), embedded->bytes().size());
  struct {
    std::string path;
    bool names_the_file;
  } const cases[] = {
      {"/builtin/" + mp3, true},
      {"/builtin/", false},
      {"/builtin", false},
      {"/builtin/assets/death-of-talvo.jpg", false},  // in the bundle, but no attachment
      {"/builtin/graph.json", false},
      {"/builtin/assets/audio", false},
      {"/builtin/assets/audio/", false},
      {"//builtin/" + mp3, false},
      {"/builtin//" + mp3, false},
      {"/builtin/" + mp3 + "/", false},
      {"/builtin/" + mp3 + "%00", false},
      {"/builtin/" + mp3 + "%20", false},
      {"/builtin/assets%2Faudio%2Fnell-ardine-1958.mp3", false},
      {"/builtin%2F" + mp3, false},
      {"/builtin/assets/audio/nell-ardine-1958.MP3", false},
      {"/BUILTIN/" + mp3, false},
      {"/builtin/..%2F..%2Fetc%2Fpasswd", false},
      {"/builtin/assets/audio/..%2F..%2Fgraph.json", false},
      {"/builtin/../graph.json", false},
      {"/builtin/assets/../../etc/passwd", false},
      {"/builtin/%61" + mp3.substr(1), true},
      {"/builtin/assets/audio/nell-ardine-1958%2Emp3", true},
      {"/builtin/assets/images/../audio/nell-ardine-1958.mp3", true},
      {"/builtin/assets/images/%2E%2E/audio/nell-ardine-1958.mp3", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const HttpReply reply = fetch(port_, request_text("GET", c.path, port_));
    EXPECT_EQ(reply.status, c.names_the_file ? 200 : 404);
    EXPECT_TRUE(reply.body == (c.names_the_file ? file : "")) << "a body of " << reply.body.size() << " bytes";
  }
}

TEST_F(Loopback, RefusesTheExampleFilesToAForeignHost) {
  const std::string path = "/builtin/assets/video/light-on-the-point-1962.mp4";
  const std::string port = std::to_string(port_);
  for (const std::string& host : {"localhost:" + port, std::string("127.0.0.1"), std::string("127.0.0.1:1"),
                                  std::string("evil.example"), "evil.example:" + port}) {
    SCOPED_TRACE(host);
    const HttpReply reply =
        fetch(port_, "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(reply.status, 403);
    EXPECT_TRUE(reply.body.empty()) << "a body of " << reply.body.size() << " bytes";
  }
  EXPECT_EQ(fetch(port_, request_text("GET", path, port_)).status, 200);
}

TEST_F(Loopback, ReleasesEveryConnectionItsClientCloses) {
  const std::string path = std::string("/") + kSession + "/" + kToken;
  const std::size_t before = open_descriptors(::getpid());
  open_and_close(port_, request_text("GET", path, port_), 200);
  open_and_close(port_, request_text("GET", "/unknown/token", port_), 50);
  open_and_close(port_, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", 50);  // refused: a foreign Host
  // One more whole exchange: the listener has dealt with every earlier connection by its end.
  EXPECT_EQ(fetch(port_, request_text("GET", path, port_)).status, 200);
  EXPECT_LE(open_descriptors(::getpid()), before + 2);
}

}  // namespace
