// Black-box tests of the intake suite: they start the built suite program
// against the stand-in tool or a fake one and judge its report from outside.
// Every report position is checked against where its call stands in the
// suite's source file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_ids.h"
#include "platform/temp_dir.h"
#include "runner/core/settings.h"

namespace {

namespace fs = std::filesystem;
using e2e::Env;
using e2e::read_file;

// The three program paths come from macros that the build has to define. Tests hand kPellix or
// kFake to the suite through ITEST_BIN_EXE_pellix, or copy the programs into folders of their own
// to exercise the lookup.
const std::string kSuite = INTAKE_SUITE_PATH;
const std::string kPellix = PELLIX_PATH;
const std::string kFake = FAKE_PELLIX_PATH;
const std::string kSuiteSource = ITEST_SOURCE_DIR "/tests/new_alarm_intake.cpp";
// This is the source path as reports print it: relative, with the platform's separator.
// kSuiteSource names the same file in a form that can be opened from here, so the two are not
// interchangeable.
const std::string kReportedSource = std::string("tests") + platform::kPathSeparator + "new_alarm_intake.cpp";
// This is U+FFFD in UTF-8, three bytes long. The suite's messages show it wherever the tool
// printed a byte that is not valid UTF-8, so a lone 0xFF in the tool's stderr comes out as this
// string.
const std::string kReplacement = "\xEF\xBF\xBD";

// The order matters: ReportsEachFailedCheckAtItsCall pairs entries 0, 1 and 2 with the
// message-file, positional and stdin expectations. Adding a scenario also changes the literal
// counts of three in the benchmark, deadline and way-out tests.
const char* const kScenarios[] = {"message_file_body_accepted", "positional_mangled_body_rejected",
                                  "stdin_body_accepted"};

// Unwraps a result or throws, which GoogleTest reports as a failure of the running test. It throws
// because a fatal assertion cannot be used in a function that returns a value, nor in the member
// initializer of the fixture that calls this.
template <class T>
T take(platform::Result<T> result) {
  if (!result.ok()) throw std::runtime_error(result.error().debug_description());
  return std::move(result.value());
}

// Reads the suite's source afresh on each call, one entry per line without its newline. A file
// that cannot be opened yields an empty vector, which position_of then turns into a test failure.
std::vector<std::string> source_lines() {
  std::ifstream file(kSuiteSource);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// "file:line:column" of the first `call` after the line holding `after`, the
// column being that of the call's '(' as the suite's reports give it.
std::string position_of(const std::string& after, const std::string& call) {
  const std::vector<std::string> lines = source_lines();
  bool seen = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Once `after` has been met, `seen` stays true for the rest of the file. It is updated before
    // the call is looked for, so a call on the same line as `after` counts too.
    seen = seen || lines[i].find(after) != std::string::npos;
    const std::size_t at = lines[i].find(call);
    if (seen && at != std::string::npos) {
      // Both indexes count from 0 and reports count from 1. With "spawn(" found at offset 2, the
      // parenthesis is 5 characters into the call, so the column is 2 + 5 + 1 = 8. `call` must
      // therefore contain a '(' and fit on one source line.
      return kReportedSource + ":" + std::to_string(i + 1) + ":" + std::to_string(at + call.find('(') + 1);
    }
  }
  // The failure is recorded without leaving the test, and the empty position returned then matches
  // no report, so the comparison that follows fails as well.
  ADD_FAILURE() << "no " << call << " after " << after << " in " << kSuiteSource;
  return "";
}

// The same check text can stand in several scenarios, so the search starts at the scenario's own
// definition. It does not stop at the end of that function: `call` has to occur in the scenario
// itself, or a later one's position would be returned.
std::string in_scenario(const std::string& scenario, const std::string& call) {
  return position_of("void " + scenario + "()", call);
}

// Calls in the scenarios whose aborts the tests provoke.
const std::string kHomeCall = "take(platform::create_temp_dir()";
// These constants are matched letter for letter against the suite's source. Rewording or wrapping
// such a call there needs the same change here. They may stop short of the full call, since only
// the start of the call up to its first parenthesis determines the column.
const std::string kSpawnCall = "spawn(std::move(command))";
const std::string kSuccessCheck = "check(run.success()";
const std::string kScheduledCheck = "check(contains(err, \"NEW-ALARM-SCHEDULED\")";
const std::string kNonZeroCheck = "check(run.exited() && run.exit_code != 0";
const std::string kRejectionCheck = "check(contains(err, \"MSYS-mangled\")";

// This opens the panic message when the suite unwraps a failed result. What follows describes the
// error and can depend on the system, which is why it is used with expect_failure_prefix.
const std::string kTaken = "result taken while it held an error: ";

// Holds one finished run of the suite together with the checks on its standard output. The checks
// only read, so one run can be judged for several scenarios in turn.
struct SuiteRun {
  platform::RunResult result;
  std::string temp_dir;  // the suite's system temporary directory

  const std::string& out() const { return result.stdout_bytes; }

  void expect_ok(const std::string& name) const {
    EXPECT_NE(out().find("test " + name + " ... ok\n"), std::string::npos) << name << " in\n" << out();
  }

  // The panic report in the test's captured output, from the thread line to
  // the end of the test's block.
  std::string panic_report(const std::string& name) const {
    const std::string heading = "---- " + name + " stdout ----\n";
    const std::size_t start = out().find(heading);
    // A test without a captured block gives an empty report. The callers then fail their
    // comparison and print the empty text.
    if (start == std::string::npos) return "";
    const std::size_t body = start + heading.size();
    // Both searches start behind the heading, so a "failures:" line printed before the blocks
    // cannot end this one. A block ends at the next test's heading or, for the last block, at the
    // closing list of failures; with neither present it runs to the end of the output.
    std::size_t end = out().find("\n---- ", body);
    if (end == std::string::npos) end = out().find("\nfailures:\n", body);
    return out().substr(body, end == std::string::npos ? std::string::npos : end - body);
  }

