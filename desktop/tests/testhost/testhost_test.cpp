// The test host's front door behaves as the desktop listener does: it answers only its own Host
// (and, its dialogs touching any file, only its own origin and POSTs of JSON), sends exactly the
// attachment answer (for stored attachments and for page files alike), takes attachment paths as
// written, lets go of each connection that a client has closed, event streams included, answers
// again after a flood of idle connections, and stays small under clients that do not read. Each
// test runs the real graph-testhost on a temporary library root, HOME and assets folder, started
// with the soft descriptor limit of a common desktop session (1,024), and talks to it by hand.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "attachment_requests.hpp"
#include "http_probe.hpp"
#include "media/graph_asset.hpp"
#include "store/mime.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace test_support;

class TestHost : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vg-testhost-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    for (const char* part : {"root", "home", "assets"}) fs::create_directories(folder_ / part);
    page_file_ = folder_ / "assets" / "clip.txt";
    std::ofstream(page_file_, std::ios::binary) << "0123456789abcdefghijklmnopqrstuvwxyz";

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string root = (folder_ / "root").string(), assets = (folder_ / "assets").string();
    const char* argv[] = {VG_TESTHOST, "--root", root.c_str(), "--assets", assets.c_str(), "--port", "0", nullptr};
    const std::string home = "HOME=" + (folder_ / "home").string();
    std::vector<char*> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!std::string_view(*entry).starts_with("HOME=")) env.push_back(*entry);
    }
    env.push_back(const_cast<char*>(home.c_str()));
    env.push_back(nullptr);
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    rlimit desktop = own;
    desktop.rlim_cur = std::min<rlim_t>(own.rlim_cur, 1024);
    ::setrlimit(RLIMIT_NOFILE, &desktop);
    const int spawned = ::posix_spawn(&host_, VG_TESTHOST, &actions, nullptr, const_cast<char**>(argv), env.data());
    ::setrlimit(RLIMIT_NOFILE, &own);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ASSERT_EQ(spawned, 0);
    // The first line: "listening on http://127.0.0.1:PORT".
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const auto colon = line.rfind(':');
    ASSERT_TRUE(line.starts_with("listening on http://127.0.0.1:") && colon != std::string::npos) << line;
    port_ = std::atoi(line.c_str() + colon + 1);
    // One answer sent from its file first: what that sets up once for the rest of the run (GLib's
    // worker threads and their descriptors) is there before any test counts descriptors.
    ASSERT_EQ(fetch(port_, request_text("GET", "/clip.txt", port_)).status, 200);
  }

  void TearDown() override {
    if (host_ > 0) {
      ::kill(host_, SIGTERM);
      ::waitpid(host_, nullptr, 0);
    }
    fs::remove_all(folder_);
  }

  // The example graph opened through the real command layer; its first attachment is used below.
  struct Attachment {
    std::string session, token, mime;
    fs::path stored;  // the file in the library that the tokens name
  };
  Attachment first_attachment() const {
    const std::string request =
        request_text("POST", "/invoke/restore_project", port_, {"Content-Type: application/json", "Content-Length: 2"}) + "{}";
    const HttpReply reply = fetch(port_, request);
    if (reply.status != 200) throw std::runtime_error("restore_project answered " + std::to_string(reply.status));
    const auto opened = nlohmann::json::parse(reply.body);
    const auto& asset = opened.at("assets").at(0);
    const std::string id = opened.at("graph").at("attachments").at(0).at("id");
    const fs::path project = *fs::directory_iterator(folder_ / "root" / "projects");
    std::ifstream record(project / "current.json");
    const std::string stored = nlohmann::json::parse(record).at("files").at(id);
    return {asset.at("session"), asset.at("token"), asset.at("mime"), project / stored};
  }

  fs::path folder_, page_file_;
  pid_t host_ = 0;
  int port_ = 0;
};

TEST_F(TestHost, SendsExactlyTheAttachmentAnswerWhateverTheRangeHeaders) {
  const Attachment stored = first_attachment();
  const std::string asset_path = "/graph-asset/" + stored.session + "/" + stored.token;
  for (const RangeCase& c : range_cases()) {
    SCOPED_TRACE(c.name);
    const media::Request request = media_request(c, port_);
    EXPECT_EQ(difference(fetch(port_, request_text(c.method, asset_path, port_, c.headers)),
                         media::response(request, stored.stored, stored.mime)),
              "")
        << "attachment";
    EXPECT_EQ(difference(fetch(port_, request_text(c.method, "/clip.txt", port_, c.headers)),
                         media::response(request, page_file_, store::mime_for_path(page_file_))),
              "")
        << "page file";
  }
}

