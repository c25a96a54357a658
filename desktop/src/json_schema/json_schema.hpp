#pragma once
// A JSON Schema (draft 2020-12) validator: a schema is compiled once into a tree of keyword checks
// and can then validate any number of instances from any number of threads. Compiling refuses a
// keyword it does not implement, so nothing in a schema is ever silently ignored. Patterns are
// ECMA-262 style regular expressions run by PCRE2 with JIT.
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace json_schema {

class Schema {
 public:
  static std::expected<Schema, std::string> compile(const nlohmann::json& schema);

  // The first error found, as a readable text naming where in the instance it is; nothing when the
  // instance is valid.
  std::optional<std::string> first_error(const nlohmann::json& instance) const;
  bool valid(const nlohmann::json& instance) const { return !first_error(instance).has_value(); }

  struct Compiled;

 private:
  explicit Schema(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace json_schema
