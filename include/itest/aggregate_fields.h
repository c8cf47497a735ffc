// Aggregates (plain structs) without operator<< are shown field by field,
// `{1, "a", {2, 3}}`, in declaration order: the fields are counted by how
// many initializers the type accepts and taken with a structured binding.
// Field names would need a macro or a newer compiler, so they are not shown.
// An aggregate with a base class, a reference member or more than 16 fields
// is shown by its type name; one with a C array member needs operator<<
// (its elements count as fields, which no binding can take).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

namespace itest {

template <class T>
std::string value_text(const T& value);

namespace detail {

inline constexpr std::size_t kMostFieldsShown = 16;

// Converts to anything: stands for one field's initializer in the checks
// below, never called. Defined all the same, because checking an initializer
// may instantiate a member's constructor template that names the conversion,
// which Clang refuses for a type of a local namespace otherwise.
struct AnyField {
  template <class T>
  operator T() const {
    throw;
  }
};

// Converts only to a base class of T, which only a first initializer that
// initializes a base accepts.
template <class T>
struct AnyBaseOf {
  template <class U>
  requires(std::is_base_of_v<U, T> && !std::is_same_v<U, T>) operator U() const { throw; }
};

template <class T, class Indices>
inline constexpr bool kInitializableWith = false;
template <class T, std::size_t... I>
inline constexpr bool kInitializableWith<T, std::index_sequence<I...>> = requires {
  T{(void(I), AnyField{})...};
};

// The number of fields of the aggregate T, or -1 when it has none that a
// brace list of at most kMostFieldsShown initializers fills.
template <class T, std::size_t N = kMostFieldsShown + 1>
constexpr int field_count() {
  if constexpr (kInitializableWith<T, std::make_index_sequence<N>>) {
    return N > kMostFieldsShown ? -1 : static_cast<int>(N);
  } else if constexpr (N == 0) {
    return -1;
  } else {
    return field_count<T, N - 1>();
  }
}

template <class T>
concept ShownByFields = std::is_aggregate_v<T> && std::is_class_v<T> && !requires {
  T{AnyBaseOf<T>{}};
}
&&(field_count<T>() >= 0);

// "{a, b, c}".
std::string fields_text(std::initializer_list<std::string> fields);
template <class... Fields>
std::string fields_text_of(const Fields&... fields) {
  return fields_text({value_text(fields)...});
}

// `fields(f0, f1, ...)` with references to the fields of `value`.
template <class T, class Fields>
auto with_fields(const T& value, const Fields& fields) {
  constexpr int N = field_count<T>();
  if constexpr (N == 0) {
    return fields();
  } else if constexpr (N == 1) {
    const auto& [a0] = value;
    return fields(a0);
  } else if constexpr (N == 2) {
    const auto& [a0, a1] = value;
    return fields(a0, a1);
  } else if constexpr (N == 3) {
    const auto& [a0, a1, a2] = value;
    return fields(a0, a1, a2);
  } else if constexpr (N == 4) {
    const auto& [a0, a1, a2, a3] = value;
    return fields(a0, a1, a2, a3);
  } else if constexpr (N == 5) {
    const auto& [a0, a1, a2, a3, a4] = value;
    return fields(a0, a1, a2, a3, a4);
  } else if constexpr (N == 6) {
    const auto& [a0, a1, a2, a3, a4, a5] = value;
    return fields(a0, a1, a2, a3, a4, a5);
  } else if constexpr (N == 7) {
    const auto& [a0, a1, a2, a3, a4, a5, a6] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6);
  } else if constexpr (N == 8) {
    const auto& [a0, a1, a2, a3, a4, a5, a6, a7] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6, a7);
  } else if constexpr (N == 9) {
    const auto& [a0, a1, a2, a3, a4, a5, a6, a7, a8] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6, a7, a8);
  } else if constexpr (N == 10) {
    const auto& [a0, a1, a2, a3, a4, a5, a6, a7, a8, a9] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
  } else if constexpr (N == 11) {
    const auto& [a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
  } else if constexpr (N == 12) {
    const auto& [a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
  } else if constexpr (N == 13) {
    const auto& [a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12);
  } else if constexpr (N == 14) {
    const auto& [a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13);
  } else if constexpr (N == 15) {
    const auto& [a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14);
  } else if constexpr (N == 16) {
    const auto& [a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15] = value;
    return fields(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15);
  }
}

template <class T>
std::string aggregate_text(const T& value) {
  return with_fields(value, [](const auto&... fields) { return fields_text_of(fields...); });
}

// The position of the field at `address` among the fields of `value`, or -1.
template <class T>
int field_index(const T& value, const void* address) {
  return with_fields(value, [&](const auto&... fields) {
    int index = 0;
    int found = -1;
    ((found = static_cast<const void*>(&fields) == address ? index : found, ++index), ...);
    return found;
  });
}

}  // namespace detail

}  // namespace itest