// The host's dialogs read, write and remove any file, so only its own pages and the tests may use
// it: another name for this machine, a page of another origin, or a POST that a form or a no-cors
// fetch could send is refused before anything runs.
TEST_F(TestHost, AnswersOnlyItsOwnHostAndOriginAndJsonPosts) {
  const std::string port = std::to_string(port_);
  const std::string own_host = "127.0.0.1:" + port, own_origin = "http://" + own_host;
  struct Case {
    std::string what, method, path, host;
    std::vector<std::string> headers;
    int status;
  };
  const std::string json = "Content-Type: application/json";
  const std::vector<Case> cases{
      {"another name", "POST", "/invoke/list_projects", "evil.example:" + port, {json, "Origin: http://evil.example:" + port}, 403},
      {"localhost", "POST", "/invoke/list_projects", "localhost:" + port, {json}, 403},
      {"no port", "GET", "/clip.txt", "127.0.0.1", {}, 403},
      {"another port", "GET", "/clip.txt", "127.0.0.1:1", {}, 403},
      {"another origin", "POST", "/invoke/list_projects", own_host, {json, "Origin: http://evil.example:" + port}, 403},
      {"another origin's read", "GET", "/clip.txt", own_host, {"Origin: http://evil.example"}, 403},
      {"the origin of another port", "POST", "/test/dialog", own_host, {json, "Origin: http://127.0.0.1:1"}, 403},
      {"an opaque origin", "POST", "/invoke/list_projects", own_host, {json, "Origin: null"}, 403},
      {"no content type", "POST", "/invoke/list_projects", own_host, {}, 415},
      {"plain text", "POST", "/invoke/delete_project", own_host, {"Content-Type: text/plain;charset=UTF-8"}, 415},
      {"a form", "POST", "/test/dialog", own_host, {"Content-Type: application/x-www-form-urlencoded"}, 415},
      {"multipart", "POST", "/test/emit", own_host, {"Content-Type: multipart/form-data; boundary=x"}, 415},
      {"a blind post", "POST", "/test/destroy-window", own_host, {"Content-Type: text/plain", "Origin: http://evil.example"}, 403},
      {"a blind post from this machine", "POST", "/test/destroy-window", own_host, {"Content-Type: text/plain"}, 415},
      {"a longer type", "POST", "/invoke/list_projects", own_host, {"Content-Type: application/jsonx"}, 415},
      {"two types", "POST", "/invoke/list_projects", own_host, {json, "Content-Type: text/plain"}, 415},
      {"own host, no origin", "POST", "/invoke/list_projects", own_host, {json}, 200},
      {"own origin", "POST", "/invoke/list_projects", own_host, {json, "Origin: " + own_origin}, 200},
      {"JSON with parameters", "POST", "/invoke/list_projects", own_host,
       {"Content-Type: Application/JSON ; charset=utf-8", "Origin: " + own_origin}, 200},
      {"a page file", "GET", "/clip.txt", own_host, {}, 200},
      {"a page file for its own page", "GET", "/clip.txt", own_host, {"Origin: " + own_origin}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string request = c.method + " " + c.path + " HTTP/1.1\r\nHost: " + c.host + "\r\n";
    for (const std::string& header : c.headers) request += header + "\r\n";
    request += c.method == "POST" ? "Content-Length: 2\r\n\r\n{}" : "\r\n";
    const HttpReply reply = fetch(port_, request);
    EXPECT_EQ(reply.status, c.status);
    if (c.status != 200) {
      EXPECT_EQ(reply.header("Content-Type"), "text/plain; charset=utf-8");
    }
  }
  // What was refused did not run.
  EXPECT_EQ(nlohmann::json::parse(fetch(port_, request_text("GET", "/test/window", port_)).body).at("destroyed"), 0);
}

TEST_F(TestHost, TakesAttachmentPathsAsWritten) {
  const Attachment stored = first_attachment();
  const auto lookup = [&](std::string_view session, std::string_view token) -> std::expected<media::AssetInfo, std::string> {
    if (session != stored.session || token != stored.token) return std::unexpected(std::string("Unknown attachment."));
    return media::AssetInfo{stored.stored, stored.mime};
  };
  for (const std::string& path : path_cases(stored.session, stored.token)) {
    SCOPED_TRACE(path);
    const HttpReply reply = fetch(port_, request_text("GET", "/graph-asset" + path, port_));
    EXPECT_EQ(reply.status, media::graph_asset_job(path, {"GET", {}}, lookup).status);
  }
}

TEST_F(TestHost, ReleasesEveryConnectionItsClientCloses) {
  const std::size_t before = open_descriptors(host_);
  open_and_close(port_, request_text("GET", "/events", port_), 30);
  open_and_close(port_, request_text("GET", "/clip.txt", port_), 150);
  open_and_close(port_, request_text("GET", "/test/window", port_), 50);
  open_and_close(port_, request_text("GET", "/graph-asset/unknown/token", port_), 50);
  // One more whole exchange: the host has dealt with every earlier connection by its end.
  EXPECT_EQ(fetch(port_, request_text("GET", "/clip.txt", port_)).status, 200);
  EXPECT_LE(open_descriptors(host_), before + 2);
}

// Idle connections beyond the host's descriptors: once they have closed, the host answers again and
// holds no more descriptors than before.
TEST_F(TestHost, AnswersAgainAfterAFloodOfIdleConnections) {
  ASSERT_GE(raise_own_descriptor_limit(), 1200u) << "this test needs 1,100 connections of its own";
  const std::string request = request_text("GET", "/clip.txt", port_);
  ASSERT_EQ(fetch(port_, request).status, 200);
  const std::size_t before = open_descriptors(host_);
  // As many as get in: the host takes them until it can or will take no more, and its queue holds
  // a few more.
  Flood flood = open_idle_connections(port_, 1100);
  const std::size_t during = open_descriptors(host_);
  const std::size_t opened = flood.sockets.size();
  close_all(flood.sockets);
  const HttpReply reply = fetch(port_, request);
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.complete);
  std::size_t after = 0;
  EXPECT_TRUE(wait_for([&] { return (after = open_descriptors(host_)) <= before + 2; }, std::chrono::seconds(30)))
      << after << " descriptors, " << before << " before";
  std::printf("host descriptors: %zu before the flood, %zu during it (%zu connections open), %zu after it\n", before,
              during, opened, after);
}

