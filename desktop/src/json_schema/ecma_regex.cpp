/*
 * Turns an ECMA pattern into PCRE2 syntax, compiles it and searches subjects with it.
 * Regex::compile runs a Translator over the pattern: one left-to-right pass in which a shared
 * position only moves past input already handled while output text grows beside it, and the first
 * error ends the pass. What the translator does not recognise as special is copied as it is, so
 * PCRE2 reports the remaining syntax errors. Regex::search keeps its changing state in the
 * caller's MatchScratch, which fills up on first use and is reused by later searches.
 */
#include "json_schema/ecma_regex.hpp"

#include "json_schema/json_value.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

namespace json_schema::detail {

namespace {

// ECMA's \s: WhiteSpace and LineTerminator, Unicode-wide (PCRE2 without UCP would stop at ASCII).
constexpr std::string_view kSpaceMembers =
    "\\t\\n\\x0B\\f\\r\\x20\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}";
// ECMA's `.` stops at every line terminator, not only at \n.
constexpr std::string_view kDot = "[^\\n\\r\\x{2028}\\x{2029}]";

// ECMA accepts the long General_Category names; PCRE2 10.42 knows only the short ones.
constexpr std::array<std::pair<std::string_view, std::string_view>, 40> kCategoryNames{{
    {"Letter", "L"},
    {"Cased_Letter", "L&"},
    {"Uppercase_Letter", "Lu"},
    {"Lowercase_Letter", "Ll"},
    {"Titlecase_Letter", "Lt"},
    {"Modifier_Letter", "Lm"},
    {"Other_Letter", "Lo"},
    {"Mark", "M"},
    {"Combining_Mark", "M"},
    {"Nonspacing_Mark", "Mn"},
    {"Spacing_Mark", "Mc"},
    {"Enclosing_Mark", "Me"},
    {"Number", "N"},
    {"Decimal_Number", "Nd"},
    {"digit", "Nd"},
    {"Letter_Number", "Nl"},
    {"Other_Number", "No"},
    {"Punctuation", "P"},
    {"punct", "P"},
    {"Connector_Punctuation", "Pc"},
    {"Dash_Punctuation", "Pd"},
    {"Open_Punctuation", "Ps"},
    {"Close_Punctuation", "Pe"},
    {"Initial_Punctuation", "Pi"},
    {"Final_Punctuation", "Pf"},
    {"Other_Punctuation", "Po"},
    {"Symbol", "S"},
    {"Math_Symbol", "Sm"},
    {"Currency_Symbol", "Sc"},
    {"Modifier_Symbol", "Sk"},
    {"Other_Symbol", "So"},
    {"Separator", "Z"},
    {"Space_Separator", "Zs"},
    {"Line_Separator", "Zl"},
    {"Paragraph_Separator", "Zp"},
    {"Other", "C"},
    {"Control", "Cc"},
    {"cntrl", "Cc"},
    {"Format", "Cf"},
    {"Private_Use", "Co"},
}};

// Strips one category prefix, then looks for the long name in the table.
// "General_Category=Uppercase_Letter" becomes "Uppercase_Letter" and then "Lu", while "gc=Lu"
// finds no long name and comes back as "Lu". An unknown name is passed on unchanged, so it is
// PCRE2 that refuses it at compile time.
std::string property_name(std::string_view name) {
  for (std::string_view prefix : {"General_Category=", "gc="}) {
    if (name.starts_with(prefix)) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  for (const auto& [long_name, short_name] : kCategoryNames) {
    if (name == long_name) return std::string(short_name);
  }
  if (name == "Surrogate") return "Cs";
  if (name == "Unassigned") return "Cn";
  return std::string(name);  // short category names, Script=..., binary properties
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked the character with is_hex: whatever is not a decimal digit or a
// lower-case letter is treated as 'A' to 'F'. For example 'b' gives 1 + 10 = 11.
std::uint32_t hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  return static_cast<std::uint32_t>(c - 'A' + 10);
}

// Builds the digits from the lowest nibble up, putting each in front of the others: 0x2F gives
// "F", then "2F", and the result is \x{2F}. The loop tests at its end so that 0 still yields one
// digit. The braces keep a hex digit that follows in the pattern from being read as part of the
// number.
std::string hex_escape(std::uint32_t code_point) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[code_point & 0xF]);
    code_point >>= 4;
  } while (code_point != 0);
  return "\\x{" + digits + "}";
}

