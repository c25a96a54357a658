// Runs a compiled schema over an instance. The success path allocates nothing but the regex match
// data: the instance location is a chain of stack frames, and texts are built only for the error
// that is reported. Branches whose failure is expected (anyOf, oneOf, not, if) run with message
// building switched off.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "json_schema/json_schema.hpp"
#include "json_schema/json_value.hpp"
#include "json_schema/node.hpp"

namespace json_schema {

namespace {

using nlohmann::json;
using detail::Node;

// References may recurse only while descending into the instance (compile refuses other loops);
// this bounds the stack for a recursive schema over a pathologically deep document.
constexpr unsigned kMaxRefDepth = 1000;

// One step from the root to the value being checked: a member name or an array index.
struct Frame {
  // The root value has no Frame; a null pointer stands for it. Each Frame lives on the stack of
  // the call that descends and points to its caller's, so none may be kept after that call
  // returns.
  const Frame* parent;
  const std::string* key;  // nullptr for an array element
  std::size_t index;
};

// Everything that changes during one validation. A new one is made for each first_error call,
// which is why the compiled schema itself can stay constant and shared.
struct Context {
  bool collect = true;  // build the error text on failure
  std::string where, what;
  std::uint64_t progress = 0;  // checks passed so far; helps pick the closest variant of anyOf/oneOf
  // Counts the references being followed at this moment, not the total followed so far.
  unsigned ref_depth = 0;
  detail::MatchScratch regex;
  json name;  // holds the property name that "propertyNames" is checking
};

// The chain runs from the innermost step outwards, so it is collected first and written in
// reverse. Item 2 of the member "a/b" gives "/a~1b/2".
std::string pointer_text(const Frame* at) {
  if (at == nullptr) return "/";
  std::vector<const Frame*> chain;
  for (; at != nullptr; at = at->parent) chain.push_back(at);
  std::string out;
  for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
    out += '/';
    if ((*step)->key == nullptr) {
      out += std::to_string((*step)->index);
      continue;
    }
    detail::append_pointer_token(out, *(*step)->key);
  }
  return out;
}

// A value as JSON text, cut short when long (messages are shown to people).
std::string brief(const json& value) {
  // Without the replace handler, dump would throw on a string that is not valid UTF-8, and
  // building an error message would itself fail.
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  constexpr std::size_t kMax = 60;
  if (text.size() <= kMax) return text;
  // text[cut] is the first byte to be dropped. If a three-byte character occupies bytes 58 to 60,
  // cut moves from 60 back to 58 and the whole character goes.
  std::size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return text.substr(0, cut) + "...";
}

// Going through a JSON string adds the quotes and escapes characters such as line breaks; long
// names are shortened too.
std::string quoted(const std::string& name) { return brief(json(name)); }

std::string plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Records an error and returns false, so that a check can end with "return fail(...)". The text
// comes as a callable and is built only while messages are switched on; otherwise where and what
// keep their old contents.
template <class Make>
bool fail(Context& c, const Frame* at, Make&& make) {
  if (c.collect) {
    c.where = pointer_text(at);
    c.what = make();
  }
  return false;
}

// A number carries the number bit and, when integral, the integer bit as well, so a schema asking
// for either finds its bit. The fraction test on a double is made only when want_integer is set:
// 1.0 then gives both bits, without it just the number bit.
std::uint8_t type_bits(const json& value, bool want_integer) {
  switch (value.type()) {
    case json::value_t::null: return detail::type_null;
    case json::value_t::boolean: return detail::type_boolean;
    case json::value_t::object: return detail::type_object;
    case json::value_t::array: return detail::type_array;
    case json::value_t::string: return detail::type_string;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return detail::type_number | detail::type_integer;
    case json::value_t::number_float:
      return detail::type_number |
             (want_integer && detail::is_integral(value) ? detail::type_integer : 0);
    default: return 0;
  }
}

std::string type_message(std::uint8_t types, const json& value) {
  static constexpr std::pair<std::uint8_t, const char*> kNames[] = {
      {detail::type_string, "a string"},   {detail::type_number, "a number"},
      {detail::type_integer, "an integer"}, {detail::type_boolean, "a boolean"},
      {detail::type_object, "an object"},  {detail::type_array, "an array"},
      {detail::type_null, "null"},
  };
  std::vector<const char*> wanted;
  for (const auto& [bit, name] : kNames) {
    if ((types & bit) != 0) wanted.push_back(name);
  }
  std::string text = "expected ";
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // Puts "or" before the last name and commas between the others: "expected a string, an integer
    // or null".
    if (i > 0) text += i + 1 == wanted.size() ? " or " : ", ";
    text += wanted[i];
  }
  const char* found = "a value";
  // The first matching name wins, and "a number" stands before "an integer" in the table, so the
  // value 5 is reported as a number.
  for (const auto& [bit, name] : kNames) {
    if (type_bits(value, false) & bit) {
      found = name;
      break;
    }
  }
  return text + ", found " + found;
}

