// Black-box tests of the report files in danger: a crash while the run completes them, a path
// that is a symbolic link, two settings that reach one file by different paths, a full disk and
// a standard output that cannot be written. Whatever happens, a report is whole or not there,
// no temporary file is left, and an earlier report is replaced only by a whole one.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/temp_dir.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using e2e::Env;
using e2e::read_file;

const std::string kHazards = REPORT_HAZARDS_PATH;

struct ReportFolder {
  platform::TempDir dir = std::move(platform::create_temp_dir().value());
  std::string path(const std::string& name) const { return dir.path() + "/" + name; }
  Env settings() const {
    return {{"ITEST_JUNIT_FILE", path("r.xml")},
            {"ITEST_JSON_FILE", path("r.json")},
            {"ITEST_HTML_FILE", path("r.html")}};
  }
};

// Each report is whole or absent, and no temporary file is left in `dir`.
void expect_whole_or_absent(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    if (entry.is_symlink() || !entry.is_regular_file()) continue;  // a pipe the test made
    const std::string text = read_file(entry.path());
    const std::string ending = name == "r.xml" ? "</testsuites>\n" : name == "r.html" ? "</html>\n" : "";
    if (!ending.empty()) {
      EXPECT_TRUE(text.ends_with(ending)) << name << ": " << text.substr(0, 200);
    } else if (name == "r.json") {
      EXPECT_NE(text.rfind("{ \"type\": \"suite\", \"event\": \""), std::string::npos) << text.substr(0, 200);
      EXPECT_TRUE(text.ends_with("}\n"));
    }
  }
}

// On threads the run stops when a test reaches its time limit: the tests still running then are
// in the reports, failed as not finished, rather than missing.
TEST(ReportHazards, TestsStillRunningAtAThreadTimeLimitAreReportedAsNotFinished) {
  const ReportFolder folder;
  Env env = folder.settings();
  env.emplace_back("ITEST_TEST_TIMEOUT", "1");
  const auto result = e2e::run_program(kHazards, {"--test-threads", "2", "hang::"}, env);
  EXPECT_EQ(result.exit_code, 101u) << result.stderr_bytes;
  const std::string junit = read_file(folder.path("r.xml"));
  EXPECT_NE(junit.find("tests=\"2\""), std::string::npos) << junit;
  EXPECT_NE(junit.find("test timed out after 1 s"), std::string::npos) << junit;
  EXPECT_NE(junit.find("<failure message=\"not finished: the run stopped when `hang::"), std::string::npos)
      << junit;
  EXPECT_NE(read_file(folder.path("r.json")).find("\"failed\": 2,"), std::string::npos);
  expect_whole_or_absent(folder.dir.path());
}

// The settings by which an isolated run starts a child, copied with the token piped in as well
// (the token a child's environment used to carry): the program refuses and runs no test.
TEST(ReportHazards, ACopiedChildRequestWithItsTokenPipedInRunsNoTest) {
  const ReportFolder folder;
  platform::Command command;
  command.program = kHazards;
  command.env_overrides = {{"ITEST_ISOLATED_CHILD_TEST", "pass::plain"},
                           {"ITEST_ISOLATED_CHILD_RECORD", folder.path("record")},
                           {"ITEST_ISOLATED_CHILD_TOKEN", "0123456789abcdef"}};
  command.stdin_bytes = "0123456789abcdef";
  const auto result = e2e::run_command(command);
  EXPECT_EQ(result.exit_code, 101u);
  EXPECT_EQ(result.stdout_bytes, "");
  EXPECT_TRUE(
      result.stderr_bytes.starts_with("error: ITEST_ISOLATED_CHILD_TEST is set, but this program's isolated"))
      << result.stderr_bytes;
  EXPECT_FALSE(std::filesystem::exists(folder.path("record")));
}