// One escape sequence after its backslash, in or outside a class.
struct Escape {
  // \s and \S are reported as kinds and not as text, because their expansion depends on where they
  // stand: the main loop wraps the members in brackets of its own, while a class merges them into
  // its member list. For these two kinds pcre stays empty.
  enum Kind { text, space, non_space } kind = text;
  std::string pcre;
};

// Holds the input view, the read position and the output for a single translation. The input is
// not copied, so the pattern text must outlive the object.
class Translator {
 public:
  explicit Translator(std::string_view in) : in_(in) {}

  // Dispatches on the next byte; each branch must move pos_ forward or the loop would not end.
  // Comparing single bytes works on UTF-8 too, since the bytes of a multi-byte character are all
  // 0x80 or above and cannot be mistaken for a backslash, bracket, dot or parenthesis.
  std::expected<std::string, std::string> run() {
    while (pos_ < in_.size()) {
      char c = in_[pos_];
      if (c == '\\') {
        ++pos_;
        auto escape = read_escape(false);
        if (!escape) return std::unexpected(escape.error());
        if (escape->kind == Escape::space) {
          out_ += "[";
          out_ += kSpaceMembers;
          out_ += "]";
        } else if (escape->kind == Escape::non_space) {
          out_ += "[^";
          out_ += kSpaceMembers;
          out_ += "]";
        } else {
          out_ += escape->pcre;
        }
      } else if (c == '[') {
        ++pos_;
        if (auto done = read_class(); !done) return std::unexpected(done.error());
      } else if (c == '.') {
        ++pos_;
        out_ += kDot;
      } else if (c == '(') {
        if (auto done = read_group_start(); !done) return std::unexpected(done.error());
      } else {
        // Quantifiers, anchors, closing parentheses, literals and the rest of a group header such
        // as "?:" pass through here unchanged.
        out_ += c;
        ++pos_;
      }
    }
    // The output is moved out, so run can be used only once per Translator.
    return std::move(out_);
  }

 private:
  // The offset is a byte position in the ECMA pattern, taken from pos_ at the moment of the call.
  // Moving pos_ before calling fail therefore changes the place that is reported.
  std::unexpected<std::string> fail(std::string text) const {
    return std::unexpected(std::move(text) + " at offset " + std::to_string(pos_));
  }

  // ECMA knows (?:, (?=, (?!, (?<=, (?<! and (?<name>; PCRE2's other group syntax (inline flags,
  // verbs, recursion, comments) would change what the rest of the pattern means.
  std::expected<void, std::string> read_group_start() {
    // Looks ahead without consuming: on success only the '(' is copied and skipped, and the main
    // loop then copies what follows it. A plain "(" matches neither test and is an ordinary
    // capturing group.
    std::string_view rest = in_.substr(pos_);
    // In ECMA a '*' directly after '(' has nothing to repeat and is an error, while PCRE2 would
    // read "(*" as the start of a verb.
    if (rest.starts_with("(*")) return fail("nothing to repeat");
    if (rest.starts_with("(?")) {
      bool known = rest.starts_with("(?:") || rest.starts_with("(?=") || rest.starts_with("(?!") ||
                   rest.starts_with("(?<=") || rest.starts_with("(?<!");
      // The size test guards rest[3], the first character of the name. That character separates a
      // named group such as "(?<year>" from other text after "(?<".
      if (!known && rest.starts_with("(?<") && rest.size() > 3) {
        char first = rest[3];
        known = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_' ||
                first == '$';
      }
      if (!known) return fail("invalid group");
    }
    out_ += '(';
    ++pos_;
    return {};
  }