  // Checks the whole message and the position; what may follow the message
  // is only the runner's own note or blank lines.
  void expect_failure(const std::string& name, const std::string& message,
                      const std::string& position) const {
    SCOPED_TRACE(name);
    EXPECT_NE(out().find("test " + name + " ... FAILED\n"), std::string::npos) << out();
    const std::string report = panic_report(name);
    const std::string thread = "\nthread '" + name + "' (";
    // rfind with position 0 is a test for "starts with". The fatal assertions here return from
    // this helper only, so the calling test goes on to its next scenario.
    ASSERT_EQ(report.rfind(thread, 0), 0u) << report;
    // The number in parentheses differs from run to run, so its digits are skipped and the
    // comparison resumes at the closing parenthesis. For "\nthread 'x' (412) panicked at
    // f.cpp:3:5:\nmsg\n", id_end points just behind 412.
    const std::size_t id_end = report.find_first_not_of("0123456789", thread.size());
    const std::string expected = ") panicked at " + position + ":\n" + message + "\n";
    // The expected text ends in a newline, so a longer message that merely begins with `message`
    // does not match.
    ASSERT_EQ(report.compare(id_end, expected.size(), expected), 0) << report << "\nexpected:" << expected;
    const std::string rest = report.substr(id_end + expected.size());
    EXPECT_TRUE(rest.find_first_not_of('\n') == std::string::npos || rest.rfind("note: ", 0) == 0) << rest;
  }

  // For messages that carry an operating-system description.
  void expect_failure_prefix(const std::string& name, const std::string& prefix, const std::string& suffix,
                             const std::string& position) const {
    SCOPED_TRACE(name);
    const std::string report = panic_report(name);
    const std::string at = " panicked at " + position + ":\n" + prefix;
    const std::size_t found = report.find(at);
    ASSERT_NE(found, std::string::npos) << report << "\nexpected:" << at;
    const std::size_t start = found + at.size();
    // The rest of the message runs to the end of its line. If no newline follows, the subtraction
    // gives a huge count, which substr cuts down to what is there. An empty `suffix` accepts any
    // rest, so only the position and the prefix are then judged.
    const std::string message = report.substr(start, report.find('\n', start) - start);
    EXPECT_TRUE(message.ends_with(suffix)) << message << "\nexpected end: " << suffix;
  }
};

// Gives each test a scratch directory of its own, with a subdirectory that serves the suite as its
// system temporary directory. Tests build further folders for records, process ids or copied
// programs beside that subdirectory, not in it, because run_suite expects it to be empty after a
// run.
class IntakeSuite : public testing::Test {
 protected:
  void SetUp() override {
    // The suite's reports depend on the runner's settings, and its lookup on
    // the build tool's variables: none may leak in from outside.
    EXPECT_TRUE(platform::env_names_with_prefix(runner::setting::kBinExePrefix).empty());
    // Every variable is looked at with a non-fatal check that prints its name, so one attempt
    // shows the whole list of those that have to be unset.
    for (std::string_view name :
         {runner::setting::kNoCapture, runner::setting::kShuffle, runner::setting::kShuffleSeed,
          runner::setting::kUnstableMarker, runner::setting::kBacktrace,
          std::string_view("ITEST_TARGET_RUNNER"), std::string_view("ITEST_PELLIX_TIMEOUT")}) {
      EXPECT_FALSE(platform::get_env(name)) << name;
    }
    // The checks above do not stop anything by themselves. This fatal one turns their failures
    // into an end of SetUp, and GoogleTest then skips the test's body.
    ASSERT_FALSE(HasFailure()) << "run these tests without the variables above in the environment";
    // The directory has to exist before the first run: the suite creates its homes in it, and
    // fs::is_empty in run_suite throws for a path that does not exist.
    ASSERT_TRUE(platform::create_dir_all(temp_).ok());
  }

  // Runs the suite with its temporary directory pointed at a fresh one (on
  // Windows GetTempPath reads TMP, then TEMP) unless `env` sets it, and checks
  // that no home is left in it afterwards.
  SuiteRun run_suite(Env env, std::vector<std::string> args = {}, std::string program = kSuite) {
    // Only TMPDIR is looked for. A caller that wants another temporary directory has to set
    // TMPDIR, TMP and TEMP together, because none of the three is added once TMPDIR is present.
    const bool own_temp =
        std::none_of(env.begin(), env.end(), [](const auto& e) { return e.first == "TMPDIR"; });
    if (own_temp) {
      for (const char* name : {"TMPDIR", "TMP", "TEMP"}) env.emplace_back(name, temp_);
    }
    platform::Command command;
    command.program = std::move(program);
    command.args = std::move(args);
    command.env_overrides = std::move(env);
    // take throws only when running the program itself failed. A suite that ends with a non-zero
    // status is an ordinary result, left for the test to judge.
    SuiteRun run{take(platform::run_and_collect(command)), temp_};
    EXPECT_TRUE(fs::is_empty(temp_)) << "homes left behind in " << temp_;
    return run;
  }

  std::string scratch_path(const std::string& name) const {
    return platform::join_path(scratch_.path(), name);
  }

  // A copy of `file` at `dir`/`name`, the directory made as needed.
  std::string copy_to(const std::string& file, const std::string& dir, const std::string& name) {
    EXPECT_TRUE(platform::create_dir_all(dir).ok());
    const std::string target = platform::join_path(dir, name);
    // copy_file carries over the file's permissions as well as its contents, so a copied program
    // can still be executed. An existing target is replaced instead of raising an error.
    fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    return target;
  }

