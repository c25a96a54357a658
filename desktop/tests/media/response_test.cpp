// The answer to one attachment request: statuses, the header list, bodies and the limits.
#include "media/response.hpp"

#include <cctype>
#include <optional>
#include <span>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.hpp"
#include "in_child.hpp"

namespace {

using media::Headers;
using media::Request;
using media::Response;
using media_test::files;
using media_test::MiB;

// The two policies differ in the sandbox directive alone. The shorter one is expected only for the
// exact label application/pdf on content that starts with "%PDF-".
constexpr const char* sandboxed = "sandbox; default-src 'none'; style-src 'unsafe-inline'";
constexpr const char* pdf_policy = "default-src 'none'; style-src 'unsafe-inline'";

// Without a range no Range header is sent, whereas an empty string sends one with an empty value;
// the cases expect 200 for the first and 416 for the second. The Accept header comes first, so the
// range has to be found by name and not by position.
Request request(std::string method, std::optional<std::string> range = std::nullopt) {
  Request r{std::move(method), {{"Accept", "*/*"}}};
  if (range) r.headers.emplace_back("Range", *range);
  return r;
}

// Headers are compared as an ordered list, so a change of order fails the tests as well. length is
// what a GET would carry, also when the request is a HEAD with no body. Content-Range goes last
// and is expected with 206 only.
Headers success_headers(const std::string& type, std::uint64_t length, const char* policy,
                        std::optional<std::string> content_range = std::nullopt) {
  Headers h{{"Content-Type", type},
            {"Accept-Ranges", "bytes"},
            {"Content-Length", std::to_string(length)},
            {"X-Content-Type-Options", "nosniff"},
            {"Content-Security-Policy", policy},
            {"Access-Control-Allow-Origin", "*"},
            {"Cache-Control", "no-store"}};
  if (content_range) h.emplace_back("Content-Range", *content_range);
  return h;
}

// One request and what it must get. For 200 the whole file is expected; for 206 bytes first..last.
struct Case {
  const char* label;
  const char* file;
  const char* mime;
  const char* method;
  // A case without a range can still expect 206: a GET of audio or video above 1 MiB gets just its
  // first part, so the 5 MiB audio/mpeg file gives bytes 0 to 1048575. A HEAD of the same file
  // gives 200 with the full length, and so does a GET labelled "Audio/mpeg", as the prefix is
  // case-sensitive.
  std::optional<std::string> range;
  int status;
  // Both ends are included and are read for 206 only. They state the range after clipping:
  // "bytes=50-200" of 100 bytes becomes 50 to 99. A long suffix keeps its start and loses its end:
  // the last 2000000 bytes of 20 MiB start at 18971520 and stop at 20020095, 1 MiB later, not at
  // the end of the file.
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// GoogleTest finds this function by its name and argument type, and then shows the label in
// messages in place of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

// Each TEST_P of this fixture runs once for every case of both the Ranges and the Limits set, so a
// new case is also checked for bytes in memory and for the answer that leaves its body in the
// file.
class Answers : public testing::TestWithParam<Case> {};

TEST_P(Answers, StatusHeadersAndBody) {
  const Case& c = GetParam();
  // The reference stays good while other test files are made, because std::map does not move its
  // entries on insertion.
  const std::string& bytes = files().bytes(c.file);
  const std::uint64_t size = bytes.size();
  const bool head = std::string(c.method) == "HEAD";
  // Worked out from label and content together, as neither is enough alone: twenty-mib.pdf sent as
  // video/mp4 is expected to be sandboxed although it begins like a PDF.
  const char* policy =
      std::string(c.mime) == "application/pdf" && bytes.starts_with("%PDF-") ? pdf_policy : sandboxed;
  const Response r = media::response(request(c.method, c.range), files().path(c.file), c.mime);

  // Stops the test on a wrong status, as the switch would otherwise compare headers and body with
  // those of another kind of answer.
  ASSERT_EQ(r.status, c.status);
  switch (c.status) {
    case 200:
      // HEAD announces the full size here while its body stays empty.
      EXPECT_EQ(r.headers, success_headers(c.mime, size, policy));
      EXPECT_EQ(r.body, head ? "" : bytes);
      break;
    case 206: {
      // Plus one because both ends count: 10 to 19 is 10 bytes, and Content-Range reads "bytes
      // 10-19/100".
      const std::uint64_t length = c.last - c.first + 1;
      const std::string range = "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) +
                                "/" + std::to_string(size);
      EXPECT_EQ(r.headers, success_headers(c.mime, length, policy, range));
      EXPECT_EQ(r.body.size(), head ? 0 : length);
      // EXPECT_TRUE on the comparison keeps a body of up to 1 MiB out of the failure message; the
      // sizes were already compared above.
      EXPECT_TRUE(r.body == (head ? "" : bytes.substr(c.first, length))) << "body differs";
      break;
    }
    case 416:
      EXPECT_EQ(r.headers, (Headers{{"Content-Range", "bytes */" + std::to_string(size)}}));
      EXPECT_EQ(r.body, "");
      break;
    default:
      // Among the cases this is 413, a GET without a range for a file above 16 MiB that is not
      // audio or video. A HEAD of such a file still gets 200, and a range of it gets 206.
      EXPECT_TRUE(r.headers.empty());
      EXPECT_EQ(r.body, "");
  }
}

// The same bytes in memory get exactly the answer of the file that holds them.
TEST_P(Answers, BytesInMemoryGetTheFilesAnswer) {
  const Case& c = GetParam();
  const std::string& bytes = files().bytes(c.file);
  const Request r = request(c.method, c.range);
  const Response from_file = media::response(r, files().path(c.file), c.mime);
  // The view refers to the string held by files(), so nothing is copied and the bytes outlive the
  // call.
  const Response from_memory = media::response(r, std::as_bytes(std::span(bytes)), c.mime);
  EXPECT_EQ(from_memory.status, from_file.status);
  EXPECT_EQ(from_memory.headers, from_file.headers);
  EXPECT_TRUE(from_memory.body == from_file.body) << "body differs";
}

// The answer that leaves its body in the file has the same status and headers, and its file part
// holds exactly the body of the answer built in memory.
TEST_P(Answers, AnswerFromTheFileLeavesTheSameBodyThere) {
  const Case& c = GetParam();
  const Request r = request(c.method, c.range);
  const Response in_memory = media::response(r, files().path(c.file), c.mime);
  const Response from_file = media::file_response(r, files().path(c.file), c.mime);
  EXPECT_EQ(from_file.status, in_memory.status);
  EXPECT_EQ(from_file.headers, in_memory.headers);
  EXPECT_EQ(from_file.body, "");
  // There is a file part exactly when the answer in memory has a body. HEAD, 413, 416 and an empty
  // file must therefore come without one.
  ASSERT_EQ(from_file.file.has_value(), !in_memory.body.empty());
  if (!from_file.file) return;
  // The buffer gets its full length first, because read_part writes through a bare pointer and
  // cannot enlarge the string.
  std::string body(from_file.file->length, '\0');
  ASSERT_TRUE(media::read_part(*from_file.file, body.data()));
  EXPECT_TRUE(body == in_memory.body) << "body differs";
}

// A label that is neither PDF nor audio or video, so cases using it get the sandboxed policy and,
// up to 16 MiB, the whole file when no range is sent.
constexpr const char* bin = "application/octet-stream";

// Test names from the labels.
std::string label_name(const testing::TestParamInfo<Case>& info) {
  // GoogleTest accepts only letters, digits and underscores in these names and refuses duplicates,
  // so labels of one set must still differ after the replacement: "no range: whole file" becomes
  // "no_range__whole_file". The cast matters because isalnum is undefined for negative values.
  std::string name;
  for (const char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}


// A 100-byte file and every form of Range header, and answers of 16 to 29 bytes (a part or a whole
// file of 20 bytes), whose reading once asked for the string's grown capacity instead.
INSTANTIATE_TEST_SUITE_P(Ranges, Answers, testing::Values(
    Case{"no range: whole file", "hundred", bin, "GET", std::nullopt, 200},
    Case{"open end from 0", "hundred", bin, "GET", "bytes=0-", 206, 0, 99},
    Case{"end past the file is lowered", "hundred", bin, "GET", "bytes=50-200", 206, 50, 99},
    Case{"start at the size", "hundred", bin, "GET", "bytes=100-", 416},
    Case{"start past the size", "hundred", bin, "GET", "bytes=150-160", 416},
    Case{"last byte", "hundred", bin, "GET", "bytes=99-99", 206, 99, 99},
    Case{"first byte", "hundred", bin, "GET", "bytes=0-0", 206, 0, 0},
    Case{"16 bytes", "hundred", bin, "GET", "bytes=0-15", 206, 0, 15},
    Case{"29 bytes", "hundred", bin, "GET", "bytes=10-38", 206, 10, 38},
    Case{"30 bytes", "hundred", bin, "GET", "bytes=70-", 206, 70, 99},
    Case{"suffix longer than the file", "hundred", bin, "GET", "bytes=-500", 206, 0, 99},
    Case{"suffix", "hundred", bin, "GET", "bytes=-10", 206, 90, 99},
    Case{"suffix of the exact size", "hundred", bin, "GET", "bytes=-100", 206, 0, 99},
    Case{"empty suffix", "hundred", bin, "GET", "bytes=-0", 416},
    Case{"start after end", "hundred", bin, "GET", "bytes=60-50", 416},
    Case{"plus signs", "hundred", bin, "GET", "bytes=+5-+9", 206, 5, 9},
    Case{"two plus signs", "hundred", bin, "GET", "bytes=++5-9", 416},
    Case{"several ranges", "hundred", bin, "GET", "bytes=0-5,10-20", 416},
    Case{"blank after the equals sign", "hundred", bin, "GET", "bytes= 0-5", 416},
    Case{"blank at the end", "hundred", bin, "GET", "bytes=0-5 ", 416},
    Case{"nothing after the equals sign", "hundred", bin, "GET", "bytes=", 416},
    Case{"no dash", "hundred", bin, "GET", "bytes=5", 416},
    Case{"only a dash", "hundred", bin, "GET", "bytes=-", 416},
    Case{"negative suffix", "hundred", bin, "GET", "bytes=--5", 416},
    Case{"letters", "hundred", bin, "GET", "bytes=a-5", 416},
    Case{"unit in capitals", "hundred", bin, "GET", "Bytes=0-5", 416},
    Case{"other unit", "hundred", bin, "GET", "items=0-5", 416},
    Case{"empty value counts as present", "hundred", bin, "GET", "", 416},
    Case{"a tab is readable but no range", "hundred", bin, "GET", "\t", 416},
    Case{"largest 64-bit end", "hundred", bin, "GET", "bytes=0-18446744073709551615", 206, 0, 99},
    Case{"end beyond 64 bits", "hundred", bin, "GET", "bytes=0-18446744073709551616", 416},
    Case{"start beyond 64 bits", "hundred", bin, "GET", "bytes=18446744073709551616-", 416},
    Case{"largest 64-bit suffix", "hundred", bin, "GET", "bytes=-18446744073709551615", 206, 0, 99},
    Case{"byte outside ASCII: no range", "hundred", bin, "GET", "bytes=0-5\x80", 200},
    Case{"control byte: no range", "hundred", bin, "GET", "bytes=0-5\x01", 200},
    Case{"HEAD of a range", "hundred", bin, "HEAD", "bytes=10-19", 206, 10, 19},
    Case{"HEAD of a whole file", "hundred", bin, "HEAD", std::nullopt, 200},
    Case{"any range of an empty file", "empty", bin, "GET", "bytes=0-", 416},
    Case{"suffix of an empty file", "empty", "video/mp4", "GET", "bytes=-1", 416},
    Case{"HEAD range of an empty file", "empty", bin, "HEAD", "bytes=0-0", 416},
    Case{"empty file without range", "empty", bin, "GET", std::nullopt, 200},
    Case{"whole file of 20 bytes", "twenty", bin, "GET", std::nullopt, 200},
    Case{"the last 20 of 20 bytes", "twenty", bin, "GET", "bytes=-20", 206, 0, 19}), label_name);

// The size limits: 16 MiB for a whole file, 1 MiB per range and per first audio or video answer.
INSTANTIATE_TEST_SUITE_P(Limits, Answers, testing::Values(
    Case{"20 MiB PDF without range", "twenty-mib.pdf", "application/pdf", "GET", std::nullopt, 413},
    Case{"20 MiB PDF HEAD", "twenty-mib.pdf", "application/pdf", "HEAD", std::nullopt, 200},
    Case{"20 MiB PDF from 0", "twenty-mib.pdf", "application/pdf", "GET", "bytes=0-", 206, 0, MiB - 1},
    Case{"range longer than 1 MiB", "twenty-mib.pdf", "application/pdf", "GET", "bytes=1000-5000000",
         206, 1000, 1000 + MiB - 1},
    Case{"suffix longer than 1 MiB", "twenty-mib.pdf", "application/pdf", "GET", "bytes=-2000000",
         206, 20 * MiB - 2000000, 20 * MiB - 2000000 + MiB - 1},
    Case{"range of exactly 1 MiB", "five-mib", bin, "GET", "bytes=1-1048576", 206, 1, MiB},
    Case{"range ending at the last byte", "five-mib", "audio/mpeg", "GET", "bytes=5242000-", 206,
         5242000, 5 * MiB - 1},
    Case{"16 MiB whole", "sixteen-mib", bin, "GET", std::nullopt, 200},
    Case{"16 MiB and one byte", "sixteen-mib-plus", bin, "GET", std::nullopt, 413},
    Case{"16 MiB and one byte, HEAD", "sixteen-mib-plus", bin, "HEAD", std::nullopt, 200},
    Case{"5 MiB MP3 first answer", "five-mib", "audio/mpeg", "GET", std::nullopt, 206, 0, MiB - 1},
    Case{"5 MiB MP3 HEAD", "five-mib", "audio/mpeg", "HEAD", std::nullopt, 200},
    Case{"20 MiB video first answer", "twenty-mib.pdf", "video/mp4", "GET", std::nullopt, 206, 0,
         MiB - 1},
    Case{"1 MiB audio whole", "one-mib", "audio/ogg", "GET", std::nullopt, 200},
    Case{"1 MiB and one byte of video", "one-mib-plus", "video/webm", "GET", std::nullopt, 206, 0,
         MiB - 1},
    Case{"empty audio", "empty", "audio/mpeg", "GET", std::nullopt, 200},
    Case{"audio prefix is case-sensitive", "five-mib", "Audio/mpeg", "GET", std::nullopt, 200}), label_name);

TEST(Response, MethodsOtherThanGetAndHeadAreRefusedBeforeTheFileIsOpened) {
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "get", "head", ""}) {
    // The file does not exist, so opening it first would give 404. The 405 shows that the method
    // is checked earlier, and "get" and "head" show that it is compared with its case.
    const Response r = media::response(request(method), files().root() / "does-not-exist", bin);
    EXPECT_EQ(r.status, 405) << method;
    EXPECT_EQ(r.headers, (Headers{{"Allow", "GET, HEAD"}})) << method;
    EXPECT_EQ(r.body, "");
  }
}

TEST(Response, BytesInMemoryRefuseOtherMethodsAndGetThePolicyOfTheirLabelAndFirstBytes) {
  const struct {
    const char* file;
    const char* mime;
    const char* method;
  } cases[] = {
      {"hundred", bin, "POST"},
      {"hundred", bin, "get"},
      {"real.pdf", "application/pdf", "GET"},
      {"real.pdf", "application/pdf", "HEAD"},
      {"tiny.pdf", "application/pdf", "GET"},
      {"hundred", "application/pdf", "GET"},
      {"real.pdf", "text/html", "GET"},
      {"hundred", "image/png\r\nSet-Cookie: a=b", "GET"},
  };
  // Only equality with the file's answer is checked here; what that answer has to be is fixed by
  // the other tests. The list covers refused methods, both policies, and a label that cannot be
  // sent as a header value.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.mime + " " + c.method);
    const Request r = request(c.method);
    const Response from_file = media::response(r, files().path(c.file), c.mime);
    const Response from_memory = media::response(r, std::as_bytes(std::span(files().bytes(c.file))), c.mime);
    EXPECT_EQ(from_memory.status, from_file.status);
    EXPECT_EQ(from_memory.headers, from_file.headers);
    EXPECT_EQ(from_memory.body, from_file.body);
  }
}

