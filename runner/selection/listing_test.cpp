/*
 * Runs list_selected_tests against a fake formatter that turns the listing calls it gets into
 * lines of text, then compares the whole list of lines. That one comparison checks the order of
 * calls, the kind strings, the ignored flags and the totals together. The entries come from a
 * shared registry, and an IoError that tests as false means success.
 */
#include "runner/selection/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "runner/test_support.h"

namespace runner {
namespace {

using testing_support::listing_registry;

// Writes every listing call as one line of text, and can fail a chosen call.
class RecordingWriter : public ReportFormatter {
 public:
  std::vector<std::string> calls;
  std::string fail_on;  // "test_listed b_bench" fails that call

  IoError listing_started() override { return note("listing_started"); }
  IoError test_listed(const TestDescriptor& test, std::string_view kind) override {
    // The flag is read from the descriptor the writer receives, so the line shows whether the
    // selection cleared it.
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
    // Recorded before the failure is decided, so a failing call still shows in the list.
    calls.push_back(call);
    // Any string starts with the empty string, so without the second condition an unset fail_on
    // would fail the first call.
    if (call.starts_with(fail_on) && !fail_on.empty()) return std::make_error_code(std::errc::broken_pipe);
    return {};
  }
  IoError unexpected() {
    ADD_FAILURE() << "run operation called during a listing";
    return {};
  }
};

TEST(ListSelectedTests, ListsSelectionInRegistrationOrderWithCounts) {
  RunOptions o;
  // c_ignored has a d but not the substring d_, so it stays.
  o.skip_filters = {"d_"};
  o.shuffle_seed = 7;  // a listing is never shuffled
  o.benchmark_mode = true;
  RecordingWriter writer;
  EXPECT_FALSE(list_selected_tests(o, listing_registry(), writer));
  // An ignored entry counts twice, once by kind and once as ignored: a_test and c_ignored make
  // tests=2, and c_ignored alone makes ignored=1.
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
  EXPECT_FALSE(list_selected_tests(o, listing_registry(), writer));
  // Only mode picks c_ignored for its flag and hands on a copy without it, so the line has no
  // "ignored" and the total is 0.
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"listing_started", "test_listed c_ignored test",
                                                    "listing_finished tests=1 benchmarks=0 ignored=0"}));
}

TEST(ListSelectedTests, GivesEachEntryOnAfterTheWriterAndStopsAtTheFirstError) {
  RunOptions o;
  RecordingWriter writer;
  const ListedEntry also_listed = [&](const TestDescriptor& entry, std::string_view kind) -> IoError {
    writer.calls.push_back("also " + std::string(kind) + " " + std::string(entry.name));
    return entry.name == "b_bench" ? std::make_error_code(std::errc::no_space_on_device) : IoError{};
  };
  EXPECT_EQ(list_selected_tests(o, listing_registry(), writer, also_listed),
            std::make_error_code(std::errc::no_space_on_device));
  // The error comes from the callback for b_bench, after the writer has listed it. Neither
  // c_ignored nor listing_finished follows.
  EXPECT_EQ(writer.calls,
            (std::vector<std::string>{"listing_started", "test_listed a_test test", "also test a_test",
                                      "test_listed b_bench benchmark", "also benchmark b_bench"}));
}

}  // namespace
}  // namespace runner