  // Members are initialized in the order of their declaration, and temp_ is built by scratch_path
  // from scratch_. Swapping these two lines would read scratch_ before it exists.
  platform::TempDir scratch_ = take(platform::create_temp_dir());
  std::string temp_ = scratch_path("temp");
};

// Only points the lookup at the fake. What the fake prints, how it exits and how long it stays is
// set by the FAKE_PELLIX_ variables the caller puts into `env`.
Env with_fake(Env env) {
  env.emplace_back("ITEST_BIN_EXE_pellix", kFake);
  return env;
}

// Every process that recorded its id in `pid_dir` has ended (allowing a moment for the
// system to finish ending them).
void expect_no_tool_left(const std::string& pid_dir) {
  // The two seconds are shared by all the processes in the folder, not granted to each. Once they
  // are used up, the remaining ones are still checked, but without waiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (const auto& entry : fs::directory_iterator(pid_dir)) {
    // The files in this folder are named after process ids. A name that does not start with a
    // number makes stoull throw, which fails the test.
    const std::uint64_t pid = std::stoull(entry.path().filename().string());
    while (platform::process_is_running(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(platform::process_is_running(pid)) << "tool process " << pid << " still runs";
  }
}

// Starting the suite and its tools costs far more under an emulator (Wine) than natively.
#ifdef _WIN32
constexpr double kStartAllowance = 1.5;
#else
constexpr double kStartAllowance = 0;
#endif

// Uses the steady clock, so a change of the system time during a run cannot distort the bounds
// that the tests put on the result.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The tool is named through the variable, so this test does not depend on where the build puts the
// suite and the tool relative to each other. The lookup without the variable has its own tests
// below.
TEST_F(IntakeSuite, PassesAgainstTheStandInTool) {
  const SuiteRun run = run_suite({{"ITEST_BIN_EXE_pellix", kPellix}});
  EXPECT_EQ(run.result.exit_code, 0u) << run.out();
  for (const char* name : kScenarios) run.expect_ok(name);
}

TEST_F(IntakeSuite, BenchmarkModeReportsEveryTestIgnoredAndRunsNothing) {
  // The fake would fail every scenario: nothing may run it under --bench.
  const SuiteRun bench = run_suite(with_fake({{"FAKE_PELLIX_EXIT", "3"}}), {"--bench"});
  EXPECT_EQ(bench.result.exit_code, 0u) << bench.out();
  for (const char* name : kScenarios) {
    EXPECT_NE(bench.out().find("test " + std::string(name) + " ... ignored\n"), std::string::npos)
        << bench.out();
  }
  EXPECT_NE(bench.out().find("0 passed; 0 failed; 3 ignored; 0 measured; 0 filtered out"), std::string::npos);
  const SuiteRun with_tests = run_suite({{"ITEST_BIN_EXE_pellix", kPellix}}, {"--bench", "--test"});
  EXPECT_EQ(with_tests.result.exit_code, 0u) << with_tests.out();
  EXPECT_NE(with_tests.out().find("3 passed; 0 failed; 0 ignored; 0 measured;"), std::string::npos);
}

// What the fake tool does, and how each scenario must judge it: no call
// means the scenario passes.
struct Expectation {
  // The text of the check that must abort the scenario, one of the k...Check constants.
  // in_scenario turns it into the position expected in the report.
  std::string call;
  std::string message;
};
struct ToolBehaviour {
  const char* what;
  // The notation lets an environment variable carry any byte. The C++ literal "err \\xff!\\n"
  // reaches the fake as a backslash, x, f, f and so on, and the fake prints the byte 0xFF, an
  // exclamation mark and a newline.
  std::string out, err;  // in the fake's escape notation
  int exit_code;
  std::optional<Expectation> message_file, positional, stdin_case;
};

TEST_F(IntakeSuite, ReportsEachFailedCheckAtItsCall) {
  const std::string r = kReplacement;
  // The rows pin down the order and strictness of the checks. Exit 7 without a token passes the
  // positional scenario's exit check and fails its diagnostic check; exit 0 fails it at the exit
  // check whatever stderr holds. One rejection token is enough, even inside a word, while the
  // scheduled token must match in case and be unbroken, and counts only on stderr. The stdin
  // scenario's status message also carries stdout; the message-file scenario's does not.
  const ToolBehaviour behaviours[] = {
      {"token on standard output only", "NEW-ALARM-SCHEDULED", "", 0,
       Expectation{kScheduledCheck, "expected scheduled status; stderr="},
       Expectation{kNonZeroCheck, "expected non-zero exit; stderr="},
       Expectation{kScheduledCheck, "expected scheduled status; stderr="}},
      {"failure with both streams and invalid UTF-8", "out\\nline", "err \\xff!\\n", 7,
       Expectation{kSuccessCheck,
                   "expected success; status=ExitStatus(ExitStatus(7)) stderr=err " + r + "!\n"},
       Expectation{kRejectionCheck, "expected rejection diagnostic; stderr=err " + r + "!\n"},
       Expectation{
           kSuccessCheck,
           "expected success; status=ExitStatus(ExitStatus(7)) stdout=out\nline stderr=err " + r + "!\n"}},
      {"rejection tokens with exit 0", "", "MSYS-mangled NEW-ALARM-INVALID", 0,
       Expectation{kScheduledCheck, "expected scheduled status; stderr=MSYS-mangled NEW-ALARM-INVALID"},
       Expectation{kNonZeroCheck, "expected non-zero exit; stderr=MSYS-mangled NEW-ALARM-INVALID"},
       Expectation{kScheduledCheck, "expected scheduled status; stderr=MSYS-mangled NEW-ALARM-INVALID"}},
      {"both rejection tokens", "", "MSYS-mangled NEW-ALARM-INVALID", 1,
       Expectation{kSuccessCheck,
                   "expected success; status=ExitStatus(ExitStatus(1)) stderr=MSYS-mangled "
                   "NEW-ALARM-INVALID"},
       std::nullopt,
       Expectation{kSuccessCheck,
                   "expected success; status=ExitStatus(ExitStatus(1)) stdout= stderr=MSYS-mangled "
                   "NEW-ALARM-INVALID"}},
      {"one rejection token inside a word", "", "xMSYS-mangledx", 2,
       Expectation{kSuccessCheck,
                   "expected success; "
                   "status=ExitStatus(ExitStatus(2)) stderr=xMSYS-mangledx"},
       std::nullopt,
       Expectation{kSuccessCheck,
                   "expected success; status=ExitStatus(ExitStatus(2)) stdout= "
                   "stderr=xMSYS-mangledx"}},
      {"the other rejection token, lower-case scheduled", "", "new-alarm-scheduled NEW-ALARM-INVALID", 1,
       Expectation{kSuccessCheck,
                   "expected success; status=ExitStatus(ExitStatus(1)) stderr=new-alarm-scheduled "
                   "NEW-ALARM-INVALID"},
       std::nullopt,
       Expectation{kSuccessCheck,
                   "expected success; status=ExitStatus(ExitStatus(1)) stdout= "
                   "stderr=new-alarm-scheduled NEW-ALARM-INVALID"}},
      {"scheduled between invalid bytes", "", "\\xff[NEW-ALARM-SCHEDULED]\\xfe", 0, std::nullopt,
       Expectation{kNonZeroCheck, "expected non-zero exit; stderr=" + r + "[NEW-ALARM-SCHEDULED]" + r},
       std::nullopt},
      {"scheduled broken by an invalid byte", "", "NEW-ALARM-\\xffSCHEDULED", 0,
       Expectation{kScheduledCheck, "expected scheduled status; stderr=NEW-ALARM-" + r + "SCHEDULED"},
       Expectation{kNonZeroCheck, "expected non-zero exit; stderr=NEW-ALARM-" + r + "SCHEDULED"},
       Expectation{kScheduledCheck, "expected scheduled status; stderr=NEW-ALARM-" + r + "SCHEDULED"}},
  };
  for (const ToolBehaviour& b : behaviours) {
    SCOPED_TRACE(b.what);
    const SuiteRun run = run_suite(with_fake({{"FAKE_PELLIX_STDOUT", b.out},
                                              {"FAKE_PELLIX_STDERR", b.err},
                                              {"FAKE_PELLIX_EXIT", std::to_string(b.exit_code)}}));
    // One failing scenario is enough to make the whole run end with 101, however many of the
    // others pass.
    const bool all_pass = !b.message_file && !b.positional && !b.stdin_case;
    EXPECT_EQ(run.result.exit_code, all_pass ? 0u : 101u);
    // Pointers avoid copying the optional expectations. In the loop, *expectation is the optional
    // itself, so the condition asks whether a failure is expected, and (*expectation)-> reaches
    // its fields.
    const std::pair<const char*, const std::optional<Expectation>*> judged[] = {
        {kScenarios[0], &b.message_file}, {kScenarios[1], &b.positional}, {kScenarios[2], &b.stdin_case}};
    for (const auto& [name, expectation] : judged) {
      if (*expectation) {
        run.expect_failure(name, (*expectation)->message, in_scenario(name, (*expectation)->call));
      } else {
        run.expect_ok(name);
      }
    }
  }
}

TEST_F(IntakeSuite, FailsWhenTheHomeCannotBeCreated) {
  const std::string missing = scratch_path("missing");
  // All three variables are set because platforms read different ones, and run_suite adds its own
  // directory only if TMPDIR is absent. The path is never created, so making the home is the first
  // thing that fails in each scenario.
  const SuiteRun run = run_suite(with_fake({{"TMPDIR", missing}, {"TMP", missing}, {"TEMP", missing}}));
  EXPECT_EQ(run.result.exit_code, 101u);
  for (const char* name : kScenarios) {
    run.expect_failure_prefix(name, kTaken, "", in_scenario(name, kHomeCall));
  }
}

TEST_F(IntakeSuite, FailsWhenTheToolCannotBeStarted) {
  const std::string not_a_program = scratch_path("pellix.txt");
  // The file exists, so the lookup accepts it and the scenarios get as far as starting it. That is
  // why the expected position is the spawn call and not the lookup.
  ASSERT_TRUE(platform::write_file(not_a_program, "not a program").ok());
  const SuiteRun run = run_suite({{"ITEST_BIN_EXE_pellix", not_a_program}});
  EXPECT_EQ(run.result.exit_code, 101u);
  for (const char* name : kScenarios) {
    run.expect_failure_prefix(name, "spawn pellix: ", "", in_scenario(name, kSpawnCall));
  }
}

// The variable, when set, is the only place looked at: the stand-in beside
// the suite is not tried.
TEST_F(IntakeSuite, VariableNamingNoFileFailsTheLookup) {
  // The lookup fails inside a helper that the scenarios share, so the same position is expected
  // for all three.
  const std::string position = position_of("platform::Command sandbox_command(", "take(locate_tool()");
  // The first path does not exist and the second is a directory: existing is not enough, the
  // variable has to name a file. The path at the end of the message shows which value was refused.
  for (const std::string& path :
       {scratch_path("nowhere") + platform::kPathSeparator + "pellix", scratch_.path()}) {
    SCOPED_TRACE(path);
    const SuiteRun run = run_suite({{"ITEST_BIN_EXE_pellix", path}});
    EXPECT_EQ(run.result.exit_code, 101u);
    for (const char* name : kScenarios)
      run.expect_failure_prefix(name, kTaken, " at \"" + path + "\"", position);
  }
}

TEST_F(IntakeSuite, UnsetVariableWithoutToolBesideTheSuite) {
  // The suite is copied into a folder that holds nothing else, since the lookup would otherwise
  // find a tool that the build placed next to it.
  const std::string alone = copy_to(kSuite, scratch_path("alone"), fs::path(kSuite).filename().string());
  const std::string position = position_of("platform::Result<std::string> locate_tool()", "runner::panic(");
  const std::string unset = "environment variable ITEST_BIN_EXE_pellix is unset; ";
  struct Case {
    Env env;
    std::vector<std::string> messages;  // any one of them
  };
  // Only the part of each variable's name behind the prefix is listed. The values "x" and "y" name
  // no real files and do not matter, because the message reports which variables are set.
  const Case cases[] = {
      {{},
       {unset +
        "the build sets it only for integration tests, so move this test into an integration test to get "
        "access to pellix"}},
      {{{"ITEST_BIN_EXE_helper", "x"}}, {unset + "executables available: \"helper\""}},
      // Listed in environment order, which the platform may sort.
      {{{"ITEST_BIN_EXE_zeta", "x"}, {"ITEST_BIN_EXE_alpha", "y"}},
       {unset + "executables available: \"zeta\", \"alpha\"",
        unset + "executables available: \"alpha\", \"zeta\""}},
  };
  for (const Case& c : cases) {
    const SuiteRun run = run_suite(c.env, {}, alone);
    EXPECT_EQ(run.result.exit_code, 101u);
    for (const char* name : kScenarios) {
      const std::string report = run.panic_report(name);
      EXPECT_TRUE(std::any_of(c.messages.begin(), c.messages.end(),
                              [&](const std::string& m) {
                                return report.find(" panicked at " + position + ":\n" + m + "\n") !=
                                       std::string::npos;
                              }))
          << report << "\nexpected: " << c.messages.front();
    }
  }
}

TEST_F(IntakeSuite, FindsTheToolBesideTheSuiteOrItsDepsFolder) {
  struct Layout {
    const char* suite_dir;
    const char* tool_dir;
    bool found;
  };
  // The tool is found next to the suite, or one level up if the suite's folder is called "deps".
  // For a suite in "c/deps" a tool in that same folder is not found, and "d/undeps" shows that the
  // folder's whole name has to match, not just its end.
  const Layout layouts[] = {
      {"a", "a", true}, {"b/deps", "b", true}, {"c/deps", "c/deps", false}, {"d/undeps", "d", false}};
  const std::string tool_name = "pellix" + std::string(platform::kExeSuffix);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.suite_dir);
    const auto dir = [&](const char* relative) {
      // make_preferred turns the slashes written in the table into the platform's separators.
      return (fs::path(scratch_.path()) / relative).make_preferred().string();
    };
    const std::string suite = copy_to(kSuite, dir(layout.suite_dir), fs::path(kSuite).filename().string());
    copy_to(kPellix, dir(layout.tool_dir), tool_name);
    const SuiteRun run = run_suite({}, {}, suite);
    EXPECT_EQ(run.result.exit_code, layout.found ? 0u : 101u) << run.out();
    for (const char* name : kScenarios) {
      if (layout.found) {
        run.expect_ok(name);
      } else {
        EXPECT_NE(run.panic_report(name).find("ITEST_BIN_EXE_pellix is unset"), std::string::npos)
            << run.out();
      }
    }
  }
}

