// Tables of the names an enum's values are written as, and the lookups
// both ways.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace rtx {

template <typename E, std::size_t N>
using NameTable = std::array<std::pair<E, std::string_view>, N>;

// True when a and b are equal but for the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The name of value; the first row's name when the table lacks it.
template <typename E, std::size_t N>
std::string_view name_in(const NameTable<E, N>& table, E value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return table[0].second;
}

// The value named name (ASCII case ignored), or nothing.
template <typename E, std::size_t N>
std::optional<E> value_named(const NameTable<E, N>& table, std::string_view name) {
  for (const auto& [v, known] : table) {
    if (equal_ignoring_case(name, known)) return v;
  }
  return std::nullopt;
}

}  // namespace rtx
