#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The words of `text`: runs of characters between spaces.
std::vector<std::string> split_words(std::string_view text);

// How often each word occurs in `text`.
std::map<std::string, std::size_t> count_words(std::string_view text);
