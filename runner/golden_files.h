// Expected ("golden") files of the tests, compared byte for byte. Run the
// tests with ITEST_UPDATE_GOLDEN=1 to rewrite the files from what the code
// prints now instead; review the difference (git diff) before committing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace golden_files {

// `path` is from the project root, e.g. "e2e/expected/help.txt".
inline void expect_matches(const std::string& actual, std::string_view path) {
  const std::string full_path = std::string(ITEST_SOURCE_DIR) + "/" + std::string(path);
  if (const char* update = std::getenv("ITEST_UPDATE_GOLDEN");
      update != nullptr && std::string_view(update) == "1") {
    std::ofstream(full_path, std::ios::binary) << actual;
    return;
  }
  std::ifstream in(full_path, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << path << " (ITEST_UPDATE_GOLDEN=1 writes it)";
  const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(actual, expected) << "differs from " << path << " (ITEST_UPDATE_GOLDEN=1 rewrites it)";
}

}  // namespace golden_files
