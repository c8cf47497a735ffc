/*
 * Parses in fixed stages: the grammar splits the arguments, help is answered, -Z is decided
 * against the environment, and then OptionBuilder reads the values one by one. The first failure
 * ends the parse, so this order decides which message a command line with several faults gets.
 * Helpers hand a failure back as its message and use nullopt for success. Settings are consulted
 * only after help, so help still works when a setting holds a value that would be refused.
 */
#include "runner/command_line/cli.h"

#include <limits>
#include <span>
#include <string_view>

#include "runner/command_line/cli_grammar.h"
#include "runner/command_line/help_text.h"
#include "runner/core/number_reading.h"
#include "runner/core/report_thresholds.h"

namespace runner {

namespace {

using enum OptionId;

// `what` is "flag", "option" or "format".
std::string needs_unstable_options(std::string_view name, std::string_view what) {
  return "The \"" + std::string(name) + "\" " + std::string(what) +
         " is only accepted with -Z unstable-options on development builds of this runner";
}

// The options of the result stay at their defaults, so nothing read before the fault reaches the
// caller.
ParseOutcome rejected(std::string message) {
  ParseOutcome outcome;
  outcome.kind = ParseOutcome::Kind::Rejected;
  outcome.message = std::move(message);
  return outcome;
}

// Whether unstable options may be used, or the message refusing -Z.
struct UnstableDecision {
  // False without a refusal means that -Z was not given, which is no error; only a set refusal
  // ends the parse.
  bool allowed = false;
  std::optional<std::string> refusal;
};

UnstableDecision decide_unstable(const MatchedArguments& matches, const Environment& env) {
  const std::optional<std::string> value = matches.value(Unstable);
  if (!value) return {};
  // Only a build that sets the marker may turn unstable options on at all.
  if (!env(setting::kUnstableMarker)) {
    // The marker's presence counts, not its text, and it is checked before the value: `-Z foo`
    // without the marker gets this message, not the next one.
    return {false, "the option `Z` is only accepted on development builds of this runner"};
  }
  if (*value != "unstable-options") return {false, "Unrecognized option to `Z`"};
  return {true, std::nullopt};
}

std::optional<std::string> refuse_unstable_flags(const MatchedArguments& matches) {
  // The order of this list decides which flag is named: `--ensure-time --report-time` is refused
  // for report-time. The shuffle options and the json and junit formats are not listed, because
  // their own readers refuse them.
  for (OptionId id : {ForceRunInProcess, ExcludeShouldPanic, FailFast, ReportTime, EnsureTime}) {
    if (matches.present(id)) return needs_unstable_options(option_spec(id).long_name, "flag");
  }
  return std::nullopt;
}

// Reads the settings that make options on their own; each is read only when
// its option is absent and, where it says so, only with unstable options.
class OptionBuilder {
 public:
  OptionBuilder(const MatchedArguments& matches, const Environment& env, bool unstable)
      : matches_(matches), env_(env), unstable_(unstable) {}

  // Returns the first refusal, or nullopt once all options are set. After a refusal `options` may
  // be partly filled and must be dropped.
  std::optional<std::string> build(RunOptions& options) const {
    if (!unstable_) {
      if (auto refusal = refuse_unstable_flags(matches_)) return refusal;
    }
    // Without unstable options both flags were refused above, so the time settings stay unread.
    // This step precedes the shuffle seed, so a bad time limit panics first.
    if (matches_.present(ReportTime) || matches_.present(EnsureTime)) {
      options.report_thresholds = read_report_thresholds(matches_.present(EnsureTime), env_);
    }
    if (auto error = read_shuffle(options)) return error;

    const bool quiet = matches_.present(Quiet);
    options.exact_match = matches_.present(Exact);
    options.list_only = matches_.present(List);
    options.skip_filters = matches_.values(Skip);
    options.benchmark_mode = matches_.present(Bench);
    // `--bench` alone switches tests off, `--test --bench` leaves both on, and `--test` alone
    // changes nothing.
    options.tests_enabled = !options.benchmark_mode || matches_.present(Test);
    options.log_path = matches_.value(Logfile);

    if (matches_.present(IncludeIgnored) && matches_.present(Ignored)) {
      return "the options --include-ignored and --ignored are mutually exclusive";
    }
    options.ignored_mode = matches_.present(IncludeIgnored) ? IgnoredMode::Include
                           : matches_.present(Ignored)      ? IgnoredMode::Only
                                                            : IgnoredMode::Exclude;
    options.exclude_must_panic = matches_.present(ExcludeShouldPanic);
    options.fail_fast = matches_.present(FailFast);
    options.force_in_process = matches_.present(ForceRunInProcess);
    options.name_filters = matches_.filters;

    // The setting can only add to the flags: with it at 0, `--no-capture` still counts.
    options.no_capture =
        matches_.present(NoCapture) || matches_.present(NocaptureAlias) || env_.is_on(setting::kNoCapture);
    if (auto error = read_thread_count(options)) return error;
    if (auto error = read_color(options)) return error;
    if (auto error = read_format(options, quiet)) return error;
    options.show_output = matches_.present(ShowOutput);
    return std::nullopt;
  }

