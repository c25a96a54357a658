/*
 * Looks up each key in the command's JSON object and either converts the value or builds the
 * refusal text. The typed readers share find() for the lookup, and missing() and invalid() for the
 * messages. The optional readers settle absence and null themselves, then hand over to the strict
 * ones. Only take() changes the object, so a key must not be read again after it.
 */
#include "app/arguments.hpp"

namespace app {
namespace {

// Names the found value for invalid(): 3.5 gives "floating point `3.5`", while an array or object
// is named by kind alone, so its contents stay out of the message.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

const nlohmann::json* Arguments::find(std::string_view key) const {
  // Arguments that are not an object hold no keys, so a required key is then reported as missing,
  // not as ill-typed.
  if (!args_.is_object()) return nullptr;
  const auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

std::string Arguments::missing(std::string_view key) const {
  return "command " + std::string(command_) + " missing required key " + std::string(key);
}

std::string Arguments::invalid(std::string_view key, const nlohmann::json& found,
                               std::string_view expected) const {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
         "`: invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::expected<std::string, std::string> Arguments::string(std::string_view key) const {
  const auto* value = find(key);
  if (!value) return std::unexpected(missing(key));
  if (!value->is_string()) return std::unexpected(invalid(key, *value, "a string"));
  return value->get<std::string>();
}

std::expected<std::uint64_t, std::string> Arguments::unsigned64(std::string_view key) const {
  const auto* value = find(key);
  if (!value) return std::unexpected(missing(key));
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // The JSON library keeps signed and unsigned integers apart, so a signed 5 is accepted here and
  // -1 is refused. A 5.0 is a float and is refused as well.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  }
  return std::unexpected(invalid(key, *value, "u64"));
}

std::expected<std::optional<std::string>, std::string> Arguments::optional_string(std::string_view key) const {
  const auto* value = find(key);
  // Null has to be caught before string(), which would refuse it as an invalid type.
  if (!value || value->is_null()) return std::optional<std::string>();
  return string(key);
}

std::expected<std::optional<std::uint64_t>, std::string> Arguments::optional_unsigned64(
    std::string_view key) const {
  const auto* value = find(key);
  if (!value || value->is_null()) return std::optional<std::uint64_t>();
  return unsigned64(key);
}

std::expected<nlohmann::json, std::string> Arguments::take(std::string_view key) {
  if (!find(key)) return std::unexpected(missing(key));
  // The key stays in the object, so a second take() succeeds with null instead of reporting it
  // missing.
  return std::move(*args_.find(key));
}

std::expected<std::map<std::string, std::string>, std::string> Arguments::string_map(std::string_view key) const {
  const auto* value = find(key);
  if (!value) return std::unexpected(missing(key));
  if (!value->is_object()) return std::unexpected(invalid(key, *value, "a map of strings"));
  std::map<std::string, std::string> result;
  for (const auto& [name, item] : value->items()) {
    // One bad entry refuses the whole map, and the message carries the map's key, not the entry's
    // name.
    if (!item.is_string()) return std::unexpected(invalid(key, item, "a string"));
    result.emplace(name, item.get<std::string>());
  }
  return result;
}

}  // namespace app
