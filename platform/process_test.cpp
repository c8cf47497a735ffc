#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/cleanup.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/temp_dir.h"
#include "platform/testdata/test_support.h"

namespace platform {
namespace {

Command fixture(std::initializer_list<std::string> args) {
  Command command;
  command.program = ITEST_PROCESS_FIXTURE;
  for (const std::string& a : args) command.arg(a);
  return command;
}

RunResult run(const Command& command) {
  Result<RunResult> result = run_and_collect(command);
  if (!result.ok()) {
    ADD_FAILURE() << result.error().debug_description();
    return {};
  }
  return result.value();
}

std::string length_prefixed(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += std::to_string(a.size()) + ":" + a + "\n";
  return text;
}

// Every argument must arrive as exactly one argument, as the system's own
// parser and the C runtime's split it (the child prints what each saw).
TEST(RunAndCollect, ArgumentsArriveWhole) {
  const std::vector<std::string> args = {"plain",      "two words",
                                         "",           "",
                                         "quote\"in",  "\"",
                                         "trailing\\", "space and trailing \\",
                                         "a\\\\b",     "\\\"",
                                         "\\\\\"",     "tab\there",
                                         "--",         "C:/Program Files/Git/tqx-plan-phase 19",
                                         "-x=1",       "end"};
  for (const std::string mode : {"args", "crt-args"}) {
    Command command = fixture({mode});
    for (const std::string& a : args) command.arg(a);
    const RunResult result = run(command);
    EXPECT_EQ(result.exit_code, 0u) << mode << ": " << result.stderr_bytes;
    EXPECT_EQ(result.stdout_bytes, length_prefixed(args)) << mode;
  }
}

TEST(RunAndCollect, NonAsciiArgumentsArriveAsUtf8) {
  const std::vector<std::string> args = {"caf\xC3\xA9", "\xE2\x9C\x93 done", "\xF0\x9F\x98\x80"};
  Command command = fixture({"args"});
  for (const std::string& a : args) command.arg(a);
  EXPECT_EQ(run(command).stdout_bytes, length_prefixed(args));
}

TEST(RunAndCollect, EnvironmentOverridesReachTheChildOnly) {
  testing::set_env("ITEST_PLATFORM_KEPT", "inherited");
  testing::set_env("ITEST_PLATFORM_REPLACED", "parent value");
  testing::set_env("ITEST_PLATFORM_ADDED", std::nullopt);

  const auto child_sees = [](const std::string& name, const Command& base) {
    Command command = base;
    command.args = {"env", name};
    return run(command).stdout_bytes;
  };
  Command command = fixture({});
  command.env("ITEST_PLATFORM_REPLACED", "first").env("ITEST_PLATFORM_ADDED", "added");
  command.env("ITEST_PLATFORM_REPLACED", "child value");  // the later one wins

  EXPECT_EQ(child_sees("ITEST_PLATFORM_KEPT", command), "inherited");
  EXPECT_EQ(child_sees("ITEST_PLATFORM_REPLACED", command), "child value");
  EXPECT_EQ(child_sees("ITEST_PLATFORM_ADDED", command), "added");
  EXPECT_EQ(get_env("ITEST_PLATFORM_REPLACED"), "parent value");
  EXPECT_EQ(get_env("ITEST_PLATFORM_ADDED"), std::nullopt);
#ifdef _WIN32
  // Windows names ignore case: the override replaces the inherited variable.
  Command other_case = fixture({});
  other_case.env("itest_platform_kept", "replaced");
  EXPECT_EQ(child_sees("ITEST_PLATFORM_KEPT", other_case), "replaced");
#endif
}

TEST(RunAndCollect, InputIsWrittenAndClosed) {
  std::string input;
  for (int i = 0; input.size() < 3 * 1024 * 1024; ++i) input += "line " + std::to_string(i) + "\r\n\0"[i % 3];
  Command cat = fixture({"cat"});
  cat.stdin_bytes = input;
  const RunResult echoed = run(cat);
  EXPECT_EQ(echoed.exit_code, 0u);
  EXPECT_TRUE(echoed.stdout_bytes == input)
      << "echoed " << echoed.stdout_bytes.size() << " of " << input.size();

  // Without stored input the child reads an input that has already ended.
  EXPECT_EQ(run(fixture({"count-input"})).stdout_bytes.substr(0, 2), "0 ");
  Command empty = fixture({"count-input"});
  empty.stdin_bytes = "";
  EXPECT_EQ(run(empty).stdout_bytes.substr(0, 2), "0 ");
}

TEST(RunAndCollect, InputForAChildThatNeverReadsIsDropped) {
  Command command = fixture({"sleep", "300"});
  command.stdin_bytes = std::string(8 * 1024 * 1024, 'i');
  const Result<RunResult> result = run_and_collect(command);
  ASSERT_TRUE(result.ok()) << result.error().debug_description();
  EXPECT_EQ(result.value().exit_code, 0u);
}

// Both pipes fill up long before the child is done: they must be drained at
// the same time, while the child is still running.
TEST(RunAndCollect, LargeOutputOnBothStreams) {
  const std::size_t size = 16 * 1024 * 1024;
  const RunResult result = run(fixture({"spew", std::to_string(size)}));
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.stdout_bytes.size(), size);
  EXPECT_EQ(result.stderr_bytes.size(), size);
  EXPECT_EQ(result.stdout_bytes.find_first_not_of('x'), std::string::npos);
}

TEST(RunAndCollect, ExitCodes) {
  std::vector<std::uint32_t> codes = {0, 1, 3, 101, 255};
#ifdef _WIN32
  codes.push_back(70000);  // Windows keeps all 32 bits
#endif
  for (const std::uint32_t code : codes) {
    const RunResult result = run(fixture({"exit", std::to_string(code)}));
    EXPECT_EQ(result.exit_code, code);
    EXPECT_EQ(result.success(), code == 0);
  }
#ifndef _WIN32
  EXPECT_EQ(run(fixture({"kill-self"})).exit_code, 128u + 9u);
#endif
}

TEST(RunAndCollect, ProgramThatCannotStartIsAnError) {
  Result<TempDir> dir = create_temp_dir();
  ASSERT_TRUE(dir.ok());
  const std::string missing = join_path(dir.value().path(), std::string("missing") + std::string(kExeSuffix));
  const std::string not_a_program =
      join_path(dir.value().path(), std::string("data") + std::string(kExeSuffix));
  ASSERT_TRUE(write_file(not_a_program, "just text\n").ok());

  for (const std::string& program : {missing, std::string("itest-no-such-program-on-path")}) {
    Command command;
    command.program = program;
    const Result<RunResult> result = run_and_collect(command);
    ASSERT_FALSE(result.ok()) << program;
    EXPECT_EQ(result.error().kind, ErrorKind::NotFound) << result.error().debug_description();
    EXPECT_EQ(result.error().path, program);
  }
  Command command;
  command.program = not_a_program;
  const Result<RunResult> result = run_and_collect(command);
  ASSERT_FALSE(result.ok());
#ifndef _WIN32
  EXPECT_EQ(result.error().kind, ErrorKind::PermissionDenied) << result.error().debug_description();
#endif
  EXPECT_EQ(result.error().path, not_a_program);
}

TEST(RunAndCollect, TextThatCannotReachTheChildWholeIsRefused) {
  std::vector<Command> commands(3, fixture({"exit", "0"}));
  commands[0].arg(std::string("nul\0inside", 10));
  commands[1].env("NAME=WITH=EQUALS", "x");
  commands[2].env("", "x");
  for (const Command& command : commands) {
    const Result<RunResult> result = run_and_collect(command);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidInput);
  }
}

