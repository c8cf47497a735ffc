/*
 * Splits text at spaces alone, so tabs and commas stay inside words, and counts the words of that
 * split.
 */
#include "words.h"

#include <algorithm>

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    // After the last space find gives npos, which min turns into the text's size.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    // Repeated spaces give end == start, so no empty word is added.
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::map<std::string, std::size_t> count_words(std::string_view text) {
  std::map<std::string, std::size_t> counts;
  for (const std::string& word : split_words(text)) ++counts[word];
  return counts;
}
