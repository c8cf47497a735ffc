#include "runner/reports/formatters/html_kept_text.h"

#include <algorithm>

namespace runner {
namespace {

bool continues_a_sequence(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

KeptText HtmlOutputBudget::keep(std::string_view text) {
  std::size_t size = std::min({text.size(), per_output, left_});
  if (size < text.size()) {
    // Cut before a character whose bytes would not all fit (at most three back).
    const std::size_t floor = size > 3 ? size - 3 : 0;
    while (size > floor && continues_a_sequence(text[size])) --size;
  }
  left_ -= size;
  return {std::string(text.substr(0, size)), text.size() - size};
}

}  // namespace runner