std::string enum_message(const json& values) {
  if (values.empty()) return "no value is allowed (the list of allowed values is empty)";
  if (values.size() == 1) return "must be " + brief(values[0]);
  std::string text = "must be one of ";
  // Lists at most eight values. With ten, the text ends in ", ... (10 values)", where the count
  // covers the whole list.
  constexpr std::size_t kShown = 8;
  for (std::size_t i = 0; i < values.size() && i < kShown; ++i) {
    if (i > 0) text += ", ";
    text += brief(values[i]);
  }
  if (values.size() > kShown) text += ", ... (" + std::to_string(values.size()) + " values)";
  return text;
}

// Either test is enough. With a value of 1 and the double nearest to 0.1 as the divisor, the
// remainder is not zero because that double lies slightly above one tenth, but the quotient rounds
// to exactly 10 and the value is accepted. For 4.5 and 2 the remainder is 0.5 and the quotient
// 2.25, so both tests fail.
bool multiple_of(const json& value, const detail::Limit& divisor) {
  long double x = detail::number_value(value);
  // fmod is exact, which settles integers of any size; fractions go by the quotient as a double,
  // as a browser would compute it.
  if (std::fmod(x, divisor.value) == 0) return true;
  double quotient = static_cast<double>(x) / static_cast<double>(divisor.value);
  // An infinite quotient would equal its own truncation, so it has to be excluded explicitly.
  return std::isfinite(quotient) && std::trunc(quotient) == quotient;
}

// Declared ahead because the checks for arrays, objects and applicators call eval on subschemas
// while eval calls them.
bool eval(const Node& node, const json& value, Context& c, const Frame* at);

// Stops at the first bound that fails. Passing them all counts as one step of progress, however
// many bounds the node has.
bool numbers(const Node& node, const json& value, Context& c, const Frame* at) {
  long double x = detail::number_value(value);
  // Written as !(x >= limit) so that a NaN (possible in a value built in memory) fails too.
  if (node.minimum && !(x >= node.minimum->value)) {
    return fail(c, at, [&] { return "must be at least " + node.minimum->text; });
  }
  if (node.maximum && !(x <= node.maximum->value)) {
    return fail(c, at, [&] { return "must be at most " + node.maximum->text; });
  }
  if (node.exclusive_minimum && !(x > node.exclusive_minimum->value)) {
    return fail(c, at, [&] { return "must be greater than " + node.exclusive_minimum->text; });
  }
  if (node.exclusive_maximum && !(x < node.exclusive_maximum->value)) {
    return fail(c, at, [&] { return "must be less than " + node.exclusive_maximum->text; });
  }
  if (node.multiple_of && !multiple_of(value, *node.multiple_of)) {
    return fail(c, at, [&] { return "must be a multiple of " + node.multiple_of->text; });
  }
  ++c.progress;
  return true;
}

