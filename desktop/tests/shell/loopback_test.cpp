// The desktop program's loopback listener sends exactly the attachment answer for each request
// (libsoup's own Range handling and path decoding kept out), and lets go of each connection that a
// client has closed. The listener runs in this process on a GLib main loop of its own thread,
// answering through the real attachment job over a file of this test.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

#include "attachment_requests.hpp"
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
      const media::Response answer = attachment_answer(request.path, {request.method, request.headers});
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