#ifndef _WIN32
TEST(ReportHazards, ACrashWhileTheReportsAreCompletedLeavesThemWholeOrAbsent) {
  const struct {
    std::string name;
    std::string filter;
    Env env;
    int signal;
  } cases[] = {
      {"fault at release", "shared::used", {{"HAZARD_RELEASE", "fault"}}, SIGSEGV},
      {"abort at release", "shared::used", {{"HAZARD_RELEASE", "abort"}}, SIGABRT},
      {"fault while a large report is written", "output::large", {{"HAZARD_OUTPUT_MB", "12"}}, SIGSEGV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportFolder folder;
    Env env = folder.settings();
    env.insert(env.end(), c.env.begin(), c.env.end());
    if (c.filter == "output::large") {
      // The event stream goes to a pipe through a link; the fixture reads it slowly, then faults.
      ASSERT_EQ(::mkfifo(folder.path("events").c_str(), 0600), 0);
      std::filesystem::create_symlink(folder.path("events"), folder.path("r.json"));
      env.emplace_back("HAZARD_READ_FIFO", folder.path("events"));
    }
    const auto result = e2e::run_program(kHazards, {c.filter}, env);
    EXPECT_EQ(result.signal, c.signal) << result.stderr_bytes;
    EXPECT_NE(result.stderr_bytes.find("error: "), std::string::npos) << result.stderr_bytes;
    expect_whole_or_absent(folder.dir.path());
  }
}

// The link stays a link; what it leads to gets the report.
TEST(ReportHazards, AReportPathThatIsALinkIsWrittenThroughNeverReplaced) {
  const ReportFolder folder;
  std::filesystem::create_directory(folder.path("elsewhere"));
  std::ofstream(folder.path("elsewhere/old.xml")) << "old";
  std::filesystem::create_symlink(folder.path("elsewhere/old.xml"), folder.path("existing.xml"));
  std::filesystem::create_symlink("elsewhere/new.json", folder.path("dangling.json"));
  const auto result = e2e::run_program(
      kHazards, {"pass::"},
      {{"ITEST_JUNIT_FILE", folder.path("existing.xml")}, {"ITEST_JSON_FILE", folder.path("dangling.json")}});
  EXPECT_EQ(result.exit_code, 0u) << result.stderr_bytes;
  for (const std::string link : {"existing.xml", "dangling.json"})
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path(link))) << link;
  EXPECT_TRUE(read_file(folder.path("elsewhere/old.xml")).ends_with("</testsuites>\n"));
  const std::string events = read_file(folder.path("elsewhere/new.json"));
  EXPECT_NE(events.find("{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1,"), std::string::npos)
      << events;
  expect_whole_or_absent(folder.path("elsewhere"));
}

// A link to the process's standard output (as /dev/stdout is) writes the document there, after
// the console report, whether the output is a pipe or a file.
TEST(ReportHazards, ALinkToStandardOutputWritesTheReportThere) {
  const ReportFolder folder;
  std::filesystem::create_symlink("/proc/self/fd/1", folder.path("stdout.xml"));
  const Env env = {{"ITEST_JUNIT_FILE", folder.path("stdout.xml")}};
  const auto piped = e2e::run_program(kHazards, {"pass::"}, env);
  EXPECT_EQ(piped.exit_code, 0u) << piped.stderr_bytes;
  EXPECT_TRUE(piped.stdout_bytes.ends_with("</testsuites>\n")) << piped.stdout_bytes;

  const auto redirected = e2e::run_program(
      "/bin/sh", {"-c", "exec \"$0\" pass:: > \"$1\"", kHazards, folder.path("console.txt")}, env);
  EXPECT_EQ(redirected.exit_code, 0u) << redirected.stderr_bytes;
  const std::string console = read_file(folder.path("console.txt"));
  EXPECT_NE(console.find("test result: ok."), std::string::npos) << console;
  EXPECT_TRUE(console.ends_with("</testsuites>\n")) << console;
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path("stdout.xml")));
}

// Files are told apart by identity: a link to the folder reaches the same file.
TEST(ReportHazards, TwoSettingsThatReachOneFileThroughALinkAreRefused) {
  const ReportFolder folder;
  std::filesystem::create_directory(folder.path("d"));
  std::filesystem::create_directory_symlink(folder.path("d"), folder.path("e"));
  const auto result = e2e::run_program(
      kHazards, {"pass::"},
      {{"ITEST_JUNIT_FILE", folder.path("d/a.xml")}, {"ITEST_HTML_FILE", folder.path("e/a.xml")}});
  EXPECT_EQ(result.exit_code, 101u);
  EXPECT_EQ(result.stdout_bytes, "");
  EXPECT_EQ(result.stderr_bytes,
            "error: ITEST_HTML_FILE names the file that ITEST_JUNIT_FILE also names (\"" +
                folder.path("e/a.xml") + "\"); give each report a file of its own\n");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path("d")));
}