bool strings(const Node& node, const std::string& text, Context& c, const Frame* at) {
  // A code point takes 1 to 4 bytes, so the byte count often settles a length without counting.
  if (node.min_length) {
    std::uint64_t min = *node.min_length;
    // Fewer bytes than min cannot be enough characters, and at least 4 * min bytes always are. For
    // min 10, 9 bytes fail and 40 pass without counting, while 20 bytes have to be counted.
    if (text.size() < min || (text.size() / 4 < min && detail::code_points(text) < min)) {
      return fail(c, at, [&] { return "must be at least " + plural(min, "character", "characters") + " long"; });
    }
  }
  if (node.max_length) {
    std::uint64_t max = *node.max_length;
    // The mirror image: for max 10, up to 10 bytes pass and 44 bytes fail at once (44 / 4 = 11),
    // while 11 to 43 bytes are counted.
    if (text.size() > max && (text.size() / 4 > max || detail::code_points(text) > max)) {
      return fail(c, at, [&] { return "must be at most " + plural(max, "character", "characters") + " long"; });
    }
  }
  if (node.pattern) {
    // A subject that could not be checked fails validation like one that does not match, but with
    // a message of its own.
    switch (node.pattern->search(text, c.regex)) {
      case detail::MatchResult::match:
        break;
      case detail::MatchResult::no_match:
        return fail(c, at, [&] { return "does not match the pattern " + node.pattern->source(); });
      case detail::MatchResult::invalid_utf8:
        return fail(c, at, [] { return std::string("is not valid UTF-8"); });
      case detail::MatchResult::too_complex:
        return fail(c, at, [&] {
          return "is too complex to check against the pattern " + node.pattern->source();
        });
    }
  }
  ++c.progress;
  return true;
}

// The first pair of equal items, in the order of the later index.
bool unique(const json::array_t& items, Context& c, const Frame* at) {
  std::size_t first = 0, second = 0;
  bool found = false;
  // Short arrays are compared pair by pair, at most 120 comparisons for 16 items, without
  // allocating an index. The outer loop runs over the later index, so the first hit already has
  // the smallest one.
  if (items.size() <= 16) {
    for (std::size_t j = 1; j < items.size() && !found; ++j) {
      for (std::size_t i = 0; i < j && !found; ++i) {
        if (detail::json_equal(items[i], items[j])) {
          first = i;
          second = j;
          found = true;
        }
      }
    }
  } else {
    // Sorts positions instead of the items, which stay where they are and are only read. Equal
    // items end up next to each other, so comparing neighbours is enough.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort keeps equal items in their original order, so in each pair of neighbours
    // order[k - 1] is the earlier position.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return detail::json_compare(items[a], items[b]) < 0;
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
      // Keeps the pair whose later index is smallest, to report the same pair as the short path
      // would. If items 1 and 12 are equal and also 3 and 9, the result is 3 and 9.
      if (detail::json_compare(items[order[k - 1]], items[order[k]]) == 0 &&
          (!found || order[k] < second)) {
        first = order[k - 1];
        second = order[k];
        found = true;
      }
    }
  }
  if (!found) return true;
  return fail(c, at, [&] {
    return "must not contain equal items (items " + std::to_string(first) + " and " +
           std::to_string(second) + " are equal)";
  });
}

// Sizes are tested first, then each item, then uniqueness, so an error inside an item is reported
// before a duplicate.
bool arrays(const Node& node, const json& value, Context& c, const Frame* at) {
  const auto& items = value.get_ref<const json::array_t&>();
  if (node.min_items && items.size() < *node.min_items) {
    return fail(c, at, [&] { return "must have at least " + plural(*node.min_items, "item", "items"); });
  }
  if (node.max_items && items.size() > *node.max_items) {
    return fail(c, at, [&] { return "must have at most " + plural(*node.max_items, "item", "items"); });
  }
  const std::size_t prefix = node.prefix_items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Positions below the prefix length have their own schema; those after it share "items". With
    // no "items" schema the remaining positions are unconstrained and the loop ends.
    const Node* item = i < prefix ? node.prefix_items[i] : node.items;
    if (item == nullptr) break;
    // When "items" is false, an extra item is really a length error. With two prefix schemas a
    // third item gives "must have at most 2 items", reported at the array and not at the item.
    if (i >= prefix && item->kind == Node::Kind::always_false) {
      return fail(c, at, [&] { return "must have at most " + plural(prefix, "item", "items"); });
    }
    Frame here{at, nullptr, i};
    if (!eval(*item, items[i], c, &here)) return false;
  }
  if (node.unique_items && !unique(items, c, at)) return false;
  ++c.progress;
  return true;
}

