/*
 * Builds the short texts that point to where two long values part. `text_difference` finds the
 * first unequal byte, has `text_window` cut a quoted piece around it from each side, and passes
 * both to `difference_text` for the layout. `window_text` instead joins elements its caller has
 * already selected.
 */
#include "itest/first_difference.h"

#include <algorithm>

namespace itest::detail {
namespace {

// Text up to this many bytes fits on a line beside its label.
constexpr std::size_t kLineBytes = 80;
constexpr std::size_t kBytesAroundDifference = 12;

// `index` may equal the text's size, when this text is a prefix of the other: the window then
// holds its last bytes and no closing dots.
std::string text_window(std::string_view text, std::size_t index) {
  // The comparison keeps the unsigned subtraction from wrapping: index 5 starts at 0, index 90 at
  // 78.
  const std::size_t first = index > kBytesAroundDifference ? index - kBytesAroundDifference : 0;
  const std::string_view shown = text.substr(first, index + kBytesAroundDifference - first);
  std::string window = first > 0 ? "..." : "";
  window += quoted_text(shown, '"');
  if (first + shown.size() < text.size()) window += "...";
  return window;
}

}  // namespace

// Empty when both texts are short or they are equal.
std::string text_difference(std::string_view left, std::string_view right, SideLabels labels) {
  if (std::max(left.size(), right.size()) <= kLineBytes) return {};
  const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
  if (l == left.end() && r == right.end()) return {};
  const auto index = static_cast<std::size_t>(l - left.begin());
  return difference_text("index " + std::to_string(index), text_window(left, index),
                         text_window(right, index), labels);
}

std::string difference_text(std::string_view where, std::string_view left_window,
                            std::string_view right_window, SideLabels labels) {
  std::string text = "first difference at ";
  text += where;
  text += ":\n";
  text += labels.left;
  text += ": ";
  text += left_window;
  text += '\n';
  text += labels.right;
  text += ": ";
  text += right_window;
  return text;
}

std::string window_text(const std::vector<std::string>& elements, bool cut_before, bool cut_after) {
  std::string text = cut_before ? "[..., " : "[";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) text += ", ";
    text += elements[i];
  }
  // With both cuts, elements 3 and 4 give `[..., 3, 4, ...]`; with no elements and only the later
  // cut, `[...]`.
  if (cut_after) text += elements.empty() ? "..." : ", ...";
  return text + "]";
}

}  // namespace itest::detail
