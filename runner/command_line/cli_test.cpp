/*
 * Runs whole command lines through parse_run_options with settings from a map and output caught in
 * strings, then compares the outcome, the options and both streams with expected values. Most
 * cases sit in tables whose rows carry two faults or two competing sources, which pins the order
 * of the checks as well as their results. Later tests cover when settings are read, the layout of
 * the help rows and the order of the option table. Message texts are compared in full, so
 * rewording one in the parser means changing it here too.
 */
#include "runner/command_line/cli.h"
#include "runner/test_support.h"

#include <gtest/gtest.h>

#include <map>

#include "runner/command_line/help_text.h"
#include "runner/core/panic.h"
#include "runner/golden_files.h"

namespace runner {
namespace {

using Kind = ParseOutcome::Kind;
using Settings = std::map<std::string, std::string>;

// The marker works by being present, so an empty value is enough. It unlocks nothing by itself;
// the command line must still pass -Z.
const Settings kMarker = {{"ITEST_UNSTABLE", ""}};

// The unstable marker, and settings whose values are refused wherever they are read.
const Settings kBadSettings = {{"ITEST_UNSTABLE", ""},      {"ITEST_SHUFFLE_SEED", "seven"},
                               {"ITEST_UNIT_TIME", "5"},    {"ITEST_INTEGRATION_TIME", "5"},
                               {"ITEST_DOCTEST_TIME", "5"}, {"ITEST_TEST_THREADS", "0"}};

// Keeps what was written next to the outcome, so that a test can also check that a stream stayed
// empty.
struct Parsed {
  ParseOutcome outcome;
  std::string out;
  std::string err;
};

// Takes the arguments by value because the program name is put in front of them; callers list only
// what follows it.
Parsed parse(std::vector<std::string> args, const Settings& settings = {}) {
  // The help text shows this name, so the golden help file depends on it as well.
  args.insert(args.begin(), "new_alarm_intake");
  platform::StringStream out;
  platform::StringStream err;
  Parsed parsed;
  parsed.outcome = parse_run_options(args, testing_support::environment_of(settings), out, err);
  parsed.out = out.text();
  parsed.err = err.text();
  return parsed;
}

// Repeats the wording instead of sharing it: the parser's own function has internal linkage, and a
// separate copy makes a changed text fail here.
std::string needs_unstable(std::string_view name, std::string_view what) {
  return "The \"" + std::string(name) + "\" " + std::string(what) +
         " is only accepted with -Z unstable-options on development builds of this runner";
}

using testing_support::panic_message_of;

// The settings come last and default to none, so a row names them only when it needs the marker.
struct RejectionCase {
  std::vector<std::string> args;
  std::string message;
  Settings settings = {};
};

// Rows with two faults show which check runs first. `--list=yes -x` reports list, as arguments are
// read left to right; `--ensure-time --report-time` reports report-time, as the flags are refused
// in the parser's own order; and `--ignored --include-ignored --test-threads=0` reports the
// conflict before the thread count.
TEST(ParseRunOptions, RejectsEachFaultWithItsMessage) {
  const std::string kZRefused = "the option `Z` is only accepted on development builds of this runner";
  // Some rows fix how arguments are split: `--form=json` shows that names are not completed from a
  // prefix, the two-byte character after a dash is reported whole and not as one byte, and
  // `--test-threads --list` shows that an option takes the next argument as its value even when it
  // starts with dashes.
  const RejectionCase cases[] = {
      // Grammar, checked before --help is looked at.
      {{"--help", "--bogus"}, "Unrecognized option: 'bogus'"},
      {{"--form=json"}, "Unrecognized option: 'form'"},
      {{"-x"}, "Unrecognized option: 'x'"},
      {{"-qx"}, "Unrecognized option: 'x'"},
      {{"-\xC3\xA9"}, "Unrecognized option: '\xC3\xA9'"},
      {{"--=1"}, "Unrecognized option: ''"},
      {{"--List"}, "Unrecognized option: 'List'"},
      {{"--list=yes"}, "Option 'list' does not take an argument"},
      {{"--list=yes", "-x"}, "Option 'list' does not take an argument"},
      {{"--help="}, "Option 'help' does not take an argument"},
      {{"--test-threads"}, "Argument to option 'test-threads' missing"},
      {{"-Z"}, "Argument to option 'Z' missing"},
      {{"--skip", "a", "--logfile"}, "Argument to option 'logfile' missing"},
      {{"-h", "-h"}, "Option 'help' given more than once"},
      {{"-q", "--quiet"}, "Option 'quiet' given more than once"},
      {{"--list", "--list", "--format", "a", "--format", "b"}, "Option 'list' given more than once"},
      {{"--nocapture", "--nocapture"}, "Option 'nocapture' given more than once"},
      {{"-Zunstable-options", "-Z", "unstable-options"}, "Option 'Z' given more than once"},
      // -Z and the options it unlocks.
      {{"-Z", "unstable-options", "--format=json"}, kZRefused},
      {{"-Z", "foo"}, "Unrecognized option to `Z`", kMarker},
      {{"-Zfoo", "--fail-fast"}, "Unrecognized option to `Z`", kMarker},
      {{"--force-run-in-process", "--fail-fast"}, needs_unstable("force-run-in-process", "flag")},
      {{"--exclude-should-panic"}, needs_unstable("exclude-should-panic", "flag")},
      {{"--fail-fast"}, needs_unstable("fail-fast", "flag")},
      {{"--ensure-time", "--report-time"}, needs_unstable("report-time", "flag")},
      {{"--ensure-time"}, needs_unstable("ensure-time", "flag")},
      {{"--shuffle", "--shuffle-seed=1"}, needs_unstable("shuffle", "flag")},
      {{"--shuffle-seed", "1"}, needs_unstable("shuffle-seed", "option")},
      {{"--format=json"}, needs_unstable("json", "format")},
      {{"--format", "junit"}, needs_unstable("junit", "format")},
      {{"-Zunstable-options", "--shuffle-seed", "x"},
       "argument for --shuffle-seed must be a number (error: invalid digit found in string)",
       kMarker},
      {{"-Zunstable-options", "--shuffle-seed="},
       "argument for --shuffle-seed must be a number (error: cannot parse integer from empty string)",
       kMarker},
      // Values, in the order they are examined.
      {{"--ignored", "--include-ignored", "--test-threads=0"},
       "the options --include-ignored and --ignored are mutually exclusive"},
      {{"--test-threads=0", "--color=x"}, "argument for --test-threads must not be 0"},
      {{"--test-threads="},
       "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty string)"},
      {{"--test-threads=-1"},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {{"--test-threads", "--list"},
       "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
      {{"--test-threads=99999999999999999999"},
       "argument for --test-threads must be a number > 0 (error: number too large to fit in target type)"},
      {{"--color=x", "--format=x"}, "argument for --color must be auto, always, or never (was x)"},
      {{"--color", "Always"}, "argument for --color must be auto, always, or never (was Always)"},
      {{"--format", "--list"}, "argument for --format must be pretty, terse, json or junit (was --list)"},
      {{"--format="}, "argument for --format must be pretty, terse, json or junit (was )"},
  };
  // The checks do not stop the loop, so one run reports all failing rows; `shown` tells which row
  // it was.
  for (const RejectionCase& c : cases) {
    const Parsed parsed = parse(c.args, c.settings);
    const std::string shown = testing::PrintToString(c.args);
    EXPECT_EQ(parsed.outcome.kind, Kind::Rejected) << shown;
    EXPECT_EQ(parsed.outcome.message, c.message) << shown;
    // A refusal travels only in the message. Nothing is printed by the parser, so the caller has
    // to show it.
    EXPECT_EQ(parsed.out, "") << shown;
    EXPECT_EQ(parsed.err, "") << shown;
  }
}

// Pins the value of each option when neither an argument nor a setting speaks for it. A changed
// default in RunOptions or in the builder shows up here.
TEST(ParseRunOptions, NoArgumentsGiveTheDefaults) {
  const Parsed parsed = parse({});
  ASSERT_EQ(parsed.outcome.kind, Kind::Accepted);
  const RunOptions& o = parsed.outcome.options;
  EXPECT_FALSE(o.list_only);
  EXPECT_TRUE(o.name_filters.empty());
  EXPECT_FALSE(o.exact_match);
  EXPECT_TRUE(o.skip_filters.empty());
  EXPECT_EQ(o.ignored_mode, IgnoredMode::Exclude);
  EXPECT_FALSE(o.exclude_must_panic);
  // Tests are on without `--test`; only `--bench` on its own turns them off.
  EXPECT_TRUE(o.tests_enabled);
  EXPECT_FALSE(o.benchmark_mode);
  EXPECT_EQ(o.log_path, std::nullopt);
  EXPECT_FALSE(o.no_capture);
  EXPECT_EQ(o.color, ColorChoice::Auto);
  EXPECT_EQ(o.format, OutputFormat::Pretty);
  EXPECT_FALSE(o.shuffle);
  // No seed is made up during parsing; the field stays empty until an argument or setting gives
  // one.
  EXPECT_EQ(o.shuffle_seed, std::nullopt);
  EXPECT_EQ(o.thread_count, std::nullopt);
  EXPECT_FALSE(o.report_thresholds.has_value());
  EXPECT_FALSE(o.fail_fast);
  EXPECT_FALSE(o.force_in_process);
  EXPECT_FALSE(o.show_output);
  EXPECT_EQ(parsed.out + parsed.err, "");
}

// Mixes filters with options to show that filters may stand anywhere and keep their order.
// `--nocapture` and `--no-capture` are separate options, so giving both is not a repetition, while
// giving one of them twice is refused.
TEST(ParseRunOptions, ReadsFiltersSkipsAndFlags) {
  const Parsed parsed = parse({"b", "--skip", "x", "-", "--exact", "", "--skip=y", "--list", "--show-output",
                               "--include-ignored", "--nocapture", "--no-capture", "--", "--list", "-q"});
  ASSERT_EQ(parsed.outcome.kind, Kind::Accepted) << parsed.outcome.message;
  const RunOptions& o = parsed.outcome.options;
  // A lone dash and an empty argument are filters, and after `--` so are texts that look like
  // options.
  EXPECT_EQ(o.name_filters, (std::vector<std::string>{"b", "-", "", "--list", "-q"}));
  // Both spellings of the value, `--skip x` and `--skip=y`, add to one list in command-line order.
  EXPECT_EQ(o.skip_filters, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(o.exact_match);
  EXPECT_TRUE(o.list_only);
  EXPECT_TRUE(o.show_output);
  EXPECT_TRUE(o.no_capture);
  EXPECT_EQ(o.ignored_mode, IgnoredMode::Include);
  // Still Pretty, because the `-q` after the double dash is a filter and not the quiet flag.
  EXPECT_EQ(o.format, OutputFormat::Pretty);
}

TEST(ParseRunOptions, OnlyAFilterAfterDoubleDash) {
  const Parsed parsed = parse({"--", "--list"});
  ASSERT_EQ(parsed.outcome.kind, Kind::Accepted);
  EXPECT_FALSE(parsed.outcome.options.list_only);
  EXPECT_EQ(parsed.outcome.options.name_filters, (std::vector<std::string>{"--list"}));
}

TEST(ParseRunOptions, ChoosesValuesOfFormatColorThreadsAndModes) {
  // Members after the settings have the parser's defaults, so a row spells out values only as far
  // as the last one that differs.
  struct Case {
    std::vector<std::string> args;
    Settings settings;
    OutputFormat format = OutputFormat::Pretty;
    ColorChoice color = ColorChoice::Auto;
    std::optional<std::size_t> threads = std::nullopt;
    IgnoredMode ignored = IgnoredMode::Exclude;
    bool benchmark_mode = false;
    bool tests_enabled = true;
  };
  // In `-qZunstable-options` the short flag q is followed by Z, which takes the rest of the
  // argument as its value. The rows pairing `-q` with a format show that the explicit format wins
  // in either order, and `+4` shows that a leading plus is accepted in a number.
  const Case cases[] = {
      {{"-q"}, {}, OutputFormat::Terse},
      {{"-q", "--format=pretty"}, {}, OutputFormat::Pretty},
      {{"--format", "terse", "--quiet"}, {}, OutputFormat::Terse},
      {{"-Zunstable-options", "--format=json"}, kMarker, OutputFormat::Json},
      {{"-Z", "unstable-options", "--format", "junit", "-q"}, kMarker, OutputFormat::Junit},
      {{"-qZunstable-options", "--format=json"}, kMarker, OutputFormat::Json},
      {{"--color", "always"}, {}, OutputFormat::Pretty, ColorChoice::Always},
      {{"--color=never"}, {}, OutputFormat::Pretty, ColorChoice::Never},
      {{"--color=auto"}, {}, OutputFormat::Pretty, ColorChoice::Auto},
      {{"--test-threads=+4"}, {}, OutputFormat::Pretty, ColorChoice::Auto, 4},
      {{"--test-threads", "1"}, {}, OutputFormat::Pretty, ColorChoice::Auto, 1},
      {{"--ignored"}, {}, OutputFormat::Pretty, ColorChoice::Auto, {}, IgnoredMode::Only},
      {{"--bench"}, {}, OutputFormat::Pretty, ColorChoice::Auto, {}, IgnoredMode::Exclude, true, false},
      {{"--test", "--bench"},
       {},
       OutputFormat::Pretty,
       ColorChoice::Auto,
       {},
       IgnoredMode::Exclude,
       true,
       true},
      {{"--test"}, {}, OutputFormat::Pretty, ColorChoice::Auto, {}, IgnoredMode::Exclude, false, true},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(c.args, c.settings);
    const std::string shown = testing::PrintToString(c.args);
    // Stops the test at a refused row, since the options mean something only when the parse was
    // accepted.
    ASSERT_EQ(parsed.outcome.kind, Kind::Accepted) << shown << parsed.outcome.message;
    const RunOptions& o = parsed.outcome.options;
    EXPECT_EQ(o.format, c.format) << shown;
    EXPECT_EQ(o.color, c.color) << shown;
    EXPECT_EQ(o.thread_count, c.threads) << shown;
    EXPECT_EQ(o.ignored_mode, c.ignored) << shown;
    EXPECT_EQ(o.benchmark_mode, c.benchmark_mode) << shown;
    EXPECT_EQ(o.tests_enabled, c.tests_enabled) << shown;
  }
}

// Turns on the options that need both the marker and -Z in one parse, to show that they do not get
// in each other's way.
TEST(ParseRunOptions, UnstableOptionsWorkWithTheMarker) {
  const Parsed parsed = parse({"-Z", "unstable-options", "--force-run-in-process", "--exclude-should-panic",
                               "--fail-fast", "--shuffle", "--shuffle-seed=+7", "--ensure-time"},
                              kMarker);
  ASSERT_EQ(parsed.outcome.kind, Kind::Accepted) << parsed.outcome.message;
  const RunOptions& o = parsed.outcome.options;
  EXPECT_TRUE(o.force_in_process);
  EXPECT_TRUE(o.exclude_must_panic);
  EXPECT_TRUE(o.fail_fast);
  EXPECT_TRUE(o.shuffle);
  EXPECT_EQ(o.shuffle_seed, 7u);
  ASSERT_TRUE(o.report_thresholds.has_value());
  // The thresholds exist for both time flags; this member tells them apart. It is true for
  // `--ensure-time` and false for `--report-time` alone, as the second parse shows.
  EXPECT_TRUE(o.report_thresholds->ensure);

  const Parsed report = parse({"-Zunstable-options", "--report-time"}, kMarker);
  ASSERT_TRUE(report.outcome.options.report_thresholds.has_value());
  EXPECT_FALSE(report.outcome.options.report_thresholds->ensure);
}

// Help that cannot be written is refused with the I/O error, so the program does not report
// success for a help nobody got.
TEST(ParseRunOptions, HelpThatCannotBeWrittenIsRefused) {
  // Fails each write with a full-device error. The parse helper always uses string streams, so
  // this test calls parse_run_options directly.
  struct FullDevice final : platform::OutputStream {
    std::error_code write(std::string_view) override {
      return std::make_error_code(std::errc::no_space_on_device);
    }
  } out;
  platform::StringStream err;
  const ParseOutcome outcome = parse_run_options({"new_alarm_intake", "--help"}, Environment(), out, err);
  EXPECT_EQ(outcome.kind, Kind::Rejected);
  // The expected text asks the same error code for its message, because that wording differs
  // between platforms.
  EXPECT_EQ(outcome.message, "io error when writing the help: " +
                                 std::make_error_code(std::errc::no_space_on_device).message());
  EXPECT_EQ(err.text(), "");
}

TEST(ParseRunOptions, HelpWinsOverEverythingButTheGrammar) {
  // Each row has something that would otherwise matter: a bad format, a quiet flag bundled with h,
  // a bad -Z value with a locked flag, or a filter. Help is answered before any of these is
  // examined.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help", "--format=bogus"},
                                               {"-qh"},
                                               {"-Z", "foo", "-h", "--fail-fast"},
                                               {"x", "-h"}}) {
    // No setting is read: not even one that would be refused.
    const Parsed parsed = parse(args, kBadSettings);
    EXPECT_EQ(parsed.outcome.kind, Kind::HelpShown) << testing::PrintToString(args);
    EXPECT_EQ(parsed.out, help_text("new_alarm_intake"));
    EXPECT_EQ(parsed.err, "");
  }
}

// The option is still honoured after the warning: the parse is accepted and the path kept.
TEST(ParseRunOptions, LogfileWarnsWithoutLineBreakAndGoesOn) {
  const Parsed parsed = parse({"--logfile", "out.txt"});
  ASSERT_EQ(parsed.outcome.kind, Kind::Accepted);
  EXPECT_EQ(parsed.outcome.options.log_path, "out.txt");
  // The text ends without a line break, so a caller that prints more to the same stream must add
  // one.
  EXPECT_EQ(parsed.err, "warning: `--logfile` is deprecated");
  EXPECT_EQ(parsed.out, "");
}

TEST(ParseRunOptions, NoCaptureSettingCountsUnlessZero) {
  // Only the exact text `0` means off. `00`, `false` and an empty value all count as on.
  const std::pair<std::string, bool> cases[] = {
      {"0", false}, {"", true}, {"00", true}, {"false", true}, {"1", true}};
  for (const auto& [value, no_capture] : cases) {
    EXPECT_EQ(parse({}, {{"ITEST_NOCAPTURE", value}}).outcome.options.no_capture, no_capture) << value;
    // The flag gives true for each value, including `0`: the setting can add to the command line
    // but not overrule it.
    EXPECT_TRUE(parse({"--no-capture"}, {{"ITEST_NOCAPTURE", value}}).outcome.options.no_capture);
  }
}

TEST(ParseRunOptions, ShuffleSettingsCountOnlyWithUnstableOptions) {
  // The marker is present in all parses below, so the difference between them comes from -Z and
  // the flags alone.
  Settings settings = kMarker;
  settings["ITEST_SHUFFLE"] = "1";
  settings["ITEST_SHUFFLE_SEED"] = "+12";
  const RunOptions unlocked = parse({"-Zunstable-options"}, settings).outcome.options;
  EXPECT_TRUE(unlocked.shuffle);
  EXPECT_EQ(unlocked.shuffle_seed, 12u);

  // Without -Z both settings are ignored, though the marker is set: no shuffling and no seed.
  const RunOptions locked = parse({}, settings).outcome.options;
  EXPECT_FALSE(locked.shuffle);
  EXPECT_EQ(locked.shuffle_seed, std::nullopt);

  settings["ITEST_SHUFFLE"] = "0";
  EXPECT_FALSE(parse({"-Zunstable-options"}, settings).outcome.options.shuffle);
  // The setting is still `0` here; the flag on the command line wins over it.
  EXPECT_TRUE(parse({"-Zunstable-options", "--shuffle"}, settings).outcome.options.shuffle);
}

// A setting is read only where the command line leaves it a say: a value it would refuse is
// fatal there alone.
TEST(ParseRunOptions, BadSettingsAreFatalOnlyWhenRead) {
  // A refused command line also counts as a return: only a panic fills the second member.
  struct Case {
    std::vector<std::string> args;
    std::string panic;  // "" when the parse returns
  };
  const std::string bad_seed = "the setting ITEST_SHUFFLE_SEED has the value `seven`; it should be a number";
  // All three time settings are bad, and the unit one is the one reported.
  const std::string bad_time =
      "Duration variable ITEST_UNIT_TIME expected to have 2 numbers separated by comma, but got 5";
  // Without -Z the bad seed is never read, and `--report-time` is refused before its time settings
  // are looked at. With -Z alone the seed setting is read and panics, while a seed on the command
  // line keeps it unread. The last two rows give a seed, so that only the time settings can fail.
  // The thread-count setting of 0 causes no panic in any row, as the parser does not consult it.
  const Case cases[] = {
      {{}, ""},
      {{"--nocapture", "--test-threads=2", "--list"}, ""},
      {{"--report-time"}, ""},
      {{"-Zunstable-options"}, bad_seed},
      {{"-Zunstable-options", "--shuffle-seed", "1"}, ""},
      {{"-Zunstable-options", "--shuffle", "--shuffle-seed=3", "--nocapture"}, ""},
      {{"-Zunstable-options", "--report-time", "--shuffle-seed=3"}, bad_time},
      {{"-Zunstable-options", "--ensure-time", "--shuffle-seed=3"}, bad_time},
  };
  for (const Case& c : cases) {
    // The helper reports a callable that returned as `(no panic)`, which the empty text in the
    // table stands for.
    EXPECT_EQ(panic_message_of([&] { parse(c.args, kBadSettings); }),
              c.panic.empty() ? "(no panic)" : c.panic)
        << testing::PrintToString(c.args);
  }
}

TEST(HelpText, MatchesTheExpectedFileByteForByte) {
  golden_files::expect_matches(parse({"--help"}).out, "e2e/expected/help.txt");
}

// An empty argument list cannot contain `--help`, so the parse only shows that a missing program
// name is accepted; the placeholder is then passed to help_text by hand.
TEST(HelpText, NamesThePlaceholderProgramWithoutArguments) {
  platform::StringStream out;
  platform::StringStream err;
  const ParseOutcome outcome = parse_run_options({}, Environment(), out, err);
  EXPECT_EQ(outcome.kind, Kind::Accepted);
  EXPECT_TRUE(help_text("...").starts_with("Usage: ... [OPTIONS] [FILTERS...]\n\nOptions:\n"));
}

// Descriptions start at column 24 and wrap at 54 characters. `auto = colorize if stdout is a tty
// and tests are run` is 52 long; adding ` on` would make 55, so that word moves down.
TEST(HelpText, LaysOutRowsInTwentyFourColumnsAndFiftyFourWide) {
  // Long names line up at column 8 whether or not there is a short one. `--include-ignored` ends
  // at column 25, past the description column, so its text starts on the next line; the space
  // before that line break is part of the expected row. `-Z unstable-options` ends at 23 and just
  // fits with one space.
  const std::pair<OptionId, std::string> rows[] = {
      {OptionId::Ignored, "        --ignored       Run only ignored tests"},
      {OptionId::Help, "    -h, --help          Display this message"},
      {OptionId::IncludeIgnored,
       "        --include-ignored \n                        Run ignored and not ignored tests"},
      {OptionId::NoCapture,
       "        --no-capture    don't capture stdout/stderr of each task, allow\n"
       "                        printing directly"},
      {OptionId::Color,
       "        --color auto|always|never\n"
       "                        Configure coloring of output:\n"
       "                        auto = colorize if stdout is a tty and tests are run\n"
       "                        on serially (default);\n"
       "                        always = always colorize output;\n"
       "                        never = never colorize output;"},
      {OptionId::Unstable,
       "    -Z unstable-options Enable flags that are reserved for development builds\n"
       "                        of this runner:\n"
       "                        unstable-options = Allow use of experimental features"},
  };
  for (const auto& [id, row] : rows) EXPECT_EQ(option_row(option_spec(id)), row);
}

TEST(HelpText, WrapsOddDescriptions) {
  // At 60 characters the word is longer than the 54 a line may hold. It is expected unsplit on a
  // line of its own, with `c` pushed to the next one.
  const std::string long_word(60, 'w');
  OptionSpec option{OptionId::Skip, "k", "", "", "  a  b\n\n\n" + long_word + " c\n  ", false, false};
  // Runs of spaces shrink to one, and the empty lines and the trailing blanks leave no trace in
  // the row.
  EXPECT_EQ(option_row(option), "    -k                  a b\n                        " + long_word +
                                    "\n                        c");
}

// MatchedArguments uses the id as an array index, so ids must run from 0 without gaps and the
// table must follow the same order. A row added in the wrong place fails here.
TEST(OptionTable, IsIndexedByOptionId) {
  for (std::size_t i = 0; i < kOptionCount; ++i) EXPECT_EQ(static_cast<std::size_t>(option_table()[i].id), i);
}

}  // namespace
}  // namespace runner
