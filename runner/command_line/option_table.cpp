/*
 * Builds the table of command-line options on first use and hands out a fixed-size view of it. The
 * position of a row matters twice: option_spec uses an OptionId as the index into the table, and
 * the help text lists the options in the same order. The rows are built at run time because two
 * descriptions include setting names that are joined by a helper.
 */
#include "runner/command_line/option_table.h"

#include <array>

#include "runner/core/settings.h"

namespace runner {

namespace {

// Gives the names in the form "A, B and C". The rows for ReportTime and EnsureTime both call it,
// so their help texts cannot drift apart. The conversions are needed because two string views
// cannot be joined with `+`.
std::string time_settings_list() {
  return std::string(setting::kUnitTime) + ", " + std::string(setting::kIntegrationTime) + " and " +
         std::string(setting::kDoctestTime);
}

// Rows must follow the order of OptionId exactly. A new option goes before NocaptureAlias in the
// enum, because kOptionCount is derived from that last enumerator, and its row goes to the same
// position here. A surplus row does not compile, but a forgotten one does: the array is then
// filled up with an entry whose id is 0 (IncludeIgnored) and whose names are empty.
std::array<OptionSpec, kOptionCount> build_table() {
  using enum OptionId;
  // The two trailing flags, hidden and repeatable, default to false; Skip spells out the first
  // only to reach the second. A non-empty hint makes an option take a value: Unstable has just the
  // letter Z and the hint "unstable-options", so takes_value() is true and display_name() gives
  // "Z". The views point at string literals, so they stay valid wherever the array is moved.
  return {{
      {IncludeIgnored, "", "include-ignored", "", "Run ignored and not ignored tests"},
      {Ignored, "", "ignored", "", "Run only ignored tests"},
      {ForceRunInProcess, "", "force-run-in-process", "",
       "Run tests inside the runner's own process also in builds that end the process on a test "
       "failure, where tests otherwise run in child processes"},
      {ExcludeShouldPanic, "", "exclude-should-panic", "", "Excludes tests marked as should_panic"},
      {Test, "", "test", "", "Run tests and not benchmarks"},
      {Bench, "", "bench", "", "Run benchmarks instead of tests"},
      {List, "", "list", "", "List all tests and benchmarks"},
      {FailFast, "", "fail-fast", "", "Don't start new tests after the first failure"},
      {Help, "h", "help", "", "Display this message"},
      {Logfile, "", "logfile", "PATH", "Write logs to the specified file (deprecated)"},
      {NoCapture, "", "no-capture", "", "don't capture stdout/stderr of each task, allow printing directly"},
      {TestThreads, "", "test-threads", "n_threads", "Number of threads used for running tests in parallel"},
      {Skip, "", "skip", "FILTER",
       "Skip tests whose names contain FILTER (this flag can be used multiple times)", false, true},
      {Quiet, "q", "quiet", "",
       "Display one character per test instead of one line. Alias to --format=terse"},
      {Exact, "", "exact", "", "Exactly match filters rather than by substring"},
      {Color, "", "color", "auto|always|never",
       "Configure coloring of output:\n"
       "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
       "always = always colorize output;\n"
       "never  = never colorize output;\n"},
      {Format, "", "format", "pretty|terse|json|junit",
       "Configure formatting of output:\n"
       "pretty = Print verbose output;\n"
       "terse  = Display one character per test;\n"
       "json   = Output a json document;\n"
       "junit  = Output a JUnit document"},
      {ShowOutput, "", "show-output", "", "Show captured stdout of successful tests"},
      {Unstable, "Z", "", "unstable-options",
       "Enable flags that are reserved for development builds of this runner:\n"
       "unstable-options = Allow use of experimental features"},
      {ReportTime, "", "report-time", "",
       "Show execution time of each test.\n\n"
       "Thresholds for the coloured times come from the environment settings " +
           time_settings_list() +
           ".\n\n"
           "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
           "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
           "is 0.5 seconds, and the critical time is 2 seconds.\n\n"
           "Not available for --format=terse"},
      {EnsureTime, "", "ensure-time", "",
       "Treat excess of the test execution time limit as error.\n\n"
       "Its thresholds come from the same environment settings " +
           time_settings_list() +
           ".\n\n"
           "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n\n"
           "`CRITICAL_TIME` here means the limit that should not be exceeded by test."},
      {Shuffle, "", "shuffle", "", "Run tests in random order"},
      {ShuffleSeed, "", "shuffle-seed", "SEED",
       "Run tests in random order; seed the random number generator with SEED"},
      {NocaptureAlias, "", "nocapture", "", "Deprecated, use `--no-capture`", true},
  }};
}

}  // namespace

// The table is neither changed nor moved after it is built, so callers may keep the span, or a
// reference from option_spec, without copying.
std::span<const OptionSpec, kOptionCount> option_table() {
  // A local static is initialised once even when several threads make the first call together.
  static const std::array<OptionSpec, kOptionCount> table = build_table();
  return table;
}

}  // namespace runner
