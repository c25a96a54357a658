#pragma once
// ECMA-262 regular expressions as JSON Schema uses them, run by PCRE2 (UTF mode, JIT). A pattern is
// translated once into PCRE2 syntax so that `.`, `\s`, `$`, `\u` escapes and long Unicode property
// names mean what they mean in a browser; `\d`, `\w` and `\b` stay ASCII as in ECMA. A compiled
// Regex is immutable and may be shared by any number of threads; each matching thread brings its
// own MatchScratch.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace json_schema::detail {

// Per-thread (per validation call) matching state, created lazily on the first match.
class MatchScratch {
 public:
  MatchScratch() = default;
  MatchScratch(const MatchScratch&) = delete;
  MatchScratch& operator=(const MatchScratch&) = delete;
  ~MatchScratch();

 private:
  friend class Regex;
  void* match_data_ = nullptr;     // pcre2_match_data*
  void* match_context_ = nullptr;  // pcre2_match_context* carrying the large JIT stack
  void* jit_stack_ = nullptr;      // pcre2_jit_stack*, only made when the default one is too small
};

enum class MatchResult { match, no_match, invalid_utf8, too_complex };

class Regex {
 public:
  // Refuses what PCRE2 cannot compile and ECMA escapes that have no ECMA meaning (e.g. `\Q`, `\e`).
  static std::expected<Regex, std::string> compile(std::string_view ecma_pattern);

  // Matches anywhere in the subject unless the pattern is anchored.
  MatchResult search(std::string_view subject, MatchScratch& scratch) const;

  const std::string& source() const { return source_; }

 private:
  struct Code;
  Regex(std::shared_ptr<const Code> code, std::string source)
      : code_(std::move(code)), source_(std::move(source)) {}
  std::shared_ptr<const Code> code_;
  std::string source_;
};

}  // namespace json_schema::detail
