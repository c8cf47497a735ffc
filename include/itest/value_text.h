// How a failing check shows a value: text quoted with escapes, numbers in
// their shortest exact form, paths quoted, optionals and variants by the
// value they hold, anything with `operator<<` (or a std::formatter) as that
// prints it, enumerations by their enumerator's name (`Color::red`, else
// `Color(7)`), pairs, tuples and containers element by element, plain structs
// field by field (`{1, "a"}`, see itest/aggregate_fields.h), and anything else
// by its type name.
#pragma once

#include <concepts>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

#include "itest/aggregate_fields.h"
#include "itest/enumerator_names.h"

#if __has_include(<format>)
#include <format>
#endif

namespace itest {

namespace detail {

std::string quoted_text(std::string_view text, char quote);
std::string number_text(long double value);
std::string number_text(double value);
std::string number_text(float value);
std::string readable_type_name(const std::type_info& type);

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

// An operator<< of the type's own; for an unscoped enumeration, not the
// stream's for the integer it converts to (an exact match beats the
// stream's several character overloads, which tie).
template <class T>
concept HasOwnStreamOperator = requires(std::ostream& out, const T& value) {
  operator<<(out, value);
};

#if defined(__cpp_lib_format)
template <class T>
concept Formattable = std::is_default_constructible_v<std::formatter<T, char>>;
#else
template <class T>
concept Formattable = false;
#endif

template <class T>
concept TextLike =
    std::convertible_to<const T&, std::string_view> && !std::is_pointer_v<T> && !std::is_array_v<T>;

template <class T>
concept PairLike = requires(const T& pair) {
  pair.first;
  pair.second;
};

template <class T>
concept TupleLike = requires {
  std::tuple_size<T>::value;
};

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool kIsVariant = false;
template <class... Ts>
inline constexpr bool kIsVariant<std::variant<Ts...>> = true;

template <class T>
concept CharType = std::same_as<T, char> || std::same_as<T, wchar_t> || std::same_as<T, char8_t> ||
    std::same_as<T, char16_t> || std::same_as<T, char32_t>;

}  // namespace detail

template <class T>
std::string value_text(const T& value);

namespace detail {

template <class Tuple>
std::string tuple_text(const Tuple& tuple) {
  std::string text = "(";
  std::apply(
      [&](const auto&... elements) {
        bool first = true;
        ((text += (first ? "" : ", ") + value_text(elements), first = false), ...);
      },
      tuple);
  return text + ")";
}

}  // namespace detail

template <class T>
std::string value_text(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char>) {
    return detail::quoted_text(std::string_view(&value, 1), '\'');
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return "nullptr";
  } else if constexpr (std::is_array_v<T> &&
                       std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) {
    return detail::quoted_text(std::string_view(value), '"');
  } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    return value == nullptr ? "nullptr" : detail::quoted_text(value, '"');
  } else if constexpr (detail::TextLike<T>) {
    return detail::quoted_text(std::string_view(value), '"');
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return detail::quoted_text(value.string(), '"');
  } else if constexpr (detail::kIsOptional<T>) {
    return value ? value_text(*value) : "nullopt";
  } else if constexpr (detail::kIsVariant<T>) {
    if (value.valueless_by_exception()) return "valueless variant";
    return std::visit([](const auto& held) { return value_text(held); }, value);
  } else if constexpr (std::integral<T> && !detail::CharType<T>) {
    return std::to_string(value);
  } else if constexpr (std::floating_point<T>) {
    return detail::number_text(value);
  } else if constexpr (std::is_enum_v<T> && !detail::HasOwnStreamOperator<T>) {
    const std::string_view name = detail::EnumeratorNames<T>::of(value);
    if (!name.empty()) return detail::readable_type_name(typeid(T)) + "::" + std::string(name);
    return detail::readable_type_name(typeid(T)) + "(" +
           std::to_string(+static_cast<std::underlying_type_t<T>>(value)) + ")";
  } else if constexpr (detail::Streamable<T>) {
    std::ostringstream out;
    out << value;
    return std::move(out).str();
  } else if constexpr (detail::Formattable<T>) {
#if defined(__cpp_lib_format)
    return std::format("{}", value);
#endif
  } else if constexpr (detail::PairLike<T>) {
    return "(" + value_text(value.first) + ", " + value_text(value.second) + ")";
  } else if constexpr (std::ranges::input_range<const T>) {
    std::string text = "[";
    bool first = true;
    for (const auto& element : value) {
      if (!first) text += ", ";
      first = false;
      text += value_text(element);
    }
    return text + "]";
  } else if constexpr (detail::TupleLike<T>) {
    return detail::tuple_text(value);
  } else if constexpr (detail::ShownByFields<T>) {
    return detail::aggregate_text(value);
  } else {
    return "<" + detail::readable_type_name(typeid(T)) + ">";
  }
}

}  // namespace itest