  // Expects pos_ just after the backslash and leaves it after the whole escape. With in_class set,
  // escapes that have no meaning as a class member (\B, \k and back-references) are errors.
  std::expected<Escape, std::string> read_escape(bool in_class) {
    if (pos_ >= in_.size()) return fail("\\ at end of pattern");
    char c = in_[pos_++];
    Escape e;
    switch (c) {
      case 's': e.kind = Escape::space; return e;
      case 'S': e.kind = Escape::non_space; return e;
      case 'd': case 'D': case 'w': case 'W': case 'f': case 'n': case 'r': case 't':
        e.pcre = std::string("\\") + c;
        return e;
      case 'b':  // word boundary outside a class, backspace inside: the same in PCRE2
        e.pcre = "\\b";
        return e;
      case 'B':
        if (in_class) return fail("invalid escape \\B in a character class");
        e.pcre = "\\B";
        return e;
      case 'v':  // PCRE2's \v is a class of vertical spaces; ECMA's is the one character U+000B
        // PCRE2 reads at most two hex digits after an unbraced \x, so a digit that follows in the
        // pattern stays separate: \v1 becomes \x0B1, the control character and then "1".
        e.pcre = "\\x0B";
        return e;
      case 'c': {
        if (pos_ >= in_.size()) return fail("invalid escape \\c");
        char letter = in_[pos_];
        // ECMA's Unicode mode allows only an ASCII letter after \c, whereas PCRE2 takes other
        // printable characters as well.
        if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) {
          return fail("invalid escape \\c");
        }
        ++pos_;
        e.pcre = std::string("\\c") + letter;
        return e;
      }
      case 'x': {
        // Exactly two digits are required, and the length test comes first so that neither index
        // runs past the end. PCRE2 alone would accept fewer digits. \x41 becomes \x{41}.
        if (pos_ + 2 > in_.size() || !is_hex(in_[pos_]) || !is_hex(in_[pos_ + 1])) {
          return fail("invalid escape \\x");
        }
        e.pcre = "\\x{" + std::string(in_.substr(pos_, 2)) + "}";
        pos_ += 2;
        return e;
      }
      case 'u': {
        auto code_point = read_unicode_escape();
        if (!code_point) return std::unexpected(code_point.error());
        e.pcre = hex_escape(*code_point);
        return e;
      }
      case 'p': case 'P': {
        if (pos_ >= in_.size() || in_[pos_] != '{') return fail("invalid property escape");
        auto close = in_.find('}', pos_);
        if (close == std::string_view::npos) return fail("invalid property escape");
        // The name lies between the braces: close - pos_ - 1 leaves out both of them, so for {Lu}
        // the length is 3 - 0 - 1 = 2. The case of p or P is kept, which keeps the negation.
        std::string_view name = in_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        e.pcre = std::string("\\") + c + "{" + property_name(name) + "}";
        return e;
      }
      case 'k': {
        if (in_class) return fail("invalid escape \\k in a character class");
        // Only \k is produced here; the <name> after it is copied by the main loop as ordinary
        // text.
        e.pcre = "\\k";
        return e;
      }
      case '0':
        // \0 is the NUL character only when no digit follows. PCRE2 would read \01 as an octal
        // escape, so that form is refused.
        if (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') return fail("invalid escape \\0");
        e.pcre = "\\x{0}";
        return e;
      default:
        break;
    }
    if (c >= '1' && c <= '9') {
      if (in_class) return fail("invalid back-reference in a character class");
      // Takes all the digits that follow, so \12 refers to group 12 and never to group 1 followed
      // by a "2". PCRE2 refuses a number for which the pattern has no group.
      std::string digits(1, c);
      while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') digits += in_[pos_++];
      // \g{N} is always a back-reference; a bare \12 could be read by PCRE2 as an octal escape.
      e.pcre = "\\g{" + digits + "}";
      return e;
    }
    unsigned char byte = static_cast<unsigned char>(c);
    // A letter that reaches this point has no ECMA meaning but might have one in PCRE2, as \A, \K
    // and \Q do, so passing it on would change the pattern. The step back makes the reported
    // offset point at the letter itself.
    if (byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      --pos_;
      return fail("invalid escape \\" + std::string(1, c));
    }
    e.pcre = std::string("\\") + c;  // an escaped syntax character stands for itself
    return e;
  }

