// Where two values that are not equal first differ, for the values whose
// whole text does not show it at a glance: text longer than a line, and
// containers of more than a few elements. Shown as the index and a short
// window of both sides around it:
//
//   first difference at index 83:
//     left: ..."as written, wit"...
//    right: ..."as written; wit"...
#pragma once

#include <cstddef>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "itest/relations.h"
#include "itest/value_text.h"

namespace itest::detail {

// What stands before each side's window, padded to one width.
struct SideLabels {
  std::string_view left;
  std::string_view right;
};

// "" for text of at most a line, or text that is equal.
std::string text_difference(std::string_view left, std::string_view right, SideLabels labels);
// "first difference at {where}:", then each side's window under its label.
std::string difference_text(std::string_view where, std::string_view left_window,
                            std::string_view right_window, SideLabels labels);
// "[..., a, b, c, ...]": the elements of a window, marked where it was cut.
std::string window_text(const std::vector<std::string>& elements, bool cut_before, bool cut_after);

inline constexpr std::size_t kFewElements = 8;
inline constexpr std::size_t kElementsAroundDifference = 3;

template <class Range>
std::string element_window(const Range& range, std::size_t index) {
  const std::size_t first = index > kElementsAroundDifference ? index - kElementsAroundDifference : 0;
  std::vector<std::string> elements;
  std::size_t at = 0;
  for (const auto& element : range) {
    if (at > index + kElementsAroundDifference) return window_text(elements, first > 0, true);
    if (at >= first) elements.push_back(value_text(element));
    ++at;
  }
  return window_text(elements, first > 0, false);
}

template <class L, class R>
std::string range_difference(const L& left, const R& right, SideLabels labels) {
  if (static_cast<std::size_t>(std::ranges::distance(left)) <= kFewElements &&
      static_cast<std::size_t>(std::ranges::distance(right)) <= kFewElements)
    return {};
  auto l = std::ranges::begin(left);
  auto r = std::ranges::begin(right);
  std::size_t index = 0;
  while (l != std::ranges::end(left) && r != std::ranges::end(right) && relation_holds<Equal>(*l, *r)) {
    ++l;
    ++r;
    ++index;
  }
  if (l == std::ranges::end(left) && r == std::ranges::end(right)) return {};
  return difference_text("element #" + std::to_string(index), element_window(left, index),
                         element_window(right, index), labels);
}

template <class L, class R>
std::string first_difference(const L& left, const R& right, SideLabels labels) {
  if constexpr (ComparedAsText<L> && ComparedAsText<R>) {
    return text_difference(std::string_view(left), std::string_view(right), labels);
  } else if constexpr (std::ranges::forward_range<const L> && std::ranges::forward_range<const R>) {
    using LeftElement = std::ranges::range_value_t<const L>;
    using RightElement = std::ranges::range_value_t<const R>;
    if constexpr (Comparable<LeftElement, RightElement, Equal::Relation>) {
      return range_difference(left, right, labels);
    } else {
      return {};
    }
  } else {
    return {};
  }
}

}  // namespace itest::detail