// Empty lines are kept, and text behind the last newline is dropped: "a\n\nb\n" gives "a", "" and
// "b", while "a\nb" gives only "a". An empty argument recorded by the fake therefore survives as
// an entry of its own.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST_F(IntakeSuite, TargetRunnerIsSplitAtEverySingleSpace) {
  struct Case {
    std::string value_after_program;
    std::vector<std::string> leading_args;
  };
  // Each space separates two arguments, so adjacent, leading and trailing ones produce empty
  // arguments. " a  b" behind the program gives "a", "" and "b", and a single space gives one
  // empty argument. kFake itself must contain no space, or its path would be split too.
  const Case cases[] = {{" a  b", {"a", "", "b"}}, {"", {}}, {" ", {""}}, {"  x ", {"", "x", ""}}};
  const std::string record = scratch_path("record");
  ASSERT_TRUE(platform::create_dir_all(record).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE("runner value: fake" + c.value_after_program);
    const SuiteRun run = run_suite({{"ITEST_TARGET_RUNNER", kFake + c.value_after_program},
                                    {"ITEST_BIN_EXE_pellix", kPellix},
                                    {"FAKE_PELLIX_RECORD_DIR", record},
                                    {"FAKE_PELLIX_STDERR", "NEW-ALARM-SCHEDULED"}},
                                   {"stdin_body_accepted"});
    run.expect_ok("stdin_body_accepted");
    std::vector<std::string> expected = c.leading_args;
    for (const char* arg : {kPellix.c_str(), "new-alarm", "test-id", "+1h"}) expected.push_back(arg);
    EXPECT_EQ(lines_of(read_file(fs::path(record) / "args")), expected);
  }
}

