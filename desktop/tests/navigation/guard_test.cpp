// The navigation guard's decision table: the studio page, the example's PDFs, the attachment
// origins, and everything else refused.
#include "navigation/guard.hpp"

#include <map>

#include <gtest/gtest.h>

namespace navigation {
namespace {

constexpr std::uint16_t port = 43117;

// A stand-in for the built-in example's files: two real PDFs, an image, and two files labelled
// PDF whose bytes are not a PDF's.
const std::map<std::string, std::string, std::less<>> example_files = {
    {"assets/documents/guide.pdf", "%PDF-1.7\n%rest of the document"},
    {"assets/documents/brief.pdf", "%PDF-"},
    {"assets/images/harbour.jpg", "\xff\xd8\xff\xe0 jpeg"},
    {"assets/audio/interview.mp3", "ID3 mp3"},
    {"assets/video/tour.mp4", "ftypmp42"},
    {"assets/documents/short.pdf", "%PDF"},
    {"assets/documents/fake.pdf", "<html>not a pdf</html>"},
};

std::optional<std::string> example_head(std::string_view path) {
  const auto found = example_files.find(path);
  if (found == example_files.end()) return std::nullopt;
  return found->second.substr(0, 5);
}

Policy shipped() { return Policy{*parse_url("app://localhost/"), port, std::nullopt, example_head}; }

struct Case {
  const char* url;
  bool allowed;
};

void expect_decisions(const Policy& policy, std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(allowed_navigation(std::string_view(c.url), policy), c.allowed) << c.url;
  }
}

TEST(Guard, StudioPageOnly) {
  expect_decisions(shipped(), {
      {"app://localhost/", true},
      {"app://localhost/index.html", true},
      {"app://localhost/index.html?project=1#top", true},
      {"app://localhost/?x", true},
      {"APP://LOCALHOST/index.html", true},
      {"app://localhost/index.htm", false},
      {"app://localhost/INDEX.HTML", false},
      {"app://localhost/index.html/", false},
      {"app://localhost/index.htm%6C", false},
      {"app://localhost", false},
      {"app://localhost/viewer-template.html", false},
      {"app://localhost/app.js", false},
      {"app://localhost/icon-names.json", false},
      {"app://localhost:1/", false},
      {"app://otherhost/", false},
      {"app:/index.html", false},
  });
}

TEST(Guard, BuiltinExamplePdfsOnly) {
  expect_decisions(shipped(), {
      {"app://localhost/builtin/assets/documents/guide.pdf", true},
      {"app://localhost/builtin/assets/documents/guide.pdf#page=2", true},
      {"app://localhost/builtin/assets/documents/brief.pdf", true},
      {"app://localhost/builtin/assets/images/harbour.jpg", false},
      {"app://localhost/builtin/assets/audio/interview.mp3", false},
      {"app://localhost/builtin/assets/video/tour.mp4", false},
      {"app://localhost/builtin/assets/documents/missing.pdf", false},
      {"app://localhost/builtin/assets/documents/GUIDE.PDF", false},
      {"app://localhost/builtin/assets/documents/guide.PDF", false},
      {"app://localhost/builtin/assets/documents/short.pdf", false},
      {"app://localhost/builtin/assets/documents/fake.pdf", false},
      {"app://localhost/builtin/assets/documents/%67uide.pdf", false},
      {"app://localhost/builtin/.pdf", false},
      {"app://localhost/builtin/assets/documents/../documents/guide.pdf", false},
      {"app://localhost/Builtin/assets/documents/guide.pdf", false},
      {"app://localhost/assets/documents/guide.pdf", false},
      {"http://127.0.0.2/builtin/assets/documents/guide.pdf", false},
  });
}

TEST(Guard, BuiltinNamesAreLookedUpAfterThePrefix) {
  std::vector<std::string> asked;
  Policy policy = shipped();
  policy.builtin_head = [&](std::string_view path) {
    asked.emplace_back(path);
    return example_head(path);
  };
  EXPECT_FALSE(allowed_navigation(std::string_view("app://localhost/builtin/.pdf"), policy));
  EXPECT_TRUE(allowed_navigation(std::string_view("app://localhost/builtin/assets/documents/guide.pdf?a=b"), policy));
  EXPECT_FALSE(allowed_navigation(std::string_view("app://localhost/builtin/x.pd"), policy));
  EXPECT_EQ(asked, (std::vector<std::string>{".pdf", "assets/documents/guide.pdf"}));

  policy.builtin_head = nullptr;  // no example table at all
  EXPECT_FALSE(allowed_navigation(std::string_view("app://localhost/builtin/assets/documents/guide.pdf"), policy));
}

TEST(Guard, AttachmentOrigins) {
  expect_decisions(shipped(), {
      {"graph-asset://localhost/8c1f5e4a/2d7c9a90", true},
      {"graph-asset://anything/at/all/", true},
      {"GRAPH-ASSET://x/y", true},
      {"graph-asset:opaque", true},
      {"http://127.0.0.1:43117/8c1f5e4a/2d7c9a90", true},
      {"http://127.0.0.1:43117/", true},
      {"http://127.0.0.1:43117/any/path/at/all?x#y", true},
      {"http://127.0.0.1:43118/8c1f5e4a/2d7c9a90", false},
      {"http://127.0.0.1/8c1f5e4a/2d7c9a90", false},
      {"https://127.0.0.1:43117/8c1f5e4a/2d7c9a90", false},
      {"ws://127.0.0.1:43117/", false},
      {"http://localhost:43117/8c1f5e4a/2d7c9a90", false},
      {"http://[::1]:43117/8c1f5e4a/2d7c9a90", false},
      {"http://127.0.0.1:43117@evil.example/", false},
      {"http://evil.example\\@127.0.0.1:43117/", false},
      {"http://graph-asset.localhost/8c1f5e4a/2d7c9a90", false},
  });
}

TEST(Guard, EverythingElseIsRefused) {
  expect_decisions(shipped(), {
      {"https://example.com/", false},
      {"http://example.com/index.html", false},
      {"file:///index.html", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"javascript:alert(1)", false},
      {"about:blank", false},
      {"blob:app://localhost/3f1c", false},
      {"http://localhost:5173/", false},
      {"", false},
      {"not a url", false},
      {"/index.html", false},
  });
}

TEST(Guard, DevelopmentServerBase) {
  Policy policy = shipped();
  policy.base = *parse_url("http://localhost:5173/");
  expect_decisions(policy, {
      {"http://localhost:5173/", true},
      {"http://localhost:5173/index.html?x", true},
      {"http://LOCALHOST:5173/index.html", true},
      {"http://localhost:5173/builtin/assets/documents/guide.pdf", true},
      {"http://localhost:5173/viewer-template.html", false},
      {"http://localhost:5174/", false},
      {"https://localhost:5173/", false},
      {"app://localhost/", true},  // the app's own origin stays allowed
  });

  policy.base = *parse_url("http://localhost/");  // the default port, written or not
  expect_decisions(policy, {{"http://localhost:80/index.html", true}, {"http://localhost:8080/", false}});

  policy.base = *parse_url("file:///srv/studio/index.html");  // an opaque origin equals no other
  expect_decisions(policy, {{"file:///srv/studio/index.html", false}, {"file:///index.html", false}});
}

TEST(Guard, AppOriginIsAParameter) {
  Policy policy = shipped();
  policy.app = *parse_url("http://app.localhost:8123/");
  expect_decisions(policy, {
      {"http://app.localhost:8123/index.html", true},
      {"http://app.localhost:8123/builtin/assets/documents/guide.pdf", true},
      {"http://app.localhost/index.html", false},
      {"app://localhost/index.html", false},
  });
}

}  // namespace
}  // namespace navigation
