#pragma once
// Requests whose answers the attachment rules decide, in the shapes where an HTTP server's own
// handling could change the answer, and the check that a listener sent exactly that answer. The
// desktop listener and the test host are held to the same table.
#include <algorithm>
#include <string>
#include <vector>

#include "http_probe.hpp"
#include "media/response.hpp"

namespace test_support {

struct RangeCase {
  std::string name;
  std::string method;
  std::vector<std::string> headers;  // besides Host
};

// For a file of at least ten bytes.
inline std::vector<RangeCase> range_cases() {
  // A value that is not plain text: the attachment rules answer as if there were no Range at all.
  const std::string unusable = "Range: bytes=0-0\x80";
  return {
      {"NoRange", "GET", {}},
      {"OneRange", "GET", {"Range: bytes=1-1"}},
      {"FinalBytes", "GET", {"Range: bytes=-3"}},
      {"UnsatisfiableRange", "GET", {"Range: bytes=100000000-"}},
      {"UnusableRangeOnly", "GET", {unusable}},
      {"UnusableThenUsableRange", "GET", {unusable, "Range: bytes=1-1"}},
      {"UnusableThenUnsatisfiableRange", "GET", {unusable, "Range: bytes=100000000-"}},
      {"UsableThenUnusableRange", "GET", {"Range: bytes=2-4", unusable}},
      {"TwoUsableRanges", "GET", {"Range: bytes=2-4", "Range: bytes=5-6"}},
      {"HeadWithTwoRanges", "HEAD", {unusable, "Range: bytes=1-1"}},
  };
}

// The request the attachment rules see for one of those cases.
inline media::Request media_request(const RangeCase& c, int port) {
  media::Request request{c.method, {{"Host", "127.0.0.1:" + std::to_string(port)}}};
  for (const std::string& header : c.headers) {
    const auto colon = header.find(':');
    request.headers.emplace_back(header.substr(0, colon), header.substr(colon + 2));
  }
  return request;
}

// Attachment paths for the session token S and file token T: only the first names the file; the
// rest are not percent-decoded by the rules, so they name nothing.
inline std::vector<std::string> path_cases(const std::string& s, const std::string& t) {
  return {"/" + s + "/" + t, "/" + s + "%2F" + t, "/" + s + "%2f" + t, "/" + s + "/" + t + "%00",
          "/" + s + "/..%2F..%2Fetc%2Fpasswd", "/" + s + "/%2E%2E", "/" + s + "/" + t + "%2F"};
}

// Where the answer on the wire differs from the expected one; empty when it is exactly that answer.
inline std::string difference(const HttpReply& reply, const media::Response& expected) {
  if (reply.status != expected.status) {
    return "status " + std::to_string(reply.status) + ", not " + std::to_string(expected.status);
  }
  if (!reply.complete) return "the body stopped short of its Content-Length";
  for (const auto& [name, value] : expected.headers) {
    const auto sent = reply.header(name);
    if (sent != value) return name + ": " + sent.value_or("(none)") + ", not " + value;
  }
  for (const char* added : {"Content-Range", "Content-Type"}) {
    const bool expected_one = std::ranges::any_of(expected.headers, [&](const auto& h) { return h.first == added; });
    if (!expected_one && reply.header(added)) return std::string(added) + " was added";
  }
  if (reply.body != expected.body) return "a body of " + std::to_string(reply.body.size()) + " bytes, not " +
                                          std::to_string(expected.body.size());
  return {};
}

}  // namespace test_support