#ifndef _WIN32
// A value that is not text counts as unset (POSIX only: a Windows environment
// holds UTF-16 text, so no such value reaches the suite there).
TEST_F(IntakeSuite, TargetRunnerThatIsNotTextIsIgnored) {
  const SuiteRun run = run_suite({{"ITEST_TARGET_RUNNER", "\xff"}, {"ITEST_BIN_EXE_pellix", kPellix}});
  EXPECT_EQ(run.result.exit_code, 0u) << run.out();
}
#endif

// What the tool finds when it starts: its arguments and input, its home
// redirected into a fresh directory seeded with the host's files.
TEST_F(IntakeSuite, SeedsTheHomeAndRedirectsTheTool) {
  std::string build_path = PELLIX_PATH;
  std::replace(build_path.begin(), build_path.end(), '\\', '/');
  const std::string settings =
      R"({"env":{"PELLIX":")" + build_path + R"(","LIVE":")" + build_path + R"( live"},"hooks":{}})";
  // A listing of the home as the fake records it: directories, then files with their sizes in
  // bytes. The 25 is the length of the LIVE_AGENT_IDS.json text compared below. The size of
  // settings.json is computed, because the path of the built tool appears in it twice.
  const std::string seeded_tree =
      "d .claude\nd vrel\nf .claude/LIVE_AGENT_IDS.json 25\nf .claude/settings.json " +
      std::to_string(settings.size()) + "\n";
  struct Case {
    const char* name;
    int exit_code;
    std::vector<std::string> extra_args;  // "<home>" stands for the home
    std::string input;
    std::optional<std::string> message_file;
  };
  const Case cases[] = {
      {"stdin_body_accepted", 0, {}, "stdin reminder body", std::nullopt},
      {"message_file_body_accepted", 0, {"--message-file", "<home>msg.txt"}, "", "reminder from file\n"},
      {"positional_mangled_body_rejected",
       1,
       {"--", "C:/Program Files/Git/tqx-plan-phase 19"},
       "",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record = scratch_path(c.name);
    ASSERT_TRUE(platform::create_dir_all(record).ok());
    // The stderr text satisfies both kinds of scenario, so only the exit code has to differ: 0
    // where the body is accepted, 1 where it is rejected. --exact keeps the run to one scenario,
    // so the record holds one tool's view.
    const SuiteRun run = run_suite(with_fake({{"FAKE_PELLIX_RECORD_DIR", record},
                                              {"FAKE_PELLIX_STDERR", "NEW-ALARM-SCHEDULED NEW-ALARM-INVALID"},
                                              {"FAKE_PELLIX_EXIT", std::to_string(c.exit_code)}}),
                                   {c.name, "--exact"});
    run.expect_ok(c.name);
    const fs::path dir(record);

    const std::vector<std::string> env = lines_of(read_file(dir / "env"));
    ASSERT_EQ(env.size(), 3u);
    // The home's name is random, so it is taken from the first line, and the other two variables
    // are required to agree with it. Its form is checked separately: ".tmp" followed by six
    // letters or digits, directly inside the suite's temporary directory.
    const std::string home = env[0].substr(env[0].find('=') + 1);
    EXPECT_EQ(env[0], "HOME=" + home);
    EXPECT_EQ(env[1], "USERPROFILE=" + home);
    EXPECT_EQ(env[2], "VREL_HOME=" + home + platform::kPathSeparator + "vrel");
    const std::string prefix = run.temp_dir + platform::kPathSeparator + ".tmp";
    ASSERT_EQ(home.rfind(prefix, 0), 0u) << home;
    const std::string random = home.substr(prefix.size());
    EXPECT_EQ(random.size(), 6u) << home;
    EXPECT_TRUE(std::all_of(random.begin(), random.end(), [](char ch) {
      return std::isalnum(static_cast<unsigned char>(ch));
    })) << home;

    std::vector<std::string> args = {"new-alarm", "test-id", "+1h"};
    for (const std::string& arg : c.extra_args) {
      // "<home>" is six characters long, so substr(6) leaves the file name. "<home>msg.txt"
      // becomes the home, a separator and "msg.txt".
      args.push_back(arg.starts_with("<home>") ? home + platform::kPathSeparator + arg.substr(6) : arg);
    }
    EXPECT_EQ(lines_of(read_file(dir / "args")), args);
    EXPECT_EQ(read_file(dir / "stdin"), c.input);
    EXPECT_EQ(read_file(dir / "settings.json"), settings);
    EXPECT_EQ(read_file(dir / "LIVE_AGENT_IDS.json"), R"({"ids":[],"last_used":""})");
    // The message file is the only addition to the seeded tree, and only in its own scenario. Its
    // 19 bytes are "reminder from file" with its 18 characters plus the newline.
    EXPECT_EQ(read_file(dir / "tree"), seeded_tree + (c.message_file ? "f msg.txt 19\n" : ""));
    EXPECT_EQ(fs::exists(dir / "message_file"), c.message_file.has_value());
    if (c.message_file) {
      EXPECT_EQ(read_file(dir / "message_file"), *c.message_file);
    }
  }
}

// Input that is never read is dropped without failing the test, and output
// far beyond a pipe's buffer on both streams at once is collected whole.
TEST_F(IntakeSuite, CopesWithToolsThatIgnoreInputOrFloodOutput) {
  // The first fake stays for 300 ms, the second prints 16 MiB. Output that was not read while the
  // tool runs would fill a pipe and block the tool until its deadline.
  const Env behaviours[] = {{{"FAKE_PELLIX_SLEEP_MS", "300"}}, {{"FAKE_PELLIX_FLOOD_MIB", "16"}}};
  for (const Env& behaviour : behaviours) {
    SCOPED_TRACE(behaviour.front().first);
    Env env = with_fake(behaviour);
    env.emplace_back("FAKE_PELLIX_STDERR", "NEW-ALARM-SCHEDULED");
    // The filter matches by substring and so picks the two accepting scenarios. The positional one
    // is left out because it fails for a tool that exits with 0.
    const SuiteRun run = run_suite(env, {"body_accepted"});
    EXPECT_EQ(run.result.exit_code, 0u) << run.out().substr(0, 2000);
    run.expect_ok("stdin_body_accepted");
    run.expect_ok("message_file_body_accepted");
  }
}

// The registry's positions are those of the scenario names in the source.
TEST_F(IntakeSuite, DiscoveryReportsWhereEachTestIsDefined) {
  const SuiteRun run =
      run_suite({{"ITEST_UNSTABLE", "1"}}, {"--list", "--format", "json", "-Z", "unstable-options"});
  EXPECT_EQ(run.result.exit_code, 0u) << run.result.stderr_bytes;
  const std::vector<std::string> lines = source_lines();
  for (const std::string name : kScenarios) {
    std::size_t line = 0, column = 0;
    for (std::size_t i = 0; i < lines.size() && line == 0; ++i) {
      const std::size_t at = lines[i].find("void " + name + "()");
      // "void " takes five characters and columns count from 1, so the name starts at column at +
      // 6. For "void stdin_body_accepted()" at the start of a line that is 6, and the end column
      // is 6 + 19 = 25, just behind the name.
      if (at != std::string::npos) line = i + 1, column = at + 6;
    }
    ASSERT_NE(line, 0u) << name;
    const std::string expected =
        R"({ "type": "test", "event": "discovered", "name": ")" + name +
        R"(", "ignore": false, "ignore_message": "", "source_path": "tests\\new_alarm_intake.cpp", "start_line": )" +
        std::to_string(line) + R"(, "start_col": )" + std::to_string(column) + R"(, "end_line": )" +
        std::to_string(line) + R"(, "end_col": )" + std::to_string(column + name.size()) + " }\n";
    EXPECT_NE(run.out().find(expected), std::string::npos) << run.out() << "\nexpected: " << expected;
  }
}