  // After "\u": either {hex...} or four hex digits, where a surrogate pair written as two escapes
  // stands for one code point.
  std::expected<std::uint32_t, std::string> read_unicode_escape() {
    // Reads four hex digits at a given position without moving pos_, so that a possible second
    // escape can be examined before it is consumed. Gives nothing when the input is too short or a
    // character is not a hex digit.
    auto four = [&](std::size_t at) -> std::optional<std::uint32_t> {
      if (at + 4 > in_.size()) return std::nullopt;
      std::uint32_t value = 0;
      for (std::size_t k = at; k < at + 4; ++k) {
        if (!is_hex(in_[k])) return std::nullopt;
        value = value * 16 + hex_value(in_[k]);
      }
      return value;
    };
    if (pos_ < in_.size() && in_[pos_] == '{') {
      auto close = in_.find('}', pos_);
      if (close == std::string_view::npos || close == pos_ + 1) return fail("invalid escape \\u");
      std::uint32_t value = 0;
      for (std::size_t k = pos_ + 1; k < close; ++k) {
        if (!is_hex(in_[k])) return fail("invalid escape \\u");
        value = value * 16 + hex_value(in_[k]);
        // Testing after each digit keeps the value small enough that the next multiplication by 16
        // cannot overflow 32 bits, however many digits are written. Leading zeros are accepted.
        if (value > 0x10FFFF) return fail("invalid escape \\u");
      }
      pos_ = close + 1;
      if (value >= 0xD800 && value <= 0xDFFF) return fail("lone surrogate \\u");
      return value;
    }
    auto high = four(pos_);
    if (!high) return fail("invalid escape \\u");
    pos_ += 4;
    if (*high >= 0xD800 && *high <= 0xDBFF && in_.substr(pos_).starts_with("\\u")) {
      auto low = four(pos_ + 2);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        pos_ += 6;
        return 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00);
      }
    }
    // Surrogates are not characters, and PCRE2 in UTF mode does not accept them as code points.
    if (*high >= 0xD800 && *high <= 0xDFFF) return fail("lone surrogate \\u");
    return *high;
  }

  // After "[". ECMA's `[]` matches nothing and `[^]` anything; `[` inside a class is a literal.
  // A class holding \S cannot be written as one PCRE2 class and becomes an alternation.
  std::expected<void, std::string> read_class() {
    bool negated = false;
    if (pos_ < in_.size() && in_[pos_] == '^') {
      negated = true;
      ++pos_;
    }
    // Members are collected without brackets, and a \S is only remembered in a flag, because the
    // final form can be chosen only once the whole class has been read.
    std::string members;
    bool non_space = false;
    for (;;) {
      if (pos_ >= in_.size()) return fail("unterminated character class");
      char c = in_[pos_];
      // The first unescaped ']' ends the class even when nothing precedes it. PCRE2 would take a
      // ']' in that place as a literal, which is why empty classes must not reach it as written.
      if (c == ']') {
        ++pos_;
        break;
      }
      if (c == '\\') {
        ++pos_;
        auto escape = read_escape(true);
        if (!escape) return std::unexpected(escape.error());
        if (escape->kind == Escape::space) {
          members += kSpaceMembers;
        } else if (escape->kind == Escape::non_space) {
          non_space = true;
        } else {
          members += escape->pcre;
        }
      } else if (c == '[') {
        // Escaping the bracket also stops PCRE2 from reading text such as [:alpha:] inside a class
        // as a POSIX class name.
        members += "\\[";
        ++pos_;
      } else {
        members += c;
        ++pos_;
      }
    }
    std::string spaces = "[" + std::string(kSpaceMembers) + "]";
    if (!non_space) {
      if (members.empty()) {
        // (?!) is a lookahead that fails at every position, and (?s:.) lets the dot match line
        // breaks for this one character.
        out_ += negated ? "(?s:.)" : "(?!)";
      } else {
        out_ += (negated ? "[^" : "[") + members + "]";
      }
    } else if (!negated) {  // [x\S]: anything but a space, or one of x
      out_ += members.empty() ? "[^" + std::string(kSpaceMembers) + "]"
                              : "(?:[^" + std::string(kSpaceMembers) + "]|[" + members + "])";
    } else {  // [^x\S]: a space that is not one of x
      // The lookahead rejects the listed members without consuming anything, then the space class
      // takes the character. [^\t\S] thus matches a blank but not a tab. With no members besides
      // \S, the space class alone is the answer.
      out_ += members.empty() ? spaces : "(?:(?![" + members + "])" + spaces + ")";
    }
    return {};
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
};

std::expected<std::string, std::string> translate_ecma_pattern(std::string_view ecma_pattern) {
  return Translator(ecma_pattern).run();
}

}  // namespace

// Owns the compiled pattern. Regex objects share it through a shared_ptr, so copying a Regex does
// not compile again, and the last copy frees it. PCRE2's free function accepts null.
struct Regex::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