// Checks one member against one schema. A schema that is plainly false is handled here so that the
// error names the property and points at the enclosing object; other errors get a location that
// includes the key. The key must be the instance's own string, since the Frame keeps a pointer to
// it.
bool member(const Node& schema, const std::string& key, const json& value, Context& c, const Frame* at) {
  if (schema.kind == Node::Kind::always_false) {
    return fail(c, at, [&] { return "property " + quoted(key) + " is not allowed"; });
  }
  Frame here{at, &key, 0};
  if (!eval(schema, value, c, &here)) return false;
  // Comes on top of the progress counted inside eval, so each member that fits brings a variant
  // closer.
  ++c.progress;
  return true;
}

// Declared members are checked before required and additional ones: their failures are the more
// specific, and a variant whose declared members fit counts as closer (see variants).
bool objects(const Node& node, const json& value, Context& c, const Frame* at) {
  const auto& members = value.get_ref<const json::object_t&>();
  const auto declared_end = node.properties.end();
  if (!node.properties.empty()) {
    // Instance members and the schema's "properties" are both sorted by name: one merge pass.
    auto declared = node.properties.begin();
    for (auto member_it = members.begin(); member_it != members.end() && declared != declared_end;) {
      // The side with the smaller name advances. With members a, c and declared b, c: a is
      // skipped, then b, then c is checked. This depends on both sides using the same string
      // order; otherwise declared members would be passed over unchecked.
      int order = member_it->first.compare(declared->first);
      if (order < 0) {
        ++member_it;
      } else if (order > 0) {
        ++declared;
      } else {
        if (!member(*declared->second, member_it->first, member_it->second, c, at)) return false;
        ++member_it;
        ++declared;
      }
    }
  }
  for (const std::string& name : node.required) {
    if (members.find(name) == members.end()) {
      return fail(c, at, [&] { return "required property " + quoted(name) + " is missing"; });
    }
    // Each required name that is present counts by itself, so a variant that misses only its last
    // one ranks above one that misses its first.
    ++c.progress;
  }
  if (!node.pattern_properties.empty() || node.additional_properties != nullptr ||
      node.property_names != nullptr) {
    // A new pass over all members, as the merge above may have stopped early. The cursor only
    // moves forward because the keys arrive in sorted order.
    auto declared = node.properties.begin();
    for (const auto& [key, child] : members) {
      if (const Node* names = node.property_names; names != nullptr) {
        if (names->kind == Node::Kind::always_false) {
          return fail(c, at, [&] { return "property " + quoted(key) + " is not allowed"; });
        }
        // The same string value is refilled for each key, so its buffer can be reused. Nothing
        // overwrites it during the check: the value checked is a string, and only objects use
        // c.name.
        if (!c.name.is_string()) c.name = std::string();
        c.name.get_ref<std::string&>().assign(key);
        if (!eval(*names, c.name, c, at)) {
          // The name has no location of its own, so eval is given the object's, and the text is
          // extended here to say which name failed. Without collect there is no text to extend.
          if (c.collect) c.what = "property name " + quoted(key) + " is invalid: " + c.what;
          return false;
        }
      }
      while (declared != declared_end && declared->first < key) ++declared;
      bool matched = declared != declared_end && declared->first == key;
      // All patterns are tried, not just the first that matches, and a declared property is
      // subject to them too. One member may thus be checked against several schemas.
      for (const auto& [regex, schema] : node.pattern_properties) {
        auto result = regex.search(key, c.regex);
        if (result == detail::MatchResult::no_match) continue;
        // An unfinished match fails the object. Treating it as no match would skip the pattern's
        // schema for this key.
        if (result != detail::MatchResult::match) {
          return fail(c, at, [&] {
            return "property name " + quoted(key) + " could not be checked against the pattern " +
                   regex.source();
          });
        }
        matched = true;
        if (!member(*schema, key, child, c, at)) return false;
      }
      // Applies only to a key that is neither declared nor matched by a pattern.
      if (!matched && node.additional_properties != nullptr &&
          !member(*node.additional_properties, key, child, c, at)) {
        return false;
      }
    }
  }
  for (const auto& [name, schema] : node.dependent_schemas) {
    // The presence of the name brings in a schema for the whole object, not for that member, hence
    // the unchanged value and location.
    if (members.find(name) != members.end() && !eval(*schema, value, c, at)) return false;
  }
  return true;
}