TEST(Response, MissingOrUnreadableFileIs404WithNothingElse) {
  const Response missing = media::response(request("GET"), files().root() / "does-not-exist", bin);
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.headers.empty());
  EXPECT_EQ(missing.body, "");

  // A folder opens and has a size, but reading it fails.
  const auto folder = files().root() / "folder";
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The checks on the missing file have already run at this point, so a skip gives up only the
  // part about the folder.
  if (info.st_size == 0) GTEST_SKIP() << "folders have size 0 on this file system";
  // With the PDF label the policy also depends on the first bytes, so the folder is tried with and
  // without that label.
  for (const char* mime : {bin, "application/pdf"}) {
    const Response r = media::response(request("GET"), folder, mime);
    EXPECT_EQ(r.status, 404) << mime;
    EXPECT_TRUE(r.headers.empty());
  }
}

// Only a regular file is answered: a FIFO put where an attachment was would block the answer for
// ever (nothing writes to it), and a symbolic link is not a file the library stored. Each gets 404
// at once, in a child process that a stuck open cannot hold.
TEST(Response, SpecialFilesAre404AtOnce) {
  // Placed under the root of files(), whose destructor removes the whole tree, so the FIFO and the
  // link need no cleanup of their own.
  const auto folder = files().root() / "special";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  // path() writes the target before the link is made. The link thus leads to a file that would get
  // 200 under its own name, and the 404 must come from its being a link.
  std::filesystem::create_symlink(files().path("hundred"), folder / "link");
  for (const char* name : {"fifo", "link"}) {
    const auto path = folder / name;
    // Both ways of answering are tried, and their statuses come back as one string. If an open
    // blocks, the alarm ends the child after 20 seconds, so the comparison fails instead of the
    // test program hanging.
    const std::string answers = test_support::in_child([&] {
      ::alarm(20);
      return std::to_string(media::response(request("GET"), path, bin).status) + " " +
             std::to_string(media::file_response(request("GET"), path, bin).status);
    });
    EXPECT_EQ(answers, "404 404") << name;
  }
}

