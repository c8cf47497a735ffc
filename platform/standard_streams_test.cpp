/*
 * Checks that a write into a pipe whose reader has gone comes back as an error value, through a
 * handle stream on Windows and through the real standard output elsewhere.
 */
#include <gtest/gtest.h>

#include "platform/output_stream.h"
#include "platform/process.h"
#include "platform/signals.h"

#ifdef _WIN32
#include "platform/handle_stream_windows.h"
#else
#include <unistd.h>
#endif

namespace platform {
namespace {

// Standard output must report a reader that has gone away, not die of it.
TEST(StandardStreams, WriteIntoAClosedPipeIsAnError) {
#ifdef _WIN32
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  CloseHandle(read);
  HandleOutputStream stream(write, true);
  const std::error_code error = stream.write("nobody reads this");
  EXPECT_TRUE(error.value() == ERROR_NO_DATA || error.value() == ERROR_BROKEN_PIPE) << error.value();
#else
  ignore_broken_pipe_signal();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  // Descriptor 1 becomes the broken pipe only for the one write; the duplicate kept here brings
  // the real output back before the expectations, whose failures gtest prints there.
  const int saved = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
  const bool terminal = standard_output_is_terminal();
  const std::error_code error = standard_output().write("nobody reads this");
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_FALSE(terminal);
  EXPECT_EQ(error, std::errc::broken_pipe) << error.message();
#endif
}

}  // namespace
}  // namespace platform
