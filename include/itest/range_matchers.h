// Matchers of containers and other ranges: their size, their elements.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "itest/matcher.h"

namespace itest {

namespace detail {

// Taken from `const T`, since `match` sees the range as const, then stripped of reference and
// const, so a `std::vector<int>` gives `int`.
template <class T>
using ElementOf = std::remove_cvref_t<std::ranges::range_reference_t<const T>>;

// A forward range may be walked again, which the matchers here rely on: they count the elements
// first and then visit them. With no matchers the fold is true, so `elements_are()` takes any
// forward range.
template <class T, class... Ms>
concept RangeMatchedBy = std::ranges::forward_range<const T> &&(MatcherFor<Ms, ElementOf<T>>&&...);

// `why` is written only on a mismatch; the matcher's own reason goes to `inner` first, so that it
// can be appended after the element's index and value.
template <class M, class E>
bool element_matches(const M& matcher, const E& element, std::size_t index, std::string& why) {
  std::string inner;
  if (matcher.match(element, inner)) return true;
  why = part_why("whose element #" + std::to_string(index), element, inner);
  return false;
}

// What is left over when elements and matchers (`matches`: row per element,
// column per matcher) are paired one to one as far as they can be; nothing
// when every one has its partner.
struct Unpaired {
  // The kind says what `index` counts: a column for MatcherMatchingNone, a row for
  // ElementMatchingNone. For NoPairing it is not read.
  enum class Kind { MatcherMatchingNone, ElementMatchingNone, NoPairing } kind;
  std::size_t index;
};
// `matches` is a square of side `count`, stored row by row: element r against matcher c is at r *
// count + c.
std::optional<Unpaired> unpaired(const std::vector<bool>& matches, std::size_t count);

}  // namespace detail

struct IsEmpty {
  std::string describe() const { return "is empty"; }
  template <class T>
  requires std::ranges::sized_range<const T>
  bool match(const T& value, std::string& why) const {
    // Sizes may come in different integer types, even signed ones; one type keeps the comparison
    // and the text uniform.
    const auto size = static_cast<std::size_t>(std::ranges::size(value));
    if (size == 0) return true;
    why = "whose size is " + std::to_string(size);
    return false;
  }
};
inline IsEmpty is_empty() {
  return {};
}

template <class M>
struct SizeIs {
  M size;

  std::string describe() const { return "has a size that " + size.describe(); }
  template <class T>
  requires std::ranges::sized_range<const T> && MatcherFor<M, std::size_t>
  bool match(const T& value, std::string& why) const {
    const auto actual = static_cast<std::size_t>(std::ranges::size(value));
    std::string inner;
    if (size.match(actual, inner)) return true;
    why = detail::nested_why("whose size is " + std::to_string(actual), inner);
    return false;
  }
};
// A plain number becomes an equality matcher, so `size_is(3)` and a matcher of sizes both work.
template <class M>
SizeIs<detail::MatcherOf<M>> size_is(M&& size) {
  return {detail::as_matcher(std::forward<M>(size))};
}

template <class M>
struct Contains {
  M element;

  std::string describe() const { return "has an element that " + element.describe(); }
  template <class T>
  requires detail::RangeMatchedBy<T, M>
  bool match(const T& value, std::string&) const {
    std::string ignored;
    for (const auto& each : value) {
      if (element.match(each, ignored)) return true;
    }
    return false;
  }
};
template <class M>
Contains<detail::MatcherOf<M>> contains(M&& element) {
  return {detail::as_matcher(std::forward<M>(element))};
}

// Stops at the first element that fails, so the reason names that one. An empty range matches.
template <class M>
struct Each {
  M element;

  std::string describe() const { return "every element " + element.describe(); }
  template <class T>
  requires detail::RangeMatchedBy<T, M>
  bool match(const T& value, std::string& why) const {
    std::size_t index = 0;
    for (const auto& each : value) {
      if (!detail::element_matches(element, each, index++, why)) return false;
    }
    return true;
  }
};
template <class M>
Each<detail::MatcherOf<M>> each(M&& element) {
  return {detail::as_matcher(std::forward<M>(element))};
}

template <class... Ms>
struct ElementsAre {
  std::tuple<Ms...> elements;