// A small file system of its own, mounted for the test (root only).
struct SmallFileSystem {
  ReportFolder folder;
  bool mounted = ::geteuid() == 0 && ::mount("tmpfs", folder.dir.path().c_str(), "tmpfs", 0, "size=1m") == 0;
  ~SmallFileSystem() {
    if (mounted) ::umount2(folder.dir.path().c_str(), MNT_DETACH);
  }
};

TEST(ReportHazards, AReportThatDoesNotFitNeverReplacesAnythingAndNamesItsSetting) {
  const SmallFileSystem disk;
  if (!disk.mounted) GTEST_SKIP() << "needs root to mount a small file system";
  std::ofstream(disk.folder.path("r.xml")) << "old";
  Env env = disk.folder.settings();
  env.emplace_back("HAZARD_OUTPUT_MB", "2");
  const auto result = e2e::run_program(kHazards, {"output::large"}, env);
  EXPECT_EQ(result.exit_code, 101u);
  EXPECT_EQ(read_file(disk.folder.path("r.xml")), "old");
  std::filesystem::remove(disk.folder.path("r.xml"));
  expect_whole_or_absent(disk.folder.dir.path());
  const std::regex names_the_file(
      "error: cannot write the report file that ITEST_(JUNIT|JSON|HTML)_FILE names \\(\"" +
      disk.folder.dir.path() +
      "/r\\.(xml|json|html)\"\\): No space left on device; what was there is left as it was\n");
  EXPECT_TRUE(std::regex_match(result.stderr_bytes, names_the_file)) << result.stderr_bytes;
}

// The same goes for the folders where the run makes its temporary folders: the error names the
// setting and its path rather than only the system's words.
TEST(ReportHazards, ATemporaryFolderThatCannotBeUsedIsOneErrorLineNamingIt) {
  const SmallFileSystem read_only;
  const bool mounted = read_only.mounted && ::mount("tmpfs", read_only.folder.dir.path().c_str(), "tmpfs",
                                                    MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
  struct Case {
    Env env;
    std::string error;
  };
  std::vector<Case> cases = {{{{"ITEST_ISOLATION", "process"}, {"TMPDIR", "/nonexistent/tmp"}},
                              "error: the setting TMPDIR names \"/nonexistent/tmp\", where temporary folders "
                              "cannot be made: No such "
                              "file or directory\n"}};
  if (mounted) {
    for (const std::string setting : {"TEST_TMPDIR", "TMPDIR"}) {
      cases.push_back({{{"ITEST_ISOLATION", "process"}, {setting, read_only.folder.dir.path()}},
                       "error: the setting " + setting + " names \"" + read_only.folder.dir.path() +
                           "\", where temporary folders cannot be made: Read-only file system\n"});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto result = e2e::run_program(kHazards, {"pass::"}, c.env);
    EXPECT_EQ(result.exit_code, 101u);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_EQ(result.stderr_bytes, c.error);
  }
}

TEST(ReportHazards, AStandardOutputThatCannotBeWrittenStillCompletesTheReports) {
  for (const std::string redirect : {">&-", "> /dev/full"}) {
    SCOPED_TRACE(redirect);
    const ReportFolder folder;
    const auto result =
        e2e::run_program("/bin/sh", {"-c", "exec \"$0\" pass:: " + redirect, kHazards}, folder.settings());
    EXPECT_EQ(result.exit_code, 101u);
    EXPECT_TRUE(result.stderr_bytes.starts_with(
        "error: an I/O error occurred while running the tests: cannot write the report to standard output: "))
        << result.stderr_bytes;
    // The files begin and end as their formats do, and count the tests that were filtered out.
    EXPECT_EQ(read_file(folder.path("r.json")),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n"
              "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 0, \"failed\": 0, \"ignored\": 0, "
              "\"measured\": 0, \"filtered_out\": 4 }\n");
    const std::string junit = read_file(folder.path("r.xml"));
    EXPECT_TRUE(junit.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>")) << junit;
    EXPECT_NE(junit.find(" tests=\"1\" "), std::string::npos) << junit;
    expect_whole_or_absent(folder.dir.path());
  }
}
#endif

}  // namespace
