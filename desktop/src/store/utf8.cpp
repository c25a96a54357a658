/*
 * Both public functions walk the text through step_at, which classifies the bytes at one position
 * and says how far to advance. valid_utf8 stops at the first ill-formed step, while utf8_lossy
 * replaces it and carries on.
 */
#include "store/utf8.hpp"

namespace store {
namespace {

// Length of the well-formed sequence at `at` (0 when there is none) and, when ill-formed, how many
// bytes make up the maximal ill-formed part to replace.
struct Step {
  // At least 1 even for an ill-formed step, so the callers' loops always advance.
  std::size_t length;
  bool valid;
};

Step step_at(std::string_view text, std::size_t at) {
  auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return {1, true};
  std::size_t length = 0;
  // Bounds for the second byte only; narrowing them rules out overlong forms (E0, F0), surrogates
  // (ED) and values above U+10FFFF (F4).
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c == 0xE0) {
    length = 3, low = 0xA0;
  } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
    length = 3;
  } else if (c == 0xED) {
    length = 3, high = 0x9F;
  } else if (c == 0xF0) {
    length = 4, low = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    length = 4;
  } else if (c == 0xF4) {
    length = 4, high = 0x8F;
  } else {
    return {1, false};
  }
  std::size_t taken = 1;
  for (; taken < length && at + taken < text.size(); ++taken) {
    auto next = static_cast<unsigned char>(text[at + taken]);
    unsigned char lo = taken == 1 ? low : 0x80, hi = taken == 1 ? high : 0xBF;
    if (next < lo || next > hi) break;
  }
  // For E2 82 41 the loop stops at 41 with taken 2 of 3: one replacement covers E2 82, and 41 is
  // read afresh as "A".
  return {taken, taken == length};
}

}  // namespace

bool valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    auto step = step_at(text, at);
    if (!step.valid) return false;
    at += step.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto step = step_at(text, at);
    if (step.valid) out.append(text.substr(at, step.length));
    else out += "\xEF\xBF\xBD";
    at += step.length;
  }
  return out;
}

}  // namespace store