#ifdef _WIN32
const std::string kCrash = "exception 0xC0000005 (STATUS_ACCESS_VIOLATION)";
const std::string kCrashStatus = "ExitStatus(exception: 0xC0000005 (STATUS_ACCESS_VIOLATION))";
#else
// The same crash is worded in two ways: this one stands in the positional scenario's message, and
// kCrashStatus is the status printed by the scenarios that expect success.
const std::string kCrash = "signal 11 (SIGSEGV)";
const std::string kCrashStatus = "ExitStatus(signal: 11 (SIGSEGV))";
#endif

// A tool that prints a token and then crashes: no token makes a crash pass, and the report
// shows how the tool ended.
TEST_F(IntakeSuite, CrashAfterAnyTokenFailsEveryScenario) {
  for (const std::string token : {"NEW-ALARM-INVALID", "MSYS-mangled", "NEW-ALARM-SCHEDULED"}) {
    SCOPED_TRACE(token);
    // The positional scenario's exit check asks that the tool exited and that its code is not 0. A
    // crash fails the first half, so even a correct rejection token cannot save it; the diagnostic
    // check is never reached.
    const SuiteRun run = run_suite(with_fake(
        {{"FAKE_PELLIX_STDOUT", "out"}, {"FAKE_PELLIX_STDERR", token}, {"FAKE_PELLIX_CRASH", "1"}}));
    EXPECT_EQ(run.result.exit_code, 101u);
    run.expect_failure(
        "positional_mangled_body_rejected",
        "expected non-zero exit, but pellix crashed (" + kCrash + "); stdout=out stderr=" + token,
        in_scenario("positional_mangled_body_rejected", kNonZeroCheck));
    run.expect_failure("message_file_body_accepted",
                       "expected success; status=" + kCrashStatus + " stderr=" + token,
                       in_scenario("message_file_body_accepted", kSuccessCheck));
    run.expect_failure("stdin_body_accepted",
                       "expected success; status=" + kCrashStatus + " stdout=out stderr=" + token,
                       in_scenario("stdin_body_accepted", kSuccessCheck));
  }
}

// A bare name is the file in the current directory that the lookup checked, not a
// program of that name on the search path.
TEST_F(IntakeSuite, BareToolNameRunsTheFileInTheCurrentDirectory) {
  const std::string tool_name = "pellix" + std::string(platform::kExeSuffix);
  const std::string work = scratch_path("work");
  const std::string decoys = scratch_path("decoys");
  copy_to(kPellix, work, tool_name);
  copy_to(kFake, decoys, tool_name);  // would fail every scenario: it exits 3
  // The decoys come first in the search path. If the suite resolved the bare name through PATH, it
  // would start the fake, whose exit status 3 without any token fails each scenario.
  const std::string path =
      decoys + (platform::kPathSeparator == '/' ? ":" : ";") + platform::get_env("PATH").value_or("");
  // The command is built by hand because run_suite has no parameter for the working directory. The
  // three temporary-directory variables therefore have to be set here as well.
  platform::Command command;
  command.program = kSuite;
  command.working_directory = work;
  command.env("ITEST_BIN_EXE_pellix", tool_name).env("PATH", path).env("FAKE_PELLIX_EXIT", "3");
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) command.env(name, temp_);
  const SuiteRun run{take(platform::run_and_collect(command)), temp_};
  EXPECT_EQ(run.result.exit_code, 0u) << run.out();
  for (const char* name : kScenarios) run.expect_ok(name);
}

