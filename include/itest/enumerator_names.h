// The name of an enumeration's value, found at compile time: each value from
// -128 to 255 (within the underlying type's range) is given to a function
// template whose __PRETTY_FUNCTION__ spells it as its enumerator
// (`ns::Color::red`) where it has one, and as a cast (`(ns::Color)7`) where
// not. GCC 12 and Clang 14 spell both so; other values have no name here.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

namespace itest::detail {

// "red" for Color::red; "" for a value no enumerator has.
template <auto Value>
constexpr std::string_view enumerator_name() {
  // "... [with auto Value = ns::Color::red]" (GCC), "... [Value = ns::Color::red]" (Clang).
  constexpr std::string_view function = __PRETTY_FUNCTION__;
  constexpr std::size_t start = function.find("Value = ") + 8;
  constexpr std::string_view spelled = function.substr(start, function.find_first_of(";]", start) - start);
  // A cast ends in its number after the last ')'; a name in an anonymous
  // namespace has one too, followed by "::".
  constexpr std::size_t paren = spelled.rfind(')');
  if constexpr (paren != std::string_view::npos && paren + 1 < spelled.size() &&
                (spelled[paren + 1] == '-' || (spelled[paren + 1] >= '0' && spelled[paren + 1] <= '9'))) {
    return {};
  } else {
    constexpr std::size_t colons = spelled.rfind("::");
    return colons == std::string_view::npos ? spelled : spelled.substr(colons + 2);
  }
}

template <class E>
struct EnumeratorNames {
  using Underlying = std::underlying_type_t<E>;
  static constexpr long long kFirst = std::cmp_less(std::numeric_limits<Underlying>::min(), -128)
                                          ? -128
                                          : std::numeric_limits<Underlying>::min();
  static constexpr long long kLast = std::cmp_greater(std::numeric_limits<Underlying>::max(), 255)
                                         ? 255
                                         : std::numeric_limits<Underlying>::max();

  template <std::size_t... I>
  static constexpr auto scan(std::index_sequence<I...>) {
    return std::array<std::string_view, sizeof...(I)>{
        enumerator_name<static_cast<E>(kFirst + static_cast<long long>(I))>()...};
  }
  static constexpr auto kNames =
      scan(std::make_index_sequence<static_cast<std::size_t>(kLast - kFirst + 1)>());

  static constexpr std::string_view of(E value) {
    const auto number = static_cast<Underlying>(value);
    if (std::cmp_less(number, kFirst) || std::cmp_greater(number, kLast)) return {};
    return kNames[static_cast<std::size_t>(static_cast<long long>(number) - kFirst)];
  }
};

}  // namespace itest::detail