// The schema a chain of bare references ends at.
const Node* referenced(const Node* node) {
  // Stops at the first node with properties, const or enum of its own, since those are what the
  // scoring looks at. The hop limit ends the walk even if references form a loop.
  for (int hop = 0; hop < 16 && node->ref != nullptr && node->properties.empty() &&
                    node->const_value == nullptr && node->enum_values == nullptr;
       ++hop) {
    node = node->ref;
  }
  return node;
}

// How strongly an object instance claims a variant through its const/enum members (think "kind":
// "icon"): +1 for each such member that matches, -1 for each that does not.
int discriminator_score(const Node& variant, const json& value) {
  if (!value.is_object()) return 0;
  int score = 0;
  for (const auto& [name, schema] : referenced(&variant)->properties) {
    auto member = value.find(name);
    // An absent member says nothing about the variant and leaves the score as it is.
    if (member == value.end()) continue;
    const Node* rule = referenced(schema);
    // If the instance has "kind": "icon", a variant whose kind is the constant "icon" gains 1 and
    // one that demands "text" loses 1. Members without const or enum do not count.
    if (rule->const_value != nullptr) {
      score += detail::json_equal(*rule->const_value, *member) ? 1 : -1;
    } else if (rule->enum_values != nullptr) {
      const auto& allowed = rule->enum_values->get_ref<const json::array_t&>();
      bool listed = std::any_of(allowed.begin(), allowed.end(),
                                [&](const json& option) { return detail::json_equal(option, *member); });
      score += listed ? 1 : -1;
    }
  }
  return score;
}

// anyOf (exactly_one = false) and oneOf. When no variant matches, the message names the one that
// came closest: the best claimed by the instance's const/enum members, then the one that passed
// the most checks before failing. That choice is made only on the error path.
bool variants(const std::vector<const Node*>& list, bool exactly_one, const json& value, Context& c,
              const Frame* at) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const bool collect = c.collect;
  // A variant that fails is no error yet, so the first pass runs without messages. Each way out
  // below has to leave collect as it was found.
  c.collect = false;
  std::size_t first = kNone, second = kNone;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!eval(*list[i], value, c, at)) continue;
    if (first == kNone) {
      first = i;
      // anyOf is settled by the first match. oneOf has to go on looking for a second one, and
      // stops as soon as it finds it.
      if (!exactly_one) break;
    } else {
      second = i;
      break;
    }
  }
  if (first != kNone && second == kNone) {
    c.collect = collect;
    return true;
  }
  // Here collect was already off on entry, so nothing needs restoring, and the costly search for
  // the closest variant is skipped.
  if (!collect) return false;
  if (second != kNone) {
    c.collect = collect;
    return fail(c, at, [&] {
      return "matches more than one of the allowed variants (" + std::to_string(first + 1) + " and " +
             std::to_string(second + 1) + ")";
    });
  }
  // At this point no variant has matched. Each is run again, still silently, to see how far it
  // gets; progress is never reset, so the difference before and after is what counts.
  std::size_t best = 0;
  int best_score = 0;
  std::uint64_t best_progress = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    int score = discriminator_score(*list[i], value);
    std::uint64_t before = c.progress;
    eval(*list[i], value, c, at);
    std::uint64_t progress = c.progress - before;
    // The first variant is always taken, so that a negative score can still be the best one. After
    // that a higher score wins outright, progress only breaks ties, and a full tie keeps the
    // earlier variant: scores -1, 1, 0 pick the second whatever the progress.
    if (i == 0 || score > best_score || (score == best_score && progress > best_progress)) {
      best = i;
      best_score = score;
      best_progress = progress;
    }
  }
  c.collect = true;
  eval(*list[best], value, c, at);  // again, now with the message
  // With a single variant its own error is clearer than a list of one, so it stays unwrapped.
  if (list.size() == 1) return false;
  std::string where = pointer_text(at);
  // The inner location is repeated only when it lies deeper than this value. For a failure at
  // "/shape/size" inside "/shape", the text reads "(closest: /shape/size: ...)", reported at
  // "/shape".
  std::string inner = c.where == where ? c.what : c.where + ": " + c.what;
  c.where = std::move(where);
  c.what = "does not match any of the allowed variants (closest: " + inner + ")";
  return false;
}

