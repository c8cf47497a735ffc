// Source files read when a check fails, to show the call that failed.
#pragma once

#include <string>

namespace runner {

// The text of the source file that a source position names, read once per name and kept
// for the life of the program (safe from any thread); null when it cannot be read. A
// relative name (positions are made relative to the project root when the program is
// built) is looked up in the current directory, then in each folder above the program's
// own, where a build tree inside the project finds the project root.
const std::string* source_file_text(const char* file_name);

}  // namespace runner
