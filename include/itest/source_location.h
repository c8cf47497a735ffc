// Where a call stands in the source: taken as a defaulted argument, so that a
// check or a registration knows its caller's file, line and column without
// macros. Always this struct, never std::source_location: the library's
// symbols take it, and they must be the same whichever compiler builds the
// library and whichever builds the program (libstdc++ 12 offers
// std::source_location to GCC only, not to Clang 14). The defaults are read
// at the call, so they may differ between compilers; the layout may not.
#pragma once

// GCC 12 has no column builtin; its std::source_location gives the column.
#if __has_builtin(__builtin_COLUMN)
#define ITEST_CALLER_COLUMN_ __builtin_COLUMN()
#else
#include <source_location>
#define ITEST_CALLER_COLUMN_ std::source_location::current().column()
#endif

namespace itest {

struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          const char* function = __builtin_FUNCTION(),
                                          unsigned line = __builtin_LINE(),
                                          unsigned column = ITEST_CALLER_COLUMN_) noexcept {
    SourceLocation location;
    location.file_ = file;
    location.function_ = function;
    location.line_ = line;
    location.column_ = column;
    return location;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};

}  // namespace itest

#undef ITEST_CALLER_COLUMN_
