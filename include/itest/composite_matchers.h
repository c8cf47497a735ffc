// Matchers made of other matchers: combinations, negation, and matchers of a
// part of a value (a field, what a getter returns, what an optional holds).
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "itest/matcher.h"

namespace itest {

// Combines matchers into larger ones: each factory function turns its arguments into matchers with
// detail::as_matcher and stores them in a small aggregate. Its describe() joins the wording of the
// parts, and its match() passes the value, or a part of it, down to them. On failure the reason
// travels back up through `why`, wrapped in the context of each level, except that a negation
// leaves `why` untouched. The match() templates are constrained on what they hold, so a value the
// inner matchers can't take is ruled out at compile time.
template <class... Ms>
struct AllOf {
  std::tuple<Ms...> matchers;

  std::string describe() const { return detail::listed_descriptions("", matchers, " and ", false); }
  template <class T>
  requires(MatcherFor<Ms, T>&&...) bool match(const T& value, std::string& why) const {
    bool matched = true;
    // The fold runs left to right and `matched &&` skips the rest after a failure, so `why` keeps
    // the reason of the first matcher that failed. With no matchers the result stays true.
    std::apply(
        [&](const Ms&... each) { ((matched = matched && matches_or_says_why(each, value, why)), ...); },
        matchers);
    return matched;
  }

 private:
  template <class M, class T>
  static bool matches_or_says_why(const M& matcher, const T& value, std::string& why) {
    std::string inner;
    if (matcher.match(value, inner)) return true;
    why = detail::nested_why("which fails (" + matcher.describe() + ")", inner);
    return false;
  }
};
template <class... Ms>
AllOf<detail::MatcherOf<Ms>...> all_of(Ms&&... matchers) {
  // The outer braces initialize the aggregate, the inner ones its tuple.
  return {{detail::as_matcher(std::forward<Ms>(matchers))...}};
}

template <class... Ms>
struct AnyOf {
  std::tuple<Ms...> matchers;

  std::string describe() const { return detail::listed_descriptions("", matchers, " or ", false); }
  template <class T>
  requires(MatcherFor<Ms, T>&&...) bool match(const T& value, std::string& why) const {
    std::string ignored;
    // Stops at the first match; an empty pack folds to false, so any_of() without arguments
    // matches nothing.
    const bool matched =
        std::apply([&](const Ms&... each) { return (each.match(value, ignored) || ...); }, matchers);
    if (!matched) why = "which matches none of them";
    return matched;
  }
};
template <class... Ms>
AnyOf<detail::MatcherOf<Ms>...> any_of(Ms&&... matchers) {
  return {{detail::as_matcher(std::forward<Ms>(matchers))...}};
}

template <class M>
struct Not {
  M matcher;

  std::string describe() const { return "not (" + matcher.describe() + ")"; }
  template <class T>
  requires MatcherFor<M, T>
  bool match(const T& value, std::string&) const {
    // A reason the inner matcher writes explains its mismatch, which is a pass here, so it is
    // dropped.
    std::string ignored;
    return !matcher.match(value, ignored);
  }
};
template <class M>
Not<detail::MatcherOf<M>> not_(M&& matcher) {
  return {detail::as_matcher(std::forward<M>(matcher))};
}

// A data member of a class, or what a getter (any function of the value)
// returns, judged by a matcher; a name given to it shows in the reasons.
template <class Part, class M>
struct PartIs {
  // The factories below fill these members by position, so their order matters.
  Part part;
  // A view, which must outlive the matcher: the factories pass string literals. `name` is an owned
  // copy because it comes from the caller.
  std::string_view kind;  // "field", "property"
  std::string name;
  M matcher;

  std::string describe() const {
    return "has " + (name.empty() ? "a " + std::string(kind) : std::string(kind) + " `" + name + "`") +
           " that " + matcher.describe();
  }
  template <class T>
  requires std::invocable<const Part&, const T&> &&
      MatcherFor<M, std::remove_cvref_t<std::invoke_result_t<const Part&, const T&>>>
  bool match(const T& value, std::string& why) const {
    // For a data member this refers to the field inside `value`, whose address part_name needs;
    // for a getter that returns by value, the reference keeps the temporary alive.
    const auto& actual = std::invoke(part, value);
    std::string inner;
    if (matcher.match(actual, inner)) return true;
    why = detail::part_why("whose " + std::string(kind) + part_name(value, actual), actual, inner);
    return false;
  }

 private:
  // " `name`", or for an unnamed field of a plain struct " #2" (its place).
  template <class T, class Actual>
  std::string part_name(const T& value, const Actual& actual) const {
    if (!name.empty()) return " `" + name + "`";
    if constexpr (std::is_member_object_pointer_v<Part> && detail::ShownByFields<T>) {
      // Counts from zero: for the second field of a plain struct the reason says "whose field #1".
      const int index = detail::field_index(value, &actual);
      if (index >= 0) return " #" + std::to_string(index);
    }
    return {};
  }
};
// Requiring an object type keeps out pointers to member functions, which property() can take as
// getters.
template <class C, class F, class M>
requires std::is_object_v<F> PartIs<F C::*, detail::MatcherOf<M>> field(F C::*member, M&& matcher) {
  return {member, "field", "", detail::as_matcher(std::forward<M>(matcher))};
}
template <class C, class F, class M>
requires std::is_object_v<F> PartIs<F C::*, detail::MatcherOf<M>> field(std::string_view name, F C::*member,
                                                                        M&& matcher) {
  return {member, "field", std::string(name), detail::as_matcher(std::forward<M>(matcher))};
}
template <class Getter, class M>
PartIs<std::decay_t<Getter>, detail::MatcherOf<M>> property(Getter&& getter, M&& matcher) {
  return {std::forward<Getter>(getter), "property", "", detail::as_matcher(std::forward<M>(matcher))};
}
template <class Getter, class M>
PartIs<std::decay_t<Getter>, detail::MatcherOf<M>> property(std::string_view name, Getter&& getter,
                                                            M&& matcher) {
  return {std::forward<Getter>(getter), "property", std::string(name),
          detail::as_matcher(std::forward<M>(matcher))};
}

template <class M>
struct OptionalWith {
  M held;

  std::string describe() const { return "has a value that " + held.describe(); }
  // Accepts any type with has_value() and a const operator*, not just std::optional.
  template <class T>
  requires requires(const T& value) {
    { value.has_value() } -> std::convertible_to<bool>;
  } && MatcherFor<M, std::remove_cvref_t<decltype(*std::declval<const T&>())>>
  bool match(const T& value, std::string& why) const {
    // Must come before `*value` below, since dereferencing an empty std::optional is undefined.
    if (!value.has_value()) {
      why = "which holds no value";
      return false;
    }
    std::string inner;
    if (held.match(*value, inner)) return true;
    why = detail::nested_why("whose value doesn't match", inner);
    return false;
  }
};
template <class M>
OptionalWith<detail::MatcherOf<M>> optional_with(M&& held) {
  return {detail::as_matcher(std::forward<M>(held))};
}

}  // namespace itest