// A hundred clients ask for a 16 MiB attachment, or a 16 MiB page, and read nothing: the host's
// memory stays far below what a hundred copies would take, and it answers afterwards.
TEST_F(TestHost, StaysSmallUnderClientsThatDoNotRead) {
  constexpr std::size_t clients = 100;
  constexpr std::size_t limit_kib = 512 * 1024;
  std::string content(16 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4096);
  const Attachment stored = first_attachment();
  ASSERT_FALSE(stored.mime.starts_with("audio/") || stored.mime.starts_with("video/")) << stored.mime;
  fs::permissions(stored.stored, fs::perms::owner_write, fs::perm_options::add);
  std::ofstream(stored.stored, std::ios::binary | std::ios::trunc) << content;
  const std::string page = "<!doctype html><html><head><title>big</title></head><body>" +
                           std::string(content.size(), 'p') + "</body></html>";
  std::ofstream(folder_ / "assets" / "big.html", std::ios::binary) << page;

  struct {
    std::string label, path;
    std::function<bool(const std::string&)> whole;
  } const cases[] = {
      {"attachment", "/graph-asset/" + stored.session + "/" + stored.token,
       [&](const std::string& body) { return body == content; }},
      {"page", "/big.html",
       [&](const std::string& body) { return body.size() > page.size() && body.ends_with(page.substr(60)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string request = request_text("GET", c.path, port_);
    const HttpReply whole = fetch(port_, request);
    ASSERT_EQ(whole.status, 200);
    ASSERT_TRUE(c.whole(whole.body)) << "a body of " << whole.body.size() << " bytes";
    reset_memory_peak(host_);
    const std::size_t before = memory_kib(host_, "VmRSS");

    std::vector<int> sockets;
    for (std::size_t i = 0; i < clients; ++i) sockets.push_back(send_without_reading(port_, request));
    // Every client has the start of its answer (or the host has already grown past the bound).
    const bool answered = wait_for([&] {
      if (memory_kib(host_, "VmHWM") > before + limit_kib) return true;
      return std::ranges::all_of(sockets, [](int socket) { return bytes_waiting(socket) > 0; });
    }, std::chrono::seconds(120));
    const std::size_t peak = memory_kib(host_, "VmHWM");
    close_all(sockets);
    std::printf("host memory, %s: %zu KiB resident before, %zu KiB at the most under %zu clients that do not read\n",
                c.label.c_str(), before, peak, clients);
    EXPECT_TRUE(answered);
    EXPECT_LT(peak, before + limit_kib) << "grew by " << (peak - before) / 1024 << " MiB";

    const HttpReply again = fetch(port_, request);
    EXPECT_EQ(again.status, 200);
    EXPECT_TRUE(c.whole(again.body));
  }
}

}  // namespace
