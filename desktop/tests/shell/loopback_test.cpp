// The desktop program's loopback listener sends exactly the attachment answer for each request
// (libsoup's own Range handling and path decoding kept out), lets go of each connection that a
// client has closed, answers again after the process has run out of descriptors, and closes
// connections that stay idle. The listener runs in this process on a GLib main loop of its own
// thread, answering as the program does: through the real attachment job over a file of this test,
// its body sent from the file, and, under /builtin/, through the real answer for the built-in
// example's embedded files.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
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

    auto started = shell::LoopbackListener::start(
        [this](shell::HttpRequest request, shell::Responder respond) {
          const media::Request asked{request.method, request.headers};
          const media::Response answer = example_files::is_example_file_path(request.path)
                                             ? example_files::response(request.path, asked)
                                             : media::graph_asset_file_job(request.path, asked, lookup());
          respond({answer.status, answer.headers, answer.body, answer.file});
        },
        limits_);
    ASSERT_TRUE(started) << started.error();
    listener_ = std::move(*started);
    port_ = std::stoi(listener_->host().substr(listener_->host().find(':') + 1));
    loop_ = g_main_loop_new(nullptr, FALSE);
    thread_ = std::thread([this] { g_main_loop_run(loop_); });
    // One answer sent from its file first: what that sets up once for the rest of the run (GLib's
    // worker threads and their descriptors) is there before any test counts descriptors.
    ASSERT_EQ(fetch(port_, request_text("GET", std::string("/") + kSession + "/" + kToken, port_)).status, 200);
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

  // This test's file as the one stored attachment.
  media::AssetLookup lookup() const {
    return [this](std::string_view session, std::string_view token) -> std::expected<media::AssetInfo, std::string> {
      if (session != kSession || token != kToken) return std::unexpected(std::string("Unknown attachment."));
      return media::AssetInfo{file_, mime_};
    };
  }

  // What the attachment rules answer, complete in memory.
  media::Response attachment_answer(const std::string& path, const media::Request& request) const {
    return media::graph_asset_job(path, request, lookup());
  }

  void write_file(const std::string& content, std::string mime) {
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << content;
    mime_ = std::move(mime);
  }

  shell::ConnectionLimits limits_;
  fs::path folder_, file_;
  std::string mime_ = "text/plain";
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

// Bodies bigger than the pieces the listener reads and sends one at a time: whole, in ranges that
// start and end inside pieces, and HEAD, each exactly as the answer rules give it in memory.
TEST_F(Loopback, SendsLargeFilesExactlyAsTheAnswerRules) {
  std::string content(5 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + i / 65536);
  const std::string path = std::string("/") + kSession + "/" + kToken;
  for (const std::string mime : {"application/octet-stream", "video/mp4"}) {
    write_file(content, mime);
    std::vector<RangeCase> cases = range_cases();
    cases.push_back({"AcrossPieces", "GET", {"Range: bytes=65535-1114111"}});
    cases.push_back({"LastPiece", "GET", {"Range: bytes=5242000-"}});
    cases.push_back({"HeadWhole", "HEAD", {}});
    for (const RangeCase& c : cases) {
      SCOPED_TRACE(mime + " " + c.name);
      const HttpReply reply = fetch(port_, request_text(c.method, path, port_, c.headers));
      EXPECT_EQ(difference(reply, attachment_answer(path, media_request(c, port_))), "");
    }
  }
}

// Connections beyond what the process may open: once they have closed, the listener answers again
// and holds no more descriptors than before. Its own bound lies above the descriptor limit here, so
// that it is accepting itself that runs out.
class LoopbackFlood : public Loopback {
 protected:
  void SetUp() override {
    limits_.max_connections = 100000;
    Loopback::SetUp();
  }
};

// Counts this process's descriptors through a folder opened beforehand, so that counting needs no
// descriptor of its own while none is left.
class OwnDescriptors {
 public:
  OwnDescriptors() : folder_(::opendir("/proc/self/fd")) {}
  ~OwnDescriptors() { ::closedir(folder_); }
  OwnDescriptors(const OwnDescriptors&) = delete;
  OwnDescriptors& operator=(const OwnDescriptors&) = delete;

  std::size_t count() {
    ::rewinddir(folder_);
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(folder_)) count += entry->d_name[0] != '.' ? 1 : 0;
    return count - 1;  // not the folder's own
  }

 private:
  DIR* folder_;
};

