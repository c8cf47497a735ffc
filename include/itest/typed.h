// One test per type: a body written once over a type parameter, registered as
// a test of its own for each type, named "base<int>", "base<long>", ... (the
// type as the compiler names it, or a label given with itest::type_label).
// Each is selected, listed, sharded and reported on its own.
//
//   const auto sizes = itest::test_types<int, long, Big>("buffer::sizes", []<class T>() {
//     itest::check_eq(Buffer<T>(4).size(), 4u);
//   }, itest::type_label<Big>("big"));
//
// A body taking a fixture of the type, `[]<class T>(Stack<T>& s) { ... }`, gets
// a fresh one for each test. Attributes may be given among the labels.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "itest/each.h"
#include "itest/registration.h"
#include "itest/value_text.h"

namespace itest {

// A name for `T` in the names of typed tests, instead of the compiler's.
template <class T>
struct TypeLabel {
  std::string_view text;
};
template <class T>
constexpr TypeLabel<T> type_label(std::string_view text) {
  return {text};
}

namespace detail {

// A name and where the call that gave it stands: the position is taken at the
// caller although labels and attributes may follow the body.
struct NamedHere {
  std::string_view name;
  CallSite where;

  template <class Text>
  requires std::convertible_to<const Text&, std::string_view> NamedHere(const Text& text,
                                                                        CallSite here = CallSite::current())
      : name(text), where(here) {}
};

template <class Option, class... Types>
inline constexpr bool kTypedTestOption = std::is_same_v<Option, Attributes> ||
                                         (std::is_same_v<Option, TypeLabel<Types>> || ...);

template <class T, class Option>
void take_label(std::string& label, const Option& option) {
  if constexpr (std::is_same_v<Option, TypeLabel<T>>) label = std::string(option.text);
}
template <class Option>
void take_attributes(Attributes& attributes, const Option& option) {
  if constexpr (std::is_same_v<Option, Attributes>) attributes = attributes | option;
}

template <class T, class... Options>
std::string typed_test_name(std::string_view base, const Options&... options) {
  std::string label = readable_type_name(typeid(T));
  (take_label<T>(label, options), ...);
  return std::string(base) + "<" + label + ">";
}

// Calls a typed body for `T`: with nothing, or with a fresh fixture that lives
// for this call only.
template <class T, class Body>
TestResult call_typed_body(Body& body) {
  if constexpr (requires { body.template operator()<T>(); }) {
    return result_of([&] { return body.template operator()<T>(); });
  } else {
    using Fixture = typename FixtureParameter<decltype(&Body::template operator()<T>)>::type;
    static_assert(
        !std::is_void_v<Fixture> && !std::is_const_v<Fixture> && std::is_default_constructible_v<Fixture>,
        "a typed test body is `[]<class T>()` or `[]<class T>(F<T>&)` for a default-constructible fixture "
        "F<T>");
    Fixture fixture;
    return result_of([&] { return body.template operator()<T>(fixture); });
  }
}

template <class T, class Body>
RunFunction typed_run_function(Body* body) {
  return RunFunction::of_stateful(
      RunFunction::Kind::Test,
      [](void* state, BenchTimer*) -> TestResult { return call_typed_body<T>(*static_cast<Body*>(state)); },
      body);
}

}  // namespace detail

template <class... Types, class Body, class... Options>
[[nodiscard]] TableRegistration test_types(detail::NamedHere base, Body body, const Options&... options) {
  static_assert(sizeof...(Types) > 0, "itest::test_types: name at least one type");
  static_assert((detail::kTypedTestOption<Options, Types...> && ...),
                "itest::test_types: after the body come itest::type_label<T>(text) for one of the types, "
                "and attributes");
  Attributes attributes;
  (detail::take_attributes(attributes, options), ...);
  // Kept for the life of the program, as a registration's body is.
  auto* kept = new Body(std::move(body));
  (detail::register_test(detail::typed_test_name<Types>(base.name, options...),
                         detail::typed_run_function<Types>(kept), attributes, base.where),
   ...);
  return TableRegistration(sizeof...(Types));
}

}  // namespace itest
