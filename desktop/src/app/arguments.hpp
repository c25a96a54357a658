#pragma once
// Reading a command's arguments from the page's JSON object, one key at a time and before the
// command does anything else. A missing or ill-typed argument is refused with a message that names
// the command and the key, so the page learns exactly which argument was wrong. The object is the
// command's own, so a value it keeps whole is taken out of it rather than copied.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

class Arguments {
 public:
  Arguments(std::string_view command, nlohmann::json& args) : command_(command), args_(args) {}

  std::expected<std::string, std::string> string(std::string_view key) const;
  std::expected<std::uint64_t, std::string> unsigned64(std::string_view key) const;
  // Absent and null both mean none; any other value must have the stated type.
  std::expected<std::optional<std::string>, std::string> optional_string(std::string_view key) const;
  std::expected<std::optional<std::uint64_t>, std::string> optional_unsigned64(std::string_view key) const;
  // Any value, moved out of the arguments (the key is left holding null).
  std::expected<nlohmann::json, std::string> take(std::string_view key);
  // An object whose every value is a string, ordered by key.
  std::expected<std::map<std::string, std::string>, std::string> string_map(std::string_view key) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  std::string missing(std::string_view key) const;
  std::string invalid(std::string_view key, const nlohmann::json& found, std::string_view expected) const;

  std::string_view command_;
  nlohmann::json& args_;
};

}  // namespace app
