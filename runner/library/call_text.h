// The failing call as its source file has it, for a failure report:
//
//   check failed: left == right
//     left: 1
//    right: 2
//     at: itest::check_eq(cache.size(), 2)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "itest/source_location.h"

namespace runner {

// The call whose name or opening parenthesis stands at `line`:`column` (1-based) of `source`:
// from the start of the callee's name to its closing parenthesis (string and character
// literals and comments respected), as its lines are written, continuation lines aligned
// under the first. A call longer than a few lines shows its first lines and "...". Nothing
// when no call stands there.
std::optional<std::string> call_as_written(std::string_view source, unsigned line, unsigned column);

// "\n  at: {call}" for the call at `where` when its source file can be read, else nothing.
std::string failing_call_line(const itest::SourceLocation& where);

}  // namespace runner
