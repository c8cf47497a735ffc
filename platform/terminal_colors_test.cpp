// Colour output through terminal descriptions and the Windows console
// attribute mapping.
#include <gtest/gtest.h>

#include <map>

#include "platform/console_colors.h"
#include "platform/described_terminal.h"

namespace platform {
namespace {

// Without a `colors` value the number is left out altogether, which is not the same as declaring
// zero colours.
TerminalDescription described(std::optional<int> colors,
                              std::map<std::string, std::string, std::less<>> strings) {
  TerminalDescription description;
  if (colors) description.numbers.emplace("colors", *colors);
  description.strings = std::move(strings);
  return description;
}

// Returns all the bytes sent for one coloured word and the reset after it. The calls must report
// no error even where the description lacks a capability; what is missing shows only as absent
// bytes.
std::string colour_then_reset(TerminalDescription description, int palette_index) {
  StringStream out;
  DescribedTerminal terminal(out, std::move(description));
  EXPECT_FALSE(terminal.set_foreground(palette_index));
  EXPECT_FALSE(terminal.write("word"));
  EXPECT_FALSE(terminal.reset_color());
  return out.text();
}

TEST(DescribedTerminal, ColoursOnlyWhatTheDescriptionDeclares) {
  // Made-up sequences that spell out their own capability, so that the expected text shows which
  // one was used and with what parameter.
  const std::map<std::string, std::string, std::less<>> full = {{"setaf", "<fg%p1%d>"},
                                                                {"setab", "<bg%p1%d>"},
                                                                {"sgr0", "<sgr0$<2>>"},
                                                                {"sgr", "<sgr%p9%d>"},
                                                                {"op", "<op>"}};
  // Works on a copy, so each case starts again from the full set.
  auto without = [&](std::initializer_list<const char*> names) {
    auto strings = full;
    for (const char* name : names) strings.erase(name);
    return strings;
  };
  EXPECT_EQ(colour_then_reset(described(8, full), 6), "<fg6>word<sgr0>");  // padding removed
  EXPECT_EQ(colour_then_reset(described(8, full), 7), "<fg7>word<sgr0>");
  // Colours count from 0, so 7 colours end at index 6 and index 7 sends nothing.
  EXPECT_EQ(colour_then_reset(described(7, full), 7), "word<sgr0>");  // needs N+1 colours
  EXPECT_EQ(colour_then_reset(described(std::nullopt, full), 1), "word<sgr0>");
  // Colouring needs `setab` too, although only the foreground is set.
  EXPECT_EQ(colour_then_reset(described(8, without({"setab"})), 1), "word<sgr0>");
  // The same ending by another way: `sgr` stands in for the missing `sgr0`, and its ninth
  // parameter, printed as 0, makes "<sgr0>".
  EXPECT_EQ(colour_then_reset(described(8, without({"sgr0"})), 1), "<fg1>word<sgr0>");
  // `op` is the last resort; without it, the reset sends nothing.
  EXPECT_EQ(colour_then_reset(described(8, without({"sgr0", "sgr"})), 1), "<fg1>word<op>");
  EXPECT_EQ(colour_then_reset(described(8, without({"sgr0", "sgr", "op"})), 1), "<fg1>word");
}

TEST(DescribedTerminal, BuiltInAnsiDescription) {
  EXPECT_EQ(colour_then_reset(builtin_ansi_description(), 3), "\x1b[33mword\x1b[0m");
  // Index 8 is beyond the built-in description's colours, so only the reset is sent.
  EXPECT_EQ(colour_then_reset(builtin_ansi_description(), 8), "word\x1b[0m");
}

TEST(DescribedTerminal, MinttyFallbackOnlyWithoutADescription) {
  const auto env = [](std::optional<std::string> term, std::optional<std::string> msyscon) -> EnvLookup {
    return [=](std::string_view name) -> std::optional<std::string> {
      if (name == "TERM") return term;
      if (name == "MSYSCON") return msyscon;
      // A lone separator splits into two empty entries, each of which stands for the default
      // directory.
      if (name == "TERMINFO_DIRS") return std::string(1, kTerminfoDirsSeparator);
      return std::nullopt;
    };
  };
  StringStream out;
  // No description exists under this name, so the MSYSCON value decides.
  const auto mintty = open_described_terminal(out, env("no-such-terminal", "mintty.exe"));
  ASSERT_NE(mintty, nullptr);
  EXPECT_FALSE(mintty->set_foreground(1));
  EXPECT_EQ(out.text(), "\x1b[31m");

  EXPECT_EQ(open_described_terminal(out, env("no-such-terminal", "other.exe")), nullptr);
  // With TERM unset, even mintty gets no described terminal.
  EXPECT_EQ(open_described_terminal(out, env(std::nullopt, "mintty.exe")), nullptr);
}

TEST(ConsoleColors, ForegroundBitsKeepTheBackground) {
  // Each case is palette index, current attributes, expected attributes. Red and blue swap places
  // between the two orders: index 1 is red and becomes bit 4, while index 4 is blue and becomes
  // bit 1. With 0x1F and index 1, the high digit 1 stays as the background and the low digit F is
  // replaced by 4, giving 0x14. Index 9 is bright red: 4 plus the intensity bit 8, giving 0x0C.
  const std::tuple<int, std::uint16_t, std::uint16_t> cases[] = {
      {1, 0x07, 0x04}, {2, 0x07, 0x02}, {3, 0x07, 0x06}, {6, 0x07, 0x03},
      {1, 0x1F, 0x14}, {6, 0xE0, 0xE3}, {9, 0x00, 0x0C}, {4, 0x00, 0x01},
  };
  for (const auto& [index, current, expected] : cases) {
    EXPECT_EQ(console_attributes(index, current), expected) << index << " " << current;
  }
}

}  // namespace
}  // namespace platform