// An empty value says which variable is empty instead of failing on an empty path.
TEST_F(IntakeSuite, EmptyVariablesAreNamed) {
  const SuiteRun tool = run_suite({{"ITEST_BIN_EXE_pellix", ""}});
  EXPECT_EQ(tool.result.exit_code, 101u);
  const SuiteRun target_runner = run_suite(with_fake({{"ITEST_TARGET_RUNNER", ""}}));
  EXPECT_EQ(target_runner.result.exit_code, 101u);
  for (const char* name : kScenarios) {
    // An empty tool path comes back from the lookup as an error and is reported where the result
    // is unwrapped, with the error's description around it. An empty target runner panics
    // directly, so there the whole message can be compared.
    tool.expect_failure_prefix(name, kTaken,
                               "error: \"environment variable ITEST_BIN_EXE_pellix is empty\" }",
                               position_of("platform::Command sandbox_command(", "take(locate_tool()"));
    target_runner.expect_failure(name, "environment variable ITEST_TARGET_RUNNER is empty",
                                 position_of("if (target_runner->empty())", "runner::panic("));
  }
}

// A tool that does not end is ended at the deadline with everything it started, and the
// scenario says so with what the tool printed; a grandchild that keeps the output open after
// the tool exited holds the scenario about a second at most.
TEST_F(IntakeSuite, ToolRunsEndAtTheDeadline) {
  struct Case {
    const char* what;
    Env env;
    double deadline;
    // The deadline or the pipe grace take about 2 s; the bound leaves a loaded
    // machine (sanitizers, load 8 on 2 cores) five times that and still ends
    // well before what a fault waits for: the 60 s tool, the 20 s deadline.
    double most_seconds;
    bool tools_fail;
    int processes;  // tools and grandchildren started
  };
  // Three scenarios start three tools. In the second case each tool also starts a grandchild,
  // which makes six processes, and its deadline of 20 s lies above the 10 s bound: a scenario that
  // waited for the deadline instead of the short grace for the pipes would be noticed.
  const Case cases[] = {
      {"tool that hangs", {{"FAKE_PELLIX_SLEEP_MS", "60000"}}, 1, 10, true, 3},
      {"grandchild holding the pipes", {{"FAKE_PELLIX_GRANDCHILD_MS", "60000"}}, 20, 10, false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pids = scratch_path(std::string("pids ") + c.what);
    ASSERT_TRUE(platform::create_dir_all(pids).ok());
    Env env = with_fake(c.env);
    env.emplace_back("FAKE_PELLIX_PID_DIR", pids);
    env.emplace_back("FAKE_PELLIX_STDOUT", "so far");
    env.emplace_back("FAKE_PELLIX_STDERR", "NEW-ALARM-SCHEDULED");
    // The cast makes the variable read "1" and not "1.000000", which is what to_string gives for a
    // double.
    env.emplace_back("ITEST_PELLIX_TIMEOUT", std::to_string(static_cast<int>(c.deadline)));
    const auto start = std::chrono::steady_clock::now();
    const SuiteRun run = run_suite(env, {"--test-threads", "3"});
    EXPECT_LT(seconds_since(start), c.most_seconds + kStartAllowance);
    // The run fails in the second case too: its tools exit with 0, which the positional scenario
    // does not accept. Only the two accepting scenarios are checked for success there.
    EXPECT_EQ(run.result.exit_code, 101u);
    // The processes each leave one file named after their id, so the number of files shows that
    // the grandchildren really started. Without this, expect_no_tool_left would pass on an empty
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(pids), fs::directory_iterator()), c.processes);
    expect_no_tool_left(pids);
    if (!c.tools_fail) {
      run.expect_ok("stdin_body_accepted");
      run.expect_ok("message_file_body_accepted");
      continue;
    }
    for (const char* name : kScenarios) {
      run.expect_failure(name,
                         "pellix (" + kFake +
                             ") did not end within 1 s (ITEST_PELLIX_TIMEOUT) and was ended " +
                             "with the processes it started; stdout=so far stderr=NEW-ALARM-SCHEDULED",
                         in_scenario(name, kSpawnCall));
    }
  }
}

TEST_F(IntakeSuite, DeadlineThatIsNotAPositiveNumberFailsEveryScenario) {
  // "1s" is refused although it begins with a number, and "nan" although it can be parsed as one.
  for (const std::string value : {"0", "-1", "abc", "1s", "", "nan"}) {
    SCOPED_TRACE(value);
    const SuiteRun run = run_suite(with_fake({{"ITEST_PELLIX_TIMEOUT", value}}));
    EXPECT_EQ(run.result.exit_code, 101u);
    for (const char* name : kScenarios) {
      run.expect_failure(name,
                         "ITEST_PELLIX_TIMEOUT must be a number of seconds above 0, not \"" + value + "\"",
                         position_of("double tool_deadline_seconds()", "runner::panic("));
    }
  }
}

// 1e-300 once reached the time-out message as 64 unformatted bytes.
TEST_F(IntakeSuite, DeadlineOutsideAMillisecondToADayFailsEveryScenario) {
  // These values are numbers above 0 and so pass the earlier check; the range check with its own
  // message and position refuses them. 0.0009 and 86400.5 lie just outside the limits. The message
  // repeats the text as it was given, not a reformatted number.
  for (const std::string value : {"1e-300", "0.0009", "86400.5", "1e300"}) {
    SCOPED_TRACE(value);
    const SuiteRun run = run_suite(with_fake({{"ITEST_PELLIX_TIMEOUT", value}}));
    EXPECT_EQ(run.result.exit_code, 101u);
    for (const char* name : kScenarios) {
      run.expect_failure(
          name, "ITEST_PELLIX_TIMEOUT must be a number of seconds from 0.001 to 86400, not \"" + value + "\"",
          position_of("if (seconds < kMinToolDeadlineSeconds", "runner::panic("));
    }
  }
}

TEST_F(IntakeSuite, AStackSizeBelowTheFloorIsRefused) {
  // The tool is one that passes, so the status 101 can only come from the setting. The refusal is
  // an error on stderr, not a failure of a test.
  const SuiteRun run = run_suite({{"ITEST_BIN_EXE_pellix", kPellix}, {"ITEST_STACK_SIZE", "1"}});
  EXPECT_EQ(run.result.exit_code, 101u) << run.out();
  EXPECT_NE(run.result.stderr_bytes.find("error: the setting ITEST_STACK_SIZE has the value `1`"),
            std::string::npos)
      << run.result.stderr_bytes;
}