TEST(Response, PolicyDependsOnLabelAndFirstBytes) {
  struct {
    const char* file;
    const char* mime;
    const char* policy;
  } const cases[] = {
      {"real.pdf", "application/pdf", pdf_policy},
      {"twenty-mib.pdf", "application/pdf", pdf_policy},
      {"hundred", "application/pdf", sandboxed},       // labelled PDF, other bytes
      {"tiny.pdf", "application/pdf", sandboxed},      // "%PDF" only: too short to count
      {"real.pdf", "application/PDF", sandboxed},      // label compared exactly
      {"real.pdf", "application/pdf; x=1", sandboxed},
      {"real.pdf", "text/html", sandboxed},            // content never decides the type
  };
  for (const auto& c : cases) {
    for (const char* method : {"GET", "HEAD"}) {
      // Four bytes are few enough for tiny.pdf, which has no more, to give 206, and a range spares
      // the 20 MiB file its 413. They are also one short of "%PDF-", so the policy has to come
      // from the start of the file and not from the part being sent.
      const Response r = media::response(request(method, "bytes=0-3"), files().path(c.file), c.mime);
      ASSERT_EQ(r.status, 206) << c.file << " " << c.mime;
      EXPECT_EQ(r.headers.at(0).second, c.mime);
      // Position 4 is the policy's place in the fixed order that success_headers() lists.
      EXPECT_EQ(r.headers.at(4), (std::pair<std::string, std::string>{"Content-Security-Policy", c.policy}))
          << c.file << " " << c.mime << " " << method;
    }
  }
}