  std::string describe() const {
    return detail::listed_descriptions("has " + std::to_string(sizeof...(Ms)) + " elements: ", elements, ", ",
                                       true);
  }
  template <class T>
  requires detail::RangeMatchedBy<T, Ms...>
  bool match(const T& value, std::string& why) const {
    // Must come before the walk below, which advances once per matcher and relies on there being
    // exactly as many elements.
    const auto size = static_cast<std::size_t>(std::ranges::distance(value));
    if (size != sizeof...(Ms)) {
      why = "which has " + std::to_string(size) + " elements";
      return false;
    }
    auto element = std::ranges::begin(value);
    std::size_t index = 0;
    bool matched = true;
    // The comma fold runs left to right. After a mismatch `matched &&` skips the remaining
    // matchers, so `why` keeps the first reason: `elements_are(1, 2, 3)` on [1, 5, 6] reports
    // element #1 and never tests 6.
    std::apply(
        [&](const Ms&... each) {
          ((matched = matched && detail::element_matches(each, *element, index, why), ++element, ++index),
           ...);
        },
        elements);
    return matched;
  }
};
template <class... Ms>
ElementsAre<detail::MatcherOf<Ms>...> elements_are(Ms&&... elements) {
  // The outer braces initialize the struct, the inner ones its tuple.
  return {{detail::as_matcher(std::forward<Ms>(elements))...}};
}

// As many elements as matchers, each matched by a matcher of its own.
template <class... Ms>
struct UnorderedElementsAre {
  std::tuple<Ms...> elements;

  std::string describe() const {
    return detail::listed_descriptions(
        "has " + std::to_string(sizeof...(Ms)) + " elements in any order: ", elements, ", ", false);
  }
  template <class T>
  requires detail::RangeMatchedBy<T, Ms...>
  bool match(const T& value, std::string& why) const {
    constexpr std::size_t count = sizeof...(Ms);
    const auto size = static_cast<std::size_t>(std::ranges::distance(value));
    if (size != count) {
      why = "which has " + std::to_string(size) + " elements";
      return false;
    }
    // The whole table is needed because taking the first fit can go wrong: for elements [1, 2] and
    // the matchers "above 0" and "equals 1", giving 1 to the first leaves 2 without a partner,
    // though the swapped pairing works.
    std::vector<bool> matches(count * count);
    std::size_t row = 0;
    std::string ignored;
    for (const auto& element : value) {
      std::size_t column = 0;
      std::apply(
          [&](const Ms&... each) { ((matches[row * count + column++] = each.match(element, ignored)), ...); },
          elements);
      ++row;
    }
    const std::optional<detail::Unpaired> left_over = detail::unpaired(matches, count);
    if (!left_over) return true;
    why = left_over_why(value, *left_over);
    return false;
  }

 private:
  template <class T>
  std::string left_over_why(const T& value, detail::Unpaired left_over) const {
    switch (left_over.kind) {
      case detail::Unpaired::Kind::MatcherMatchingNone: {
        std::string description;
        std::size_t index = 0;
        // A tuple cannot be indexed by a runtime number, so the fold visits every matcher and
        // describes only the one whose position equals the index.
        std::apply(
            [&](const Ms&... each) {
              ((index++ == left_over.index ? void(description = each.describe()) : void()), ...);
            },
            elements);
        return "where no element matches (" + description + ")";
      }
      case detail::Unpaired::Kind::ElementMatchingNone:
        return "whose element #" + std::to_string(left_over.index) + " (" +
               value_text(*std::ranges::next(std::ranges::begin(value), left_over.index)) +
               ") matches none of them";
      // Each side has some match, yet they compete: elements [1, 1, 2] against matchers for 1, 2
      // and 2 leave one 1 over.
      case detail::Unpaired::Kind::NoPairing: break;
    }
    return "where no pairing gives each element a matcher of its own";
  }
};
template <class... Ms>
UnorderedElementsAre<detail::MatcherOf<Ms>...> unordered_elements_are(Ms&&... elements) {
  return {{detail::as_matcher(std::forward<Ms>(elements))...}};
}

}  // namespace itest
