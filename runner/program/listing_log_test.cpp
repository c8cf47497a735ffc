/*
 * Checks list_tests against a real file in a temporary directory and a writer that counts its
 * calls. The call counts show how far a listing got, and the file's content shows which entries
 * reached the log, so together they pin down the order of the two outputs and the point where an
 * error stops them.
 */
#include "runner/program/listing_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "runner/test_support.h"

namespace runner {
namespace {

using testing_support::listing_registry;

// Counts the listing calls, and fails the listing of a chosen entry.
class CountingWriter : public ReportFormatter {
 public:
  // Counts the start and the end of the listing as well as its entries.
  int calls = 0;
  std::string fail_on;

  IoError listing_started() override { return note(""); }
  IoError test_listed(const TestDescriptor& test, std::string_view) override { return note(test.name); }
  IoError listing_finished(const ListingSummary&) override { return note(""); }
  IoError run_started(std::uint64_t, std::optional<std::uint64_t>) override { return {}; }
  IoError test_started(const TestDescriptor&) override { return {}; }
  IoError test_still_running(const TestDescriptor&) override { return {}; }
  IoError test_finished(const TestDescriptor&, const TestOutcome&, std::optional<Duration>, std::string_view,
                        const RunSummary&) override {
    return {};
  }
  IoError run_finished(const RunSummary&) override { return {}; }

 private:
  IoError note(std::string_view name) {
    ++calls;
    // The start and the end pass an empty name. Without the check for an empty fail_on they would
    // match its default and fail every listing.
    if (!fail_on.empty() && name == fail_on) return std::make_error_code(std::errc::broken_pipe);
    return {};
  }
};

std::string read_file(const std::string& path) {
  // Binary mode keeps line endings as they are on disk, so the comparisons see the exact bytes.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ListTestsWithLog : public ::testing::Test {
 protected:
  // Each test gets its own directory, held in dir for as long as the test runs, and a log path in
  // it at which no file exists yet.
  void SetUp() override {
    auto made = platform::create_temp_dir();
    ASSERT_TRUE(made.ok());
    dir.emplace(std::move(made.value()));
    options.log_path = platform::join_path(dir->path(), "list.log");
  }
  std::optional<platform::TempDir> dir;
  RunOptions options;
  CountingWriter writer;
};

TEST_F(ListTestsWithLog, WritesOneLogLinePerEntryIntoAnEmptiedFile) {
  // Old content shows that creating the log replaces the file instead of appending to it.
  ASSERT_TRUE(platform::write_file(*options.log_path, "old content that must go\n").ok());
  EXPECT_FALSE(list_tests(options, listing_registry(), writer));
  // Four entries plus the start and the end of the listing make 6 calls.
  EXPECT_EQ(writer.calls, 6);
  EXPECT_EQ(read_file(*options.log_path), "test a_test\nbenchmark b_bench\ntest c_ignored\ntest d_test\n");
}

TEST_F(ListTestsWithLog, StopsAtTheFirstWriterError) {
  writer.fail_on = "b_bench";
  EXPECT_EQ(list_tests(options, listing_registry(), writer), std::make_error_code(std::errc::broken_pipe));
  // The start, a_test and the failing b_bench make 3 calls; the end of the listing is not reached.
  // The log lacks b_bench because an entry is logged only after the writer has accepted it.
  EXPECT_EQ(writer.calls, 3);
  EXPECT_EQ(read_file(*options.log_path), "test a_test\n");
}

TEST_F(ListTestsWithLog, LogFileInMissingDirectoryFailsBeforeAnythingIsWritten) {
  options.log_path = platform::join_path(platform::join_path(dir->path(), "missing"), "list.log");
  const IoError error = list_tests(options, listing_registry(), writer);
  EXPECT_TRUE(error);
  EXPECT_TRUE(error.message().ends_with(" (log file \"" + *options.log_path + "\")")) << error.message();
  // Zero calls prove that the log is created before even the start of the listing is announced.
  EXPECT_EQ(writer.calls, 0);
}

}  // namespace
}  // namespace runner