TEST_F(LoopbackFlood, AnswersAgainAfterTheDescriptorsRanOut) {
  const std::string path = std::string("/") + kSession + "/" + kToken;
  ASSERT_EQ(fetch(port_, request_text("GET", path, port_)).status, 200);
  OwnDescriptors descriptors;
  const std::size_t before = descriptors.count();
  rlimit own{};
  ::getrlimit(RLIMIT_NOFILE, &own);
  rlimit desktop = own;
  desktop.rlim_cur = std::min<rlim_t>(own.rlim_cur, 1024);
  ::setrlimit(RLIMIT_NOFILE, &desktop);
  // The listener and the clients share the descriptors; both take them until none is left.
  Flood flood = open_idle_connections(port_, 1100);
  const std::size_t during = descriptors.count();
  const std::size_t opened = flood.sockets.size();
  close_all(flood.sockets);
  ::setrlimit(RLIMIT_NOFILE, &own);
  EXPECT_TRUE(flood.ran_out_of_descriptors) << opened << " connections opened";
  const HttpReply reply = fetch(port_, request_text("GET", path, port_));
  EXPECT_EQ(reply.status, 200);
  std::size_t after = 0;
  EXPECT_TRUE(wait_for([&] { return (after = descriptors.count()) <= before + 2; }, std::chrono::seconds(30)))
      << after << " descriptors, " << before << " before";
  std::printf("descriptors: %zu before the flood, %zu during it (%zu connections open), %zu after it\n", before,
              during, opened, after);
}

// A listener with a small bound and a short idle time: it holds no more connections than its
// bound, closes a connection that sends nothing, half a request, or never reads its answer, and
// then lets go of their descriptors while it goes on answering.
class LoopbackBounds : public Loopback {
 protected:
  void SetUp() override {
    limits_.max_connections = 8;
    limits_.idle_timeout = std::chrono::milliseconds(500);
    Loopback::SetUp();
  }

  // True once the listener has closed its end: the client reads the end of the stream.
  static bool closed_by_listener(int socket) {
    char byte;
    const ssize_t got = ::recv(socket, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
};

TEST_F(LoopbackBounds, HoldsNoMoreConnectionsThanItsBound) {
  const std::string path = std::string("/") + kSession + "/" + kToken;
  const std::size_t before = open_descriptors(::getpid());
  std::vector<int> idle = open_idle_connections(port_, 40).sockets;
  ASSERT_EQ(idle.size(), 40u);
  // Connections wait in the system's queue; the listener takes them as others close.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(open_descriptors(::getpid()), before + 40 + 8);
  close_all(idle);
  EXPECT_EQ(fetch(port_, request_text("GET", path, port_)).status, 200);
  EXPECT_TRUE(wait_for([&] { return open_descriptors(::getpid()) <= before + 2; }, std::chrono::seconds(30)));
}

TEST_F(LoopbackBounds, ClosesConnectionsThatStayIdle) {
  write_file(std::string(16 * 1024 * 1024, 'x'), "application/octet-stream");
  const std::string path = std::string("/") + kSession + "/" + kToken;
  const std::size_t before = open_descriptors(::getpid());
  std::vector<int> clients = open_idle_connections(port_, 1).sockets;  // sends nothing
  std::string half = request_text("GET", path, port_);
  clients.push_back(send_without_reading(port_, half.substr(0, half.size() / 2)));  // half a request
  clients.push_back(send_without_reading(port_, request_text("GET", path, port_)));  // reads nothing
  ASSERT_EQ(clients.size(), 3u);
  // The first two see the end; the third cannot until it reads what was sent before it.
  EXPECT_TRUE(wait_for([&] { return closed_by_listener(clients[0]) && closed_by_listener(clients[1]); },
                       std::chrono::seconds(30)));
  // Only the clients' own sockets remain.
  EXPECT_TRUE(wait_for([&] { return open_descriptors(::getpid()) <= before + 3; }, std::chrono::seconds(30)));
  close_all(clients);
  const HttpReply reply = fetch(port_, request_text("GET", path, port_, {"Range: bytes=0-9"}));
  EXPECT_EQ(reply.status, 206);
  EXPECT_EQ(reply.body, "xxxxxxxxxx");
}

}  // namespace