#ifndef _WIN32
// Every way out of a run while tools are running: the tools end, the homes go (except after
// SIGKILL, which leaves nobody to remove them), and the status is what a shell expects.
TEST_F(IntakeSuite, EveryWayOutEndsTheToolsAndRemovesTheHomes) {
  // $1: how the run ends. The suite's stderr goes to $ERR; the script prints its status.
  const std::string script = R"sh(set -m
case $1 in
  reader-gone) "$SUITE" --test-threads 3 2>"$ERR" | head -c 10 >/dev/null; echo "${PIPESTATUS[0]}" ;;
  logfile) "$SUITE" --test-threads 3 --logfile /dev/full >/dev/null 2>"$ERR"; echo $? ;;
  fail-fast) ITEST_UNSTABLE=1 "$SUITE" --test-threads 3 -Z unstable-options --fail-fast >/dev/null 2>"$ERR"; echo $? ;;
  *) "$SUITE" --test-threads 3 >/dev/null 2>"$ERR" &
     suite=$!
     for _ in $(seq 500); do [ "$(ls "$PIDS" | wc -l)" -ge 3 ] && break; sleep 0.02; done
     kill -s "$1" "$suite"; wait "$suite"; echo $? ;;
esac
)sh";
  const std::string running =
      "message_file_body_accepted, positional_mangled_body_rejected, stdin_body_accepted";
  struct Case {
    const char* ending;
    bool one_quick;  // the message-file scenario ends at once, the others stay in their tools
    // For a run ended by a signal this is 128 plus the signal's number, as shells report it: INT
    // is 2 and gives 130, TERM 15 gives 143, HUP 1 gives 129 and KILL 9 gives 137.
    int status;
    // Empty means that stderr is not judged for this ending.
    std::string last_line;  // of the suite's stderr
  };
  // The first three endings need one scenario to finish while the others still run: its result is
  // what meets the closed pipe or the full device, and its failure is what triggers --fail-fast.
  // In the logfile case the warning ends without a newline, so the error stands on the same line.
  const Case cases[] = {
      {"reader-gone", true, 101,
       "error: an I/O error occurred while running the tests: cannot write the report to standard output: "
       "Broken "
       "pipe"},
      {"logfile", true, 101,
       "warning: `--logfile` is deprecatederror: an I/O error occurred while running the tests: No space "
       "left "
       "on device (log file "
       "\"/dev/full\")"},
      {"fail-fast", true, 101, ""},
      {"INT", false, 130, "error: interrupted by SIGINT; tests still running: " + running},
      {"TERM", false, 143, "error: interrupted by SIGTERM; tests still running: " + running},
      {"HUP", false, 129, "error: interrupted by SIGHUP; tests still running: " + running},
      {"KILL", false, 137, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    const std::string pids = scratch_path(std::string("pids-") + c.ending);
    const std::string temp = scratch_path(std::string("temp-") + c.ending);
    const std::string err = scratch_path(std::string("err-") + c.ending);
    ASSERT_TRUE(platform::create_dir_all(pids).ok());
    ASSERT_TRUE(platform::create_dir_all(temp).ok());
    platform::Command command;
    // The script needs bash for PIPESTATUS, which gives the suite's status instead of that of
    // head. Its `set -m` matters for the INT case: without job control a shell starts background
    // commands with SIGINT ignored.
    command.program = "/bin/bash";
    // With -c, the argument behind the script becomes $0, so "bash" only fills that place and the
    // ending arrives as $1.
    command.args = {"-c", script, "bash", c.ending};
    command.env("SUITE", kSuite).env("PIDS", pids).env("ERR", err).env("TMPDIR", temp);
    command.env("ITEST_BIN_EXE_pellix", kFake).env("FAKE_PELLIX_PID_DIR", pids);
    command.env("FAKE_PELLIX_SLEEP_MS", "60000").env("FAKE_PELLIX_EXIT", "3");
    // Of the three scenarios only the message-file one passes --message-file to its tool, so the
    // quick setting singles out that tool and the other two stay for their 60 s.
    if (c.one_quick)
      command.env("FAKE_PELLIX_QUICK_ARG", "--message-file").env("FAKE_PELLIX_AWAIT_PIDS", "3");
    const auto start = std::chrono::steady_clock::now();
    const platform::RunResult run = take(platform::run_and_collect(command));
    // A second or two when the tools end; a run left to its tools takes their 60 s. The
    // bound leaves a loaded machine many times the first and is half the second.
    EXPECT_LT(seconds_since(start), 30);
    // The script sends the suite's own output elsewhere and prints only its status, so this line
    // is the complete output. The shell's own exit status says nothing about the suite.
    EXPECT_EQ(run.stdout_bytes, std::to_string(c.status) + "\n") << run.stderr_bytes;
    const std::vector<std::string> lines = lines_of(read_file(err));
    if (!c.last_line.empty()) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), c.last_line);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(pids), fs::directory_iterator()), 3);
    expect_no_tool_left(pids);
    // After SIGKILL the tools are still required to be gone, but not the homes. For the other
    // endings each leftover is reported by its path.
    if (std::string(c.ending) != "KILL") {
      for (const auto& entry : fs::recursive_directory_iterator(temp))
        ADD_FAILURE() << "left behind: " << entry.path();
    }
  }
}

// Help that cannot be written is an I/O error.
TEST_F(IntakeSuite, HelpThatCannotBeWrittenIsAnError) {
  // Writing to /dev/full fails for lack of space, and ">&-" starts the suite with its standard
  // output closed, so the write fails in two different ways.
  for (const std::string redirect : {">/dev/full", ">&-"}) {
    SCOPED_TRACE(redirect);
    platform::Command command;
    command.program = "/bin/sh";
    // The suite's path is passed as $0 rather than pasted into the script, so spaces or quotes in
    // it need no escaping.
    command.args = {"-c", "\"$0\" --help " + redirect, kSuite};
    const platform::RunResult run = take(platform::run_and_collect(command));
    EXPECT_EQ(run.exit_code, 101u);
    EXPECT_TRUE(run.stderr_bytes.starts_with("error: io error when writing the help: ")) << run.stderr_bytes;
    // Exactly one newline means that the error is a single line, with no second message behind it.
    EXPECT_EQ(std::count(run.stderr_bytes.begin(), run.stderr_bytes.end(), '\n'), 1) << run.stderr_bytes;
  }
}
#endif

}  // namespace
