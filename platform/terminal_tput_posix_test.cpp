// The colour bytes of the installed terminal descriptions, compared with
// what ncurses' tput sends for the same capability.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/described_terminal.h"
#include "platform/environment.h"

namespace platform {
namespace {

// Returns the raw bytes that tput prints. Its error text is dropped and its exit code ignored, so
// a missing tool and an unknown terminal both give an empty string. The arguments reach the shell
// unquoted; callers pass plain words only.
std::string tput(const std::string& term, const std::string& arguments) {
  const std::string command = "TERM=" + term + " tput " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  // Not empty, so that this failure shows up as a mismatch and does not pass for a terminal
  // without colours.
  if (pipe == nullptr) return "<popen failed>";
  std::string output;
  char buffer[256];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// The process's environment with TERM replaced and no mintty.
EnvLookup environment_with_term(const std::string& term) {
  // Captures the name by value, because the returned function outlives the call's argument.
  return [term](std::string_view name) -> std::optional<std::string> {
    if (name == "TERM") return term;
    // Hidden so that the mintty fallback cannot stand in for a description that was not found.
    if (name == "MSYSCON") return std::nullopt;
    return get_env(name);
  };
}

TEST(TerminalColorsAgainstTput, SetafAndSgr0MatchForInstalledDescriptions) {
  if (tput("xterm-256color", "sgr0").empty())
    GTEST_SKIP() << "tput or the xterm-256color description is missing";
  const std::pair<const char*, std::vector<int>> terms[] = {
      {"xterm-256color", {1, 2, 3, 6, 9, 100}},
      {"screen", {1, 2, 3, 6}},
      {"vt100", {1, 2, 3, 6}},  // no colours: tput sends nothing either
  };
  for (const auto& [term, colours] : terms) {
    for (const int colour : colours) {
      // A fresh stream for each colour, so that it holds one sequence to compare.
      StringStream out;
      const auto terminal = open_described_terminal(out, environment_with_term(term));
      ASSERT_NE(terminal, nullptr) << term;
      EXPECT_FALSE(terminal->set_foreground(colour));
      EXPECT_EQ(out.text(), tput(term, "setaf " + std::to_string(colour))) << term << " " << colour;
    }
    StringStream out;
    const auto terminal = open_described_terminal(out, environment_with_term(term));
    ASSERT_NE(terminal, nullptr) << term;
    EXPECT_FALSE(terminal->reset_color());
    EXPECT_EQ(out.text(), tput(term, "sgr0")) << term;
  }
}

TEST(TerminalColorsAgainstTput, UnknownTerminalHasNoDescription) {
  const std::string unknown = "no-such-terminal-type";
  // tput's complaint goes to the discarded error output, which leaves nothing here.
  EXPECT_EQ(tput(unknown, "setaf 1"), "");
  StringStream out;
  EXPECT_EQ(open_described_terminal(out, environment_with_term(unknown)), nullptr);
}

}  // namespace
}  // namespace platform