// Fails in two stages with the same message prefix: first for what the translator refuses, then
// for what PCRE2 refuses, such as an unbalanced parenthesis. Both messages quote the pattern as
// the caller wrote it, not the translated text.
std::expected<Regex, std::string> Regex::compile(std::string_view ecma_pattern) {
  auto translated = translate_ecma_pattern(ecma_pattern);
  if (!translated) {
    return std::unexpected("invalid pattern " + std::string(ecma_pattern) + ": " + translated.error());
  }
  int error = 0;
  PCRE2_SIZE offset = 0;
  // No PCRE2_UCP: \d, \w and \b stay ASCII as in ECMA. $ matches only at the very end.
  pcre2_code* code = pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(translated->data()), translated->size(),
      PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C, &error, &offset,
      nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    return std::unexpected("invalid pattern " + std::string(ecma_pattern) + ": " +
                           reinterpret_cast<const char*>(message));
  }
  // Without JIT (an unsupported platform) the interpreter still works, only slower.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  auto owned = std::make_shared<Code>();
  owned->code = code;
  return Regex(std::move(owned), std::string(ecma_pattern));
}

// The members that were never created are still null, which the PCRE2 free functions accept. The
// context refers to the JIT stack, so it is released before the stack.
MatchScratch::~MatchScratch() {
  pcre2_match_data_free(static_cast<pcre2_match_data*>(match_data_));
  pcre2_match_context_free(static_cast<pcre2_match_context*>(match_context_));
  pcre2_jit_stack_free(static_cast<pcre2_jit_stack*>(jit_stack_));
}

// Changes only the scratch, so threads may share the Regex but not a scratch. One scratch can
// serve different patterns in turn, because its match data is not sized for a particular pattern.
MatchResult Regex::search(std::string_view subject, MatchScratch& scratch) const {
  auto* data = static_cast<pcre2_match_data*>(scratch.match_data_);
  if (data == nullptr) {
    // One pair is enough: only whether it matches is asked, and a too-small vector still matches.
    data = pcre2_match_data_create(1, nullptr);
    if (data == nullptr) throw std::bad_alloc();
    scratch.match_data_ = data;
  }
  // PCRE2's own UTF-8 check costs more than a JIT match of a long data URL; ours is quicker.
  if (!valid_utf8(subject)) return MatchResult::invalid_utf8;
  // PCRE2_NO_UTF_CHECK makes a match on ill-formed text undefined, so this may run only after
  // valid_utf8 has accepted the subject. The context is read from the scratch on each call, which
  // is how the second run picks up the larger stack.
  auto run = [&] {
    return pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                       PCRE2_NO_UTF_CHECK, data,
                       static_cast<pcre2_match_context*>(scratch.match_context_));
  };
  int rc = run();
  // The larger stack is installed once and then stays in the scratch for later searches. If that
  // stack is exhausted too, the error falls through to too_complex.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT && scratch.jit_stack_ == nullptr) {
    // The default 32 KiB JIT stack was not enough for this subject: retry with a heap stack.
    auto* stack = pcre2_jit_stack_create(256 * 1024, 64 * 1024 * 1024, nullptr);
    auto* context = pcre2_match_context_create(nullptr);
    if (stack == nullptr || context == nullptr) {
      // One of the two may have been created, so both are released. The scratch has not been
      // touched yet and its destructor will not free them again.
      pcre2_jit_stack_free(stack);
      pcre2_match_context_free(context);
      throw std::bad_alloc();
    }
    pcre2_jit_stack_assign(context, nullptr, stack);
    scratch.jit_stack_ = stack;
    scratch.match_context_ = context;
    rc = run();
  }
  // Zero also means a match: PCRE2 returns it when the vector has no room for all the groups,
  // which is normal here with a single pair.
  if (rc >= 0) return MatchResult::match;
  if (rc == PCRE2_ERROR_NOMATCH) return MatchResult::no_match;
  // PCRE2's error codes are negative and ERR1 is the highest of this range, hence the reversed
  // look of the bounds.
  if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) return MatchResult::invalid_utf8;
  // Other errors, such as a reached match limit, leave the question open, so they must not be
  // reported as no_match.
  return MatchResult::too_complex;
}

}  // namespace json_schema::detail
