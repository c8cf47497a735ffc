/*
 * GoogleTest cases that pin down the command-line grammar, the drive-path check, and the exit code
 * and diagnostics of the whole subcommand. The parser and the path check are called directly,
 * while the end-to-end tests share one helper that passes string streams for input and
 * diagnostics. Those tests look only at zero or nonzero codes, tokens in the diagnostics and
 * leftover input, so the wording around the tokens may change.
 */
#include "tools/pellix/new_alarm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pellix {
namespace {

using Args = std::vector<std::string>;

TEST(ParseNewAlarmArgs, AcceptsTheDocumentedForms) {
  struct Case {
    Args args;
    std::optional<std::string> message_file;
    std::optional<std::string> body;
  };
  // After `--`, even an option name or a drive path parses as the body, so refusing a mangled path
  // is left to run_new_alarm.
  const Case cases[] = {
      {{"id", "+1h"}, std::nullopt, std::nullopt},
      {{"id", "+1h", "--message-file", "m.txt"}, "m.txt", std::nullopt},
      {{"--message-file", "m.txt", "id", "+1h"}, "m.txt", std::nullopt},
      {{"id", "+1h", "body text"}, std::nullopt, "body text"},
      {{"id", "+1h", "--", "--message-file"}, std::nullopt, "--message-file"},
      {{"id", "+1h", "--", "C:/Program Files/Git/x y"}, std::nullopt, "C:/Program Files/Git/x y"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_new_alarm_args(c.args);
    // This must be an ASSERT: std::get below would throw if the parser had returned its error
    // string.
    ASSERT_TRUE(std::holds_alternative<NewAlarmArgs>(parsed)) << c.args.size() << " args";
    const auto& a = std::get<NewAlarmArgs>(parsed);
    EXPECT_EQ(a.id, "id");
    EXPECT_EQ(a.when, "+1h");
    EXPECT_EQ(a.message_file, c.message_file);
    EXPECT_EQ(a.body, c.body);
  }
}

TEST(ParseNewAlarmArgs, RejectsMalformedCommandLines) {
  // A message file and a positional body exclude each other, so giving both is a usage error.
  const Args cases[] = {
      {},
      {"id"},
      {"id", "+1h", "a", "b"},
      {"id", "+1h", "--message-file"},
      {"id", "+1h", "--message-file", "m.txt", "body"},
      {"id", "+1h", "--verbose"},
  };
  for (const Args& args : cases) {
    EXPECT_TRUE(std::holds_alternative<std::string>(parse_new_alarm_args(args))) << args.size() << " args";
  }
}

TEST(LooksMsysMangled, IsADrivePathWithForwardSlashes) {
  EXPECT_TRUE(looks_msys_mangled("C:/Program Files/Git/tqx-plan-phase 19"));
  EXPECT_TRUE(looks_msys_mangled("d:/"));
  EXPECT_FALSE(looks_msys_mangled("C:\\Users"));
  EXPECT_FALSE(looks_msys_mangled("C:"));
  EXPECT_FALSE(looks_msys_mangled("1:/x"));
  // The drive must open the text; a later ":/" does not count.
  EXPECT_FALSE(looks_msys_mangled("remind me at 9:/30"));
}

struct Outcome {
  int code;
  std::string err;
  // Whatever the call left in the stream; equal to the full input if nothing was consumed.
  std::string unread_input;
};

Outcome run(const Args& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream err;
  const int code = run_new_alarm(args, in, err);
  // istreambuf_iterator reads the buffer directly, so whitespace is kept and an end-of-file flag
  // set by the call does no harm.
  return {code, err.str(), std::string(std::istreambuf_iterator<char>(in), {})};
}

TEST(RunNewAlarm, SchedulesABodyFromStandardInput) {
  const Outcome r = run({"test-id", "+1h"}, "stdin reminder body");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("NEW-ALARM-SCHEDULED"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("test-id"), std::string::npos) << r.err;
}

TEST(RunNewAlarm, PositionalBodyLeavesStandardInputUnread) {
  const Outcome r = run({"test-id", "+1h", "--", "water the plants"}, "never read");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.unread_input, "never read");
}

TEST(RunNewAlarm, RefusesAMangledPositionalBodyWithBothTokens) {
  const Outcome r = run({"test-id", "+1h", "--", "C:/Program Files/Git/tqx-plan-phase 19"});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("MSYS-mangled"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NEW-ALARM-INVALID"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("NEW-ALARM-SCHEDULED"), std::string::npos) << r.err;
}

TEST(RunNewAlarm, RefusesAnEmptyBody) {
  // Whitespace alone counts as empty.
  for (const std::string& input : {std::string(), std::string(" \n")}) {
    const Outcome r = run({"test-id", "+1h"}, input);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("NEW-ALARM-INVALID"), std::string::npos) << r.err;
  }
}

TEST(RunNewAlarm, ReadsTheMessageFileAndNotStandardInput) {
  const auto path = std::filesystem::temp_directory_path() / "pellix_new_alarm_test_msg.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // run opens it.
  std::ofstream(path, std::ios::binary) << "reminder from file\n";
  const Outcome ok = run({"test-id", "+1h", "--message-file", path.string()}, "ignored");
  // Removal also sets up the second half, which reuses the path as a missing file.
  std::filesystem::remove(path);
  EXPECT_EQ(ok.code, 0);
  EXPECT_NE(ok.err.find("NEW-ALARM-SCHEDULED"), std::string::npos) << ok.err;
  EXPECT_EQ(ok.unread_input, "ignored");

  const Outcome missing = run({"test-id", "+1h", "--message-file", path.string()});
  EXPECT_NE(missing.code, 0);
  EXPECT_NE(missing.err.find("NEW-ALARM-INVALID"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace pellix