 private:
  std::optional<std::string> read_shuffle(RunOptions& options) const {
    if (matches_.present(Shuffle)) {
      if (!unstable_) return needs_unstable_options("shuffle", "flag");
      options.shuffle = true;
    } else if (unstable_) {
      // Reached only when the flag is absent, so `--shuffle` wins over a setting of 0.
      options.shuffle = env_.is_on(setting::kShuffle);
    }

    // The seed is taken whether or not shuffling is on. An empty value, as in `--shuffle-seed=`,
    // counts as given: it is refused as a number and does not fall back to the setting.
    if (const auto seed = matches_.value(ShuffleSeed)) {
      if (!unstable_) return needs_unstable_options("shuffle-seed", "option");
      const NumberReading reading = read_unsigned(*seed);
      if (!reading.value) {
        return "argument for --shuffle-seed must be a number (error: " + std::string(reading.reason) + ")";
      }
      options.shuffle_seed = reading.value;
    } else if (unstable_) {
      options.shuffle_seed = shuffle_seed_from_setting(env_);
    }
    return std::nullopt;
  }

  std::optional<std::string> read_thread_count(RunOptions& options) const {
    const auto text = matches_.value(TestThreads);
    if (!text) return std::nullopt;
    // The limit keeps the cast to size_t below from losing digits.
    const NumberReading reading = read_unsigned(*text, std::numeric_limits<std::size_t>::max());
    if (!reading.value) {
      return "argument for --test-threads must be a number > 0 (error: " + std::string(reading.reason) + ")";
    }
    // Zero reads as a valid number, so it needs its own refusal; -1 has already failed above as an
    // invalid digit.
    if (*reading.value == 0) return "argument for --test-threads must not be 0";
    options.thread_count = static_cast<std::size_t>(*reading.value);
    return std::nullopt;
  }

  std::optional<std::string> read_color(RunOptions& options) const {
    // An absent option and `auto` take the same path. The comparison is exact, so `Always` is
    // refused.
    const std::string text = matches_.value(Color).value_or("auto");
    if (text == "auto") {
      options.color = ColorChoice::Auto;
    } else if (text == "always") {
      options.color = ColorChoice::Always;
    } else if (text == "never") {
      options.color = ColorChoice::Never;
    } else {
      return "argument for --color must be auto, always, or never (was " + text + ")";
    }
    return std::nullopt;
  }

  // An explicit format beats `--quiet`: `-q --format=pretty` gives Pretty.
  std::optional<std::string> read_format(RunOptions& options, bool quiet) const {
    const auto text = matches_.value(Format);
    if (!text) {
      options.format = quiet ? OutputFormat::Terse : OutputFormat::Pretty;
    } else if (*text == "pretty") {
      options.format = OutputFormat::Pretty;
    } else if (*text == "terse") {
      options.format = OutputFormat::Terse;
    } else if (*text == "json" || *text == "junit") {
      if (!unstable_) return needs_unstable_options(*text, "format");
      options.format = *text == "json" ? OutputFormat::Json : OutputFormat::Junit;
    } else {
      return "argument for --format must be pretty, terse, json or junit (was " + *text + ")";
    }
    return std::nullopt;
  }

  const MatchedArguments& matches_;
  const Environment& env_;
  bool unstable_;
};

}  // namespace

ParseOutcome parse_run_options(const std::vector<std::string>& args, const Environment& env,
                               platform::OutputStream& out, platform::OutputStream& err) {
  const std::string_view program = args.empty() ? std::string_view("...") : std::string_view(args.front());
  // Calling subspan(1) on an empty span is undefined, hence the separate case.
  const std::span<const std::string> rest =
      args.empty() ? std::span<const std::string>() : std::span<const std::string>(args).subspan(1);

  GrammarResult grammar = match_arguments(rest);
  if (grammar.error) return rejected(std::move(*grammar.error));
  const MatchedArguments& matches = grammar.matches;

  if (matches.present(Help)) {
    // Help that could not be written is an error, not a success.
    if (const std::error_code error = out.write(help_text(program))) {
      return rejected("io error when writing the help: " + error.message());
    }
    return {ParseOutcome::Kind::HelpShown, {}, {}};
  }

  const UnstableDecision unstable = decide_unstable(matches, env);
  if (unstable.refusal) return rejected(*unstable.refusal);

  ParseOutcome outcome;
  outcome.kind = ParseOutcome::Kind::Accepted;
  if (auto error = OptionBuilder(matches, env, unstable.allowed).build(outcome.options)) {
    return rejected(std::move(*error));
  }
  // The result of the write is dropped, so a warning that cannot be written does not turn an
  // accepted command line into a refusal.
  if (outcome.options.log_path) (void)err.write("warning: `--logfile` is deprecated");
  return outcome;
}

}  // namespace runner
