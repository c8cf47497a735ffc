/*
 * Checks how errors are turned into text and how system failures are classified. Two tests compare
 * fixed inputs with exact strings; the last makes a real write fail and examines the error that
 * comes back.
 */
#include "platform/os_error.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace platform {
namespace {

// An empty path leaves out the " at" part, and code 0 selects the Custom form. Paths are shown
// unescaped, so the single backslash in C:\Temp stays single.
TEST(OsError, DebugDescriptionCarriesCodeKindMessageAndPath) {
  const struct {
    OsError error;
    std::string expected;
  } cases[] = {
      {{2, ErrorKind::NotFound, "No such file or directory", ""},
       R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {{13, ErrorKind::PermissionDenied, "Permission denied", "/tmp/x"},
       R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" } at "/tmp/x")"},
      {{0, ErrorKind::AlreadyExists, "too many temporary files exist", "C:\\Temp"},
       R"(Custom { kind: AlreadyExists, error: "too many temporary files exist" } at "C:\Temp")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.debug_description(), c.expected);
}

TEST(OsError, KindNames) {
  // The names are std::string so that EXPECT_EQ compares text, not the addresses of two char
  // pointers.
  const std::pair<ErrorKind, std::string> cases[] = {
      {ErrorKind::NotFound, "NotFound"},
      {ErrorKind::PermissionDenied, "PermissionDenied"},
      {ErrorKind::AlreadyExists, "AlreadyExists"},
      {ErrorKind::BrokenPipe, "BrokenPipe"},
      {ErrorKind::WouldBlock, "WouldBlock"},
      {ErrorKind::InvalidInput, "InvalidInput"},
      {ErrorKind::Other, "Other"},
  };
  for (const auto& [kind, name] : cases) EXPECT_EQ(kind_name(kind), name);
}

// A real failure: the system's code, its kind and its own message text.
TEST(OsError, FromTheSystem) {
  // The folders are missing too, which Windows reports as 3, not as 2 for a missing file; both
  // become NotFound.
  const std::string path = join_path(join_path("itest-no-such-dir", "nested"), "file");
  const Result<Done> written = write_file(path, "x");
  ASSERT_FALSE(written.ok());
  const OsError& error = written.error();
#ifdef _WIN32
  EXPECT_EQ(error.code, 3);  // ERROR_PATH_NOT_FOUND
#else
  EXPECT_EQ(error.code, 2);  // ENOENT
  EXPECT_EQ(error.message, "No such file or directory");
#endif
  EXPECT_EQ(error.kind, ErrorKind::NotFound);
  EXPECT_FALSE(error.message.empty());
  // Windows ends its message texts with a line break, which must not reach the description.
  EXPECT_NE(error.message.back(), '\n');
  // Code and path alone must be enough to rebuild the same text.
  EXPECT_EQ(error.debug_description(), os_error_from_code(error.code, path).debug_description());
  EXPECT_NE(error.debug_description().find(" at \"" + path + "\""), std::string::npos);
}

}  // namespace
}  // namespace platform