// Children started at the same moment from several threads must each get
// only their own three pipe ends. Each child counts the other pipes it holds:
// as many as a child started alone (which sees only what this test program
// itself inherited), never one more.
// A leaked input write end would also keep a child from ever seeing the end
// of its input (that shows as a hang until the test time limit).
TEST(RunAndCollect, ConcurrentChildrenGetOnlyTheirOwnPipes) {
  const int kThreads = 4;
  const int kRunsPerThread = 8;
  const std::string alone = run(fixture({"count-input"})).stdout_bytes;
  const std::string other_pipes = alone.substr(alone.find(' '));
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures, &other_pipes] {
      for (int i = 0; i < kRunsPerThread; ++i) {
        Command command = fixture({"count-input"});
        if ((t + i) % 2 == 0) command.stdin_bytes = std::string(static_cast<std::size_t>(1000 * t + i), 'q');
        const std::string expected =
            std::to_string(command.stdin_bytes ? command.stdin_bytes->size() : 0) + other_pipes;
        const Result<RunResult> result = run_and_collect(command);
        if (!result.ok()) {
          failures[t] += result.error().debug_description() + "\n";
        } else if (result.value().stdout_bytes != expected) {
          failures[t] += "expected " + expected + ", got " + result.value().stdout_bytes + "\n";
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

#ifndef _WIN32
// A descriptor that this process holds without close-on-exec (a library's, a sanitizer's
// runtime's) stays out of the child: it holds its three standard streams and nothing else.
TEST(RunAndCollect, ChildGetsNoOtherDescriptorOfThisProcess) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string seen = run(fixture({"count-input"})).stdout_bytes;
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(seen, "0 0");
}
#endif

TEST(RunAndCollect, MergedOutputKeepsTheOrderOfWrites) {
  Command command = fixture({"merged"});
  command.merge_output = true;
  const RunResult result = run(command);
  EXPECT_EQ(result.stdout_bytes, "out1errout2");
  EXPECT_EQ(result.stderr_bytes, "");
}

TEST(RunAndCollect, ChildStartsInTheGivenDirectory) {
  Result<TempDir> dir = create_temp_dir();
  ASSERT_TRUE(dir.ok());
  Command command = fixture({"pid-file", "here", "0"});
  command.working_directory = dir.value().path();
  EXPECT_TRUE(run(command).success());
  EXPECT_TRUE(std::filesystem::exists(join_path(dir.value().path(), "here")));
}

// How the child ended is told apart: an exit, a crash, the time limit.
TEST(RunAndCollect, EndingsAreToldApart) {
  const RunResult exited = run(fixture({"exit", "139"}));
  EXPECT_TRUE(exited.exited());
  EXPECT_FALSE(exited.crashed());
  EXPECT_EQ(describe_exit_status(exited), "ExitStatus(ExitStatus(139))");

  const RunResult crashed = run(fixture({"crash"}));
  EXPECT_FALSE(crashed.exited());
  EXPECT_TRUE(crashed.crashed());
  EXPECT_FALSE(crashed.success());
#ifdef _WIN32
  EXPECT_EQ(describe_exit_status(crashed), "ExitStatus(exception: 0xC0000005 (STATUS_ACCESS_VIOLATION))");
#else
  EXPECT_EQ(describe_exit_status(crashed), "ExitStatus(signal: 11 (SIGSEGV))");
  EXPECT_EQ(crashed.exit_code, 128u + 11u);
#endif
}

TEST(ExitStatusText, NamesSignalsAndExceptionCodes) {
  struct Case {
    RunResult run;
    std::string status;
    std::string ending;
  };
  const auto with_code = [](std::uint32_t code) {
    RunResult run;
    run.exit_code = code;
    return run;
  };
  RunResult timed_out = with_code(1);
  timed_out.timed_out = true;
  std::vector<Case> cases = {
      {with_code(0), "ExitStatus(ExitStatus(0))", "status 0"},
      {with_code(3), "ExitStatus(ExitStatus(3))", "status 3"},
      {timed_out, "ExitStatus(ExitStatus(1))", "time limit"},
  };
#ifdef _WIN32
  cases.push_back({with_code(0xC0000005), "ExitStatus(exception: 0xC0000005 (STATUS_ACCESS_VIOLATION))",
                   "exception 0xC0000005 (STATUS_ACCESS_VIOLATION)"});
  cases.push_back({with_code(0xC00000FD), "ExitStatus(exception: 0xC00000FD (STATUS_STACK_OVERFLOW))",
                   "exception 0xC00000FD (STATUS_STACK_OVERFLOW)"});
  cases.push_back({with_code(0xC0001234), "ExitStatus(exception: 0xC0001234)", "exception 0xC0001234"});
  cases.push_back({with_code(0xBFFFFFFF), "ExitStatus(ExitStatus(3221225471))", "status 3221225471"});
#else
  const auto with_signal = [](int signal) {
    RunResult run;
    run.exit_code = 128u + static_cast<std::uint32_t>(signal);
    run.signal = signal;
    return run;
  };
  cases.push_back({with_signal(11), "ExitStatus(signal: 11 (SIGSEGV))", "signal 11 (SIGSEGV)"});
  cases.push_back({with_signal(6), "ExitStatus(signal: 6 (SIGABRT))", "signal 6 (SIGABRT)"});
  cases.push_back({with_signal(77), "ExitStatus(signal: 77)", "signal 77"});
  cases.push_back({with_code(0xC0000005), "ExitStatus(ExitStatus(3221225477))", "status 3221225477"});
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(describe_exit_status(c.run), c.status);
    EXPECT_EQ(describe_ending(c.run), c.ending);
  }
}

// Reads the process id that a fixture wrote into `path`, waiting for it to appear.
std::string wait_for_pid_file(const std::string& path) {
  for (int i = 0; i < 2000 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return testing::read_file(path);
}

TEST(RunAndCollect, TimeLimitEndsTheChild) {
  Command command = fixture({"sleep", "60000"});
  command.time_limit = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = run(command);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(result.timed_out);
  EXPECT_FALSE(result.exited());
  EXPECT_FALSE(result.crashed());
  EXPECT_FALSE(result.success());
}

// A grandchild that keeps the output pipes open after the child exited holds the caller
// about a second at most, and does not outlive the call. The bound leaves a loaded
// machine many times that second and is still far below the grandchild's 60 s.
TEST(RunAndCollect, GrandchildHoldingThePipesIsEnded) {
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = run(fixture({"hold-pipes"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_TRUE(result.success());
  EXPECT_EQ(result.stdout_bytes, "started\n");
}

// The grandchild's parent ends abruptly, with no chance to clean up: the grandchild must go
// with it (a parent-death signal on Linux, the job object closing on Windows).
TEST(RunAndCollect, ChildDoesNotOutliveItsParent) {
  Result<TempDir> dir = create_temp_dir();
  ASSERT_TRUE(dir.ok());
  const std::string pid_file = join_path(dir.value().path(), "pid");
  const RunResult parent = run(fixture({"nest", pid_file}));
  EXPECT_TRUE(parent.crashed() || parent.exit_code == 9) << describe_exit_status(parent);
  const std::string pid = wait_for_pid_file(pid_file);
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(testing::process_ends_within(pid, std::chrono::seconds(3)))
      << "process " << pid << " still runs";
}

}  // namespace
}  // namespace platform