TEST(Response, ContentTypeFallsBackWhenTheLabelIsNoHeaderValue) {
  struct {
    // A std::string and not a C string, because one label contains a NUL. That case passes its
    // length, 9 characters plus the NUL plus "x" = 11; without it the label would end at
    // "image/png" and be accepted.
    std::string mime;
    std::string sent;
  } const cases[] = {
      {"text/plain; charset=utf-8", "text/plain; charset=utf-8"},
      {"text/plain;\tcharset=utf-8", "text/plain;\tcharset=utf-8"},
      {"image/png\r\nSet-Cookie: a=b", "application/octet-stream"},
      {"image/p\xc3\xa9ng", "application/octet-stream"},
      {std::string("image/png\0x", 11), "application/octet-stream"},
      {"text/\x7f", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    const Response r = media::response(request("GET"), files().path("hundred"), c.mime);
    ASSERT_EQ(r.status, 200);
    // A label with a forbidden byte is replaced as a whole, not cut at that byte, so nothing after
    // the line break can become a header of its own. Tab is allowed; DEL and bytes outside ASCII
    // are not.
    EXPECT_EQ(r.headers.at(0), (std::pair<std::string, std::string>{"Content-Type", c.sent}));
  }
}

TEST(Response, OnlyTheFirstRangeHeaderCountsWhateverItsCase) {
  const auto path = files().path("hundred");
  const auto& bytes = files().bytes("hundred");

  // Header names match in any mix of cases, unlike the "bytes" unit, where "Bytes=0-5" gets 416.
  Response r = media::response({"GET", {{"rAnGe", "bytes=3-4"}}}, path, bin);
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.body, bytes.substr(3, 2));

  // Had the second header won or the two been merged, the body would not be the single byte at
  // offset 0.
  r = media::response({"GET", {{"Range", "bytes=0-0"}, {"Range", "bytes=5-9"}}}, path, bin);
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.body, bytes.substr(0, 1));

  // An unreadable first header means "no range"; a later one does not stand in for it.
  r = media::response({"GET", {{"Range", "bytes=0-0\xff"}, {"Range", "bytes=5-9"}}}, path, bin);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, bytes);

  // Names have to match in full: one that merely begins or ends with "Range" leaves the request
  // without a range.
  r = media::response({"GET", {{"Ranges", "bytes=0-0"}, {"X-Range", "bytes=0-0"}}}, path, bin);
  EXPECT_EQ(r.status, 200);
}

}  // namespace
