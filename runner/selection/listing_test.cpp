#include "runner/selection/listing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "runner/test_support.h"

namespace runner {
namespace {

using testing_support::passing_benchmark;
using testing_support::passing_test;

// Writes every listing call as one line of text, and can fail a chosen call.
class RecordingWriter : public ReportFormatter {
 public:
  std::vector<std::string> calls;
  std::string fail_on;  // "test_listed b_bench" fails that call

  IoError listing_started() override { return note("listing_started"); }
  IoError test_listed(const TestDescriptor& test, std::string_view kind) override {
    return note("test_listed " + std::string(test.name) + " " + std::string(kind) +
                (test.ignore ? " ignored" : ""));
  }
  IoError listing_finished(const ListingSummary& s) override {
    return note("listing_finished tests=" + std::to_string(s.tests) +
                " benchmarks=" + std::to_string(s.benchmarks) + " ignored=" + std::to_string(s.ignored));
  }
  IoError run_started(std::uint64_t, std::optional<std::uint64_t>) override { return unexpected(); }
  IoError test_started(const TestDescriptor&) override { return unexpected(); }
  IoError test_still_running(const TestDescriptor&) override { return unexpected(); }
  IoError test_finished(const TestDescriptor&, const TestOutcome&, std::optional<Duration>, std::string_view,
                        const RunSummary&) override {
    return unexpected();
  }
  IoError run_finished(const RunSummary&) override { return unexpected(); }

 private:
  IoError note(std::string call) {
    calls.push_back(call);
    if (call.starts_with(fail_on) && !fail_on.empty()) return std::make_error_code(std::errc::broken_pipe);
    return {};
  }
  IoError unexpected() {
    ADD_FAILURE() << "run operation called during a listing";
    return {};
  }
};

std::vector<TestDescriptor> registry() {
  std::vector<TestDescriptor> tests(4);
  tests[0].name = "a_test";
  tests[0].run = RunFunction::of_test(passing_test);
  tests[1].name = "b_bench";
  tests[1].run = RunFunction::of_benchmark(passing_benchmark);
  tests[2].name = "c_ignored";
  tests[2].ignore = true;
  tests[2].run = RunFunction::of_test(passing_test);
  tests[3].name = "d_test";
  tests[3].run = RunFunction::of_test(passing_test);
  return tests;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ListSelectedTests, ListsSelectionInRegistrationOrderWithCounts) {
  RunOptions o;
  o.skip_filters = {"d_"};
  o.shuffle_seed = 7;  // a listing is never shuffled
  o.benchmark_mode = true;
  RecordingWriter writer;
  EXPECT_FALSE(list_selected_tests(o, registry(), writer));
  EXPECT_EQ(writer.calls, (std::vector<std::string>{
                              "listing_started",
                              "test_listed a_test test",
                              "test_listed b_bench benchmark",
                              "test_listed c_ignored test ignored",
                              "listing_finished tests=2 benchmarks=1 ignored=1",
                          }));
}

TEST(ListSelectedTests, IgnoredOnlyClearsTheFlagBeforeCounting) {
  RunOptions o;
  o.ignored_mode = IgnoredMode::Only;
  RecordingWriter writer;
  EXPECT_FALSE(list_selected_tests(o, registry(), writer));
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"listing_started", "test_listed c_ignored test",
                                                    "listing_finished tests=1 benchmarks=0 ignored=0"}));
}

TEST(ListSelectedTests, WritesOneLogLinePerEntryIntoAnEmptiedFile) {
  auto dir = platform::create_temp_dir();
  ASSERT_TRUE(dir.ok());
  const std::string path = platform::join_path(dir.value().path(), "list.log");
  ASSERT_TRUE(platform::write_file(path, "old content that must go\n").ok());
  RunOptions o;
  o.log_path = path;
  RecordingWriter writer;
  EXPECT_FALSE(list_selected_tests(o, registry(), writer));
  EXPECT_EQ(writer.calls.back(), "listing_finished tests=3 benchmarks=1 ignored=1");
  EXPECT_EQ(read_file(path), "test a_test\nbenchmark b_bench\ntest c_ignored\ntest d_test\n");
}

TEST(ListSelectedTests, StopsAtTheFirstWriterError) {
  auto dir = platform::create_temp_dir();
  ASSERT_TRUE(dir.ok());
  const std::string path = platform::join_path(dir.value().path(), "list.log");
  RunOptions o;
  o.log_path = path;
  RecordingWriter writer;
  writer.fail_on = "test_listed b_bench";
  EXPECT_EQ(list_selected_tests(o, registry(), writer), std::make_error_code(std::errc::broken_pipe));
  EXPECT_EQ(writer.calls.size(), 3u);
  EXPECT_EQ(read_file(path), "test a_test\n");
}

TEST(ListSelectedTests, LogFileInMissingDirectoryFailsBeforeAnythingIsWritten) {
  auto dir = platform::create_temp_dir();
  ASSERT_TRUE(dir.ok());
  RunOptions o;
  o.log_path = platform::join_path(platform::join_path(dir.value().path(), "missing"), "list.log");
  RecordingWriter writer;
  const IoError error = list_selected_tests(o, registry(), writer);
  EXPECT_TRUE(error);
  EXPECT_TRUE(error.message().ends_with(" (log file \"" + *o.log_path + "\")")) << error.message();
  EXPECT_TRUE(writer.calls.empty());
}

}  // namespace
}  // namespace runner
