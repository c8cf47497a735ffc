// UTF-8 well-formedness, shared by the environment and command-line readers
// and by the runner's text decoding.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Length of the well-formed UTF-8 sequence at `i`, or, negated, the length of
// the maximal invalid subpart there (at least 1). Rejects overlong forms,
// surrogates and anything above U+10FFFF.
int utf8_sequence_length(std::string_view bytes, std::size_t i);

bool is_valid_utf8(std::string_view bytes);

}  // namespace platform
