// The strict URL reader: what it takes apart, and what it refuses to read at all.
#include "navigation/url.hpp"

#include <gtest/gtest.h>

namespace navigation {

void PrintTo(const Url& u, std::ostream* out) {
  *out << "{" << u.scheme << ", " << u.host << ", " << (u.port ? std::to_string(*u.port) : "-") << ", "
       << u.path << "}";
}

namespace {

TEST(ParseUrl, TakesApartWhatTheGuardNeeds) {
  struct {
    const char* text;
    Url url;
  } const cases[] = {
      {"app://localhost/index.html", {"app", "localhost", std::nullopt, "/index.html"}},
      {"APP://LocalHost/Index.html", {"app", "localhost", std::nullopt, "/Index.html"}},
      {"http://127.0.0.1:43117/a/b?x=1#y", {"http", "127.0.0.1", 43117, "/a/b"}},
      {"http://127.0.0.1:0043117/", {"http", "127.0.0.1", 43117, "/"}},
      {"http://h:/p", {"http", "h", std::nullopt, "/p"}},
      {"http://h#f", {"http", "h", std::nullopt, ""}},
      {"http://h?q", {"http", "h", std::nullopt, ""}},
      {"http://user:pw@h:8/p", {"http", "h", 8, "/p"}},
      {"http://127.0.0.1:43117@evil.example/", {"http", "evil.example", std::nullopt, "/"}},
      {"http://a@b@c/", {"http", "c", std::nullopt, "/"}},
      {"http://[::1]:8080/x", {"http", "[::1]", 8080, "/x"}},
      {"http://[FE80::1]/", {"http", "[fe80::1]", std::nullopt, "/"}},
      {"file:///etc/passwd", {"file", "", std::nullopt, "/etc/passwd"}},
      {"data:text/html,<b>hi</b>", {"data", "", std::nullopt, "text/html,<b>hi</b>"}},
      {"about:blank", {"about", "", std::nullopt, "blank"}},
      {"graph-asset:x", {"graph-asset", "", std::nullopt, "x"}},
      {"a+b.c-d://h/%2e%2E/", {"a+b.c-d", "h", std::nullopt, "/%2e%2E/"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_url(c.text), c.url) << c.text;
}

TEST(ParseUrl, RefusesWhatItCannotReadExactly) {
  for (const char* text : {"", "index.html", "/index.html", "//h/p", ":x", "1http://h/", "ht tp://h/",
                           "ht_tp://h/", "http://h/a b", "http://h/\t", "http://evil.example\\@127.0.0.1/",
                           "http:\\\\h\\", "http://h/\x7f", "http://h/\xc3\xa9", "http://h:65536/",
                           "http://h:-1/", "http://h:8a/", "http://h:1:2/", "http://[::1/", "http://[::1]x/"}) {
    EXPECT_EQ(parse_url(text), std::nullopt) << text;
  }
}

TEST(ParseUrl, EffectivePortFallsBackToTheSchemeDefault) {
  EXPECT_EQ(effective_port(*parse_url("http://h/")), 80);
  EXPECT_EQ(effective_port(*parse_url("https://h/")), 443);
  EXPECT_EQ(effective_port(*parse_url("https://h:80/")), 80);
  EXPECT_EQ(effective_port(*parse_url("app://localhost/")), std::nullopt);
}

}  // namespace
}  // namespace navigation
