// The steps of temporary-directory creation, open for tests that must not
// depend on the real system temporary directory or on chance.
#pragma once

#include <functional>
#include <string>

#include "platform/temp_dir.h"

namespace platform::detail {

inline constexpr int kTempDirAttempts = 65536;

// ".tmp" followed by 6 random ASCII letters or digits.
std::string random_temp_name();

// Creates join_path(base, next_name()) exclusively, trying new names while
// the path already exists, at most kTempDirAttempts times.
Result<TempDir> create_temp_dir_in(const std::string& base, const std::function<std::string()>& next_name);

}  // namespace platform::detail
