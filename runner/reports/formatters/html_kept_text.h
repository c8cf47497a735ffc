// What the HTML report keeps of a test's output: the head of it, within a
// bound for one output and a budget for the whole page, so that a test that
// prints without end neither swells the page nor the writer's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace runner {

struct KeptText {
  std::string head;
  std::uint64_t cut_bytes = 0;  // what followed the head and is not in the page
};

class HtmlOutputBudget {
 public:
  static constexpr std::size_t per_output = 64 * 1024;
  static constexpr std::size_t in_all = 16 * 1024 * 1024;

  // The head of `text` the page keeps (never a split UTF-8 sequence), taken
  // from what is left of the page's budget.
  KeptText keep(std::string_view text);

 private:
  std::size_t left_ = in_all;
};

}  // namespace runner
