#pragma once
// Value semantics of JSON Schema on nlohmann values: numbers are compared by their mathematical
// value whatever their storage (1 == 1.0, int64 vs uint64 vs double), also inside arrays and objects.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json_schema::detail {

// Exact for every int64, uint64 and double: long double holds 64 significant bits on the targets
// this builds for (x86-64's 80-bit format).
long double number_value(const nlohmann::json& number);

// An integer value: an integer type, or a finite double without a fractional part.
bool is_integral(const nlohmann::json& number);

bool json_equal(const nlohmann::json& a, const nlohmann::json& b);

// A total order consistent with json_equal (equal values compare 0); used to find duplicates.
int json_compare(const nlohmann::json& a, const nlohmann::json& b);

// Code points in a UTF-8 string (the length JSON Schema means), not bytes.
std::size_t code_points(std::string_view utf8);

// Well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF); quick on ASCII.
bool valid_utf8(std::string_view text);

// Appends a name as one JSON Pointer token ("~" as "~0", "/" as "~1").
void append_pointer_token(std::string& out, std::string_view token);

}  // namespace json_schema::detail