// Runs the keywords that apply further schemas to this same value. The location stays the same,
// and the first one that fails decides.
bool applicators(const Node& node, const json& value, Context& c, const Frame* at) {
  if (node.ref != nullptr) {
    if (c.ref_depth >= kMaxRefDepth) {
      return fail(c, at, [] { return std::string("is nested too deeply to check"); });
    }
    // Decreased again whether or not the target matches, so a reference followed later starts from
    // the same depth. Returning in between would leave the count too high for the rest of the
    // validation.
    ++c.ref_depth;
    bool ok = eval(*node.ref, value, c, at);
    --c.ref_depth;
    if (!ok) return false;
  }
  for (const Node* part : node.all_of) {
    if (!eval(*part, value, c, at)) return false;
  }
  if (!node.any_of.empty() && !variants(node.any_of, false, value, c, at)) return false;
  if (!node.one_of.empty() && !variants(node.one_of, true, value, c, at)) return false;
  if (node.not_ != nullptr) {
    const bool collect = c.collect;
    // A failure inside "not" is the wanted outcome and must leave no message. The old setting
    // comes back before fail is called, or the error for a match would be lost.
    c.collect = false;
    bool matches = eval(*node.not_, value, c, at);
    c.collect = collect;
    if (matches) return fail(c, at, [] { return std::string("must not match the schema given under \"not\""); });
  }
  if (node.if_ != nullptr) {
    const bool collect = c.collect;
    c.collect = false;
    bool condition = eval(*node.if_, value, c, at);
    c.collect = collect;
    // The outcome of "if" only selects a branch and is no error in itself. A branch the schema
    // does not have is null, and the value then passes.
    const Node* branch = condition ? node.then_ : node.else_;
    if (branch != nullptr && !eval(*branch, value, c, at)) return false;
  }
  return true;
}

// Cheap and general checks come first: fixed true or false schemas, type, const and enum. Then
// come the checks for the value's own type, and last the applicators. Later steps rely on this
// order, as the type-specific functions fetch the stored value without testing its type again.
bool eval(const Node& node, const json& value, Context& c, const Frame* at) {
  if (node.kind != Node::Kind::checks) {
    if (node.kind == Node::Kind::always_true) return true;
    return fail(c, at, [] { return std::string("is not allowed here"); });
  }
  // One common bit is enough. For "integer" the double 1.0 has the number and integer bits and
  // passes, while 1.5 has only the number bit and fails.
  if (node.types != 0 && (type_bits(value, (node.types & detail::type_integer) != 0) & node.types) == 0) {
    return fail(c, at, [&] { return type_message(node.types, value); });
  }
  ++c.progress;
  if (node.const_value != nullptr && !detail::json_equal(*node.const_value, value)) {
    return fail(c, at, [&] { return "must be " + brief(*node.const_value); });
  }
  if (node.enum_values != nullptr) {
    const auto& allowed = node.enum_values->get_ref<const json::array_t&>();
    if (std::none_of(allowed.begin(), allowed.end(),
                     [&](const json& option) { return detail::json_equal(option, value); })) {
      return fail(c, at, [&] { return enum_message(*node.enum_values); });
    }
  }
  // Keywords for other types are ignored, as JSON Schema demands: a minimum says nothing about a
  // string. Null and booleans have no group of their own and go straight on to the applicators.
  switch (value.type()) {
    case json::value_t::object:
      if (node.object_checks && !objects(node, value, c, at)) return false;
      break;
    case json::value_t::array:
      if (node.array_checks && !arrays(node, value, c, at)) return false;
      break;
    case json::value_t::string:
      if (node.string_checks && !strings(node, value.get_ref<const std::string&>(), c, at)) return false;
      break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      if (node.number_checks && !numbers(node, value, c, at)) return false;
      break;
    default:
      break;
  }
  return !node.applicators || applicators(node, value, c, at);
}

}  // namespace

// Starts at the root with a null Frame and a new Context, whose scratch frees its PCRE2 data on
// return. An error at the root itself begins with "/: ".
std::optional<std::string> Schema::first_error(const nlohmann::json& instance) const {
  Context c;
  if (eval(*compiled_->root, instance, c, nullptr)) return std::nullopt;
  return c.where + ": " + c.what;
}

}  // namespace json_schema
