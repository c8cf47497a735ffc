// The parts of the matchers that need no template: reasons and pairings.
#include <functional>

#include "itest/range_matchers.h"

namespace itest::detail {

std::string nested_why(std::string head, const std::string& inner_why) {
  if (!inner_why.empty()) head += ", " + inner_why;
  return head;
}

std::optional<Unpaired> unpaired(const std::vector<bool>& matches, std::size_t count) {
  const auto matched = [&](std::size_t element, std::size_t matcher) {
    return matches[element * count + matcher];
  };
  for (std::size_t matcher = 0; matcher < count; ++matcher) {
    bool any = false;
    for (std::size_t element = 0; element < count; ++element) any = any || matched(element, matcher);
    if (!any) return Unpaired{Unpaired::Kind::MatcherMatchingNone, matcher};
  }
  for (std::size_t element = 0; element < count; ++element) {
    bool any = false;
    for (std::size_t matcher = 0; matcher < count; ++matcher) any = any || matched(element, matcher);
    if (!any) return Unpaired{Unpaired::Kind::ElementMatchingNone, element};
  }
  // Augmenting paths (Kuhn): each element in turn takes a matcher, moving
  // earlier elements to other matchers of theirs where that frees one.
  constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  std::vector<std::size_t> element_of(count, kFree);
  std::vector<bool> visited;
  const std::function<bool(std::size_t)> take = [&](std::size_t element) {
    for (std::size_t matcher = 0; matcher < count; ++matcher) {
      if (!matched(element, matcher) || visited[matcher]) continue;
      visited[matcher] = true;
      if (element_of[matcher] == kFree || take(element_of[matcher])) {
        element_of[matcher] = element;
        return true;
      }
    }
    return false;
  };
  for (std::size_t element = 0; element < count; ++element) {
    visited.assign(count, false);
    if (!take(element)) return Unpaired{Unpaired::Kind::NoPairing, element};
  }
  return std::nullopt;
}

}  // namespace itest::detail
