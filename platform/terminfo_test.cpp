/*
 * Tests the parser on descriptions built in memory and the search on files written to a temporary
 * directory. The compiled helper lays out a whole binary description, so a test names only the
 * capabilities it cares about, and both formats come from the same code. Lookup tests pass a
 * map-backed environment instead of the real one, and give each installed file a different colour
 * count so that the result shows which file was read.
 */
#include "platform/terminfo.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/files.h"
#include "platform/temp_dir.h"

namespace platform {
namespace {

// The magic number is the first header field, stored low byte first: octal 0432 is 0x011A, written
// as 1A 01.
constexpr int kLegacy = 0432;
constexpr int kExtended = 01036;

// Negative values come out in two's complement at any width: -1 in two bytes is FF FF, and -2 is
// FE FF.
void put_le(std::string& out, std::int64_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A compiled description: numbers and strings by their standard index,
// -1 (absent) and -2 (cancelled) where not given.
std::string compiled(int magic, std::string_view names, std::size_t bool_count,
                     const std::map<std::size_t, std::int32_t>& numbers,
                     const std::map<std::size_t, std::string>& strings, std::int32_t cancelled_string = -1) {
  // The counts must stay above the highest index used, here 13 for numbers and 360 for strings;
  // offsets are written without a range check.
  const std::size_t number_count = 15;
  const std::size_t string_count = 400;
  std::string table;
  std::vector<std::int32_t> offsets(string_count, -1);
  for (const auto& [index, text] : strings) {
    // The offset is taken before the text is added. With the colour strings below, index 39 gets
    // 0, and index 131 gets 4, after three characters and a NUL.
    offsets[index] = static_cast<std::int32_t>(table.size());
    table += text;
    table += '\0';
  }
  // Done after the texts are placed, so cancelling wins even over a string that was given.
  if (cancelled_string >= 0) offsets[static_cast<std::size_t>(cancelled_string)] = -2;

  std::string out;
  // The six header fields are 16 bits wide in both formats, and the size of the names counts their
  // closing NUL.
  for (const std::int64_t field :
       {std::int64_t{magic}, std::int64_t(names.size() + 1), std::int64_t(bool_count),
        std::int64_t(number_count), std::int64_t(string_count), std::int64_t(table.size())}) {
    put_le(out, field, 2);
  }
  out += names;
  out += '\0';
  out.append(bool_count, '\1');
  // The header is 12 bytes, so names and booleans alone decide the padding. "xt|test term" with
  // its NUL and 2 booleans makes 15 bytes and needs a pad; "xterm-direct" with 3 makes 16 and
  // needs none.
  if (out.size() % 2 != 0) out += '\0';
  const int width = magic == kExtended ? 4 : 2;
  for (std::size_t i = 0; i < number_count; ++i) {
    const auto found = numbers.find(i);
    put_le(out, found == numbers.end() ? -1 : found->second, width);
  }
  // String offsets stay 16 bits wide even in the extended format, where only the numbers grow.
  for (const std::int32_t offset : offsets) put_le(out, offset, 2);
  return out + table;
}

// The keys are the standard positions of sgr0, sgr, op, setaf and setab, in that order. The sgr
// text is just a recognizable marker.
const std::map<std::size_t, std::string> kColourStrings = {
    {39, "\x1b[m"}, {131, "sgr%p1%d"}, {297, "\x1b[39m"}, {359, "\x1b[3%p1%dm"}, {360, "\x1b[4%p1%dm"}};

TEST(TerminfoParse, ReadsTheColourCapabilitiesOfBothFormats) {
  // An odd length of names and booleans is followed by a pad byte.
  const auto legacy =
      parse_terminal_description(compiled(kLegacy, "xt|test term", 2, {{13, 8}}, kColourStrings));
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->number("colors"), 8);
  EXPECT_EQ(*legacy->string("setaf"), "\x1b[3%p1%dm");
  EXPECT_EQ(*legacy->string("setab"), "\x1b[4%p1%dm");
  EXPECT_EQ(*legacy->string("sgr0"), "\x1b[m");
  EXPECT_EQ(*legacy->string("sgr"), "sgr%p1%d");
  EXPECT_EQ(*legacy->string("op"), "\x1b[39m");

  // 32-bit numbers: 16 million colours do not fit in 16 bits.
  const auto extended =
      parse_terminal_description(compiled(kExtended, "xterm-direct", 3, {{13, 0x1000000}}, kColourStrings));
  ASSERT_TRUE(extended);
  EXPECT_EQ(extended->number("colors"), 0x1000000);
  EXPECT_EQ(*extended->string("setaf"), "\x1b[3%p1%dm");
}

TEST(TerminfoParse, LeavesOutAbsentAndCancelledCapabilities) {
  const auto description =
      parse_terminal_description(compiled(kLegacy, "vt", 0, {{13, -2}}, {{39, "\x1b[m"}}, /*cancelled=*/359));
  ASSERT_TRUE(description);
  EXPECT_FALSE(description->number("colors"));
  // setaf is cancelled with -2 while setab was simply never given and holds -1; callers see no
  // difference.
  EXPECT_EQ(description->string("setaf"), nullptr);
  EXPECT_EQ(description->string("setab"), nullptr);
  EXPECT_EQ(*description->string("sgr0"), "\x1b[m");
}

TEST(TerminfoParse, RejectsWhatIsNotADescription) {
  const std::string good = compiled(kLegacy, "xt", 1, {{13, 8}}, kColourStrings);
  EXPECT_TRUE(parse_terminal_description(good));
  EXPECT_FALSE(parse_terminal_description(""));
  EXPECT_FALSE(parse_terminal_description("#!/bin/sh\necho not a terminal\n"));
  // The cuts fall inside the 12-byte header, inside the numbers, which start at byte 16, and just
  // before the NUL that ends the last string.
  for (const std::size_t cut : {std::size_t{5}, std::size_t{20}, good.size() - 1}) {
    EXPECT_FALSE(parse_terminal_description(std::string_view(good).substr(0, cut))) << cut;
  }
}

// The returned function owns the map, so it stays usable after this call. A variable set to an
// empty string is still found, unlike an unset one.
EnvLookup env_of(std::map<std::string, std::string, std::less<>> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(TerminfoLookup, SearchOrder) {
  const std::string sep(1, kTerminfoDirsSeparator);
  const std::vector<std::string> defaults = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  EXPECT_EQ(terminfo_directories(env_of({})), defaults);

  const std::vector<std::string> all = {
      "/own",          "/home/u/.terminfo",  "/a", "/usr/share/terminfo", "/b", "/etc/terminfo",
      "/lib/terminfo", "/usr/share/terminfo"};
  // The doubled separator makes an empty entry, which becomes /usr/share/terminfo. That directory
  // then appears twice, as duplicates are kept.
  EXPECT_EQ(terminfo_directories(env_of(
                {{"TERMINFO", "/own"}, {"HOME", "/home/u"}, {"TERMINFO_DIRS", "/a" + sep + sep + "/b"}})),
            all);
}

TEST(TerminfoLookup, FindsBothDirectoryLayoutsInOrder) {
  auto temp = create_temp_dir();
  ASSERT_TRUE(temp.ok());
  const std::string root = temp.value().path();
  // A failed assertion in here leaves only the lambda, not the test, so later expectations would
  // fail as well.
  const auto install = [&](const std::string& dir, const std::string& sub, int colors) {
    ASSERT_TRUE(create_dir_all(root + "/" + dir + "/" + sub).ok());
    const auto bytes = compiled(kLegacy, "mine", 0, {{13, colors}}, kColourStrings);
    ASSERT_TRUE(write_file(root + "/" + dir + "/" + sub + "/mine", bytes).ok());
  };
  install("letters", "m", 8);
  install("hex", "6d", 16);  // 0x6d is 'm'
  ASSERT_TRUE(create_dir_all(root + "/broken/m").ok());
  ASSERT_TRUE(write_file(root + "/broken/m/mine", "not a description").ok());

  const std::string sep(1, kTerminfoDirsSeparator);
  const auto colors_found = [&](const std::string& dirs) {
    // The default directories are still searched after the given ones, so the test relies on no
    // system description being called "mine".
    const auto found = find_terminal_description("mine", env_of({{"TERMINFO_DIRS", dirs}}));
    return found ? found->number("colors") : std::nullopt;
  };
  EXPECT_EQ(colors_found(root + "/letters" + sep + root + "/hex"), 8);
  EXPECT_EQ(colors_found(root + "/hex" + sep + root + "/letters"), 16);
  EXPECT_EQ(colors_found(root + "/broken" + sep + root + "/hex"), 16);  // an unreadable file is passed over
  EXPECT_EQ(colors_found(root + "/nowhere"), std::nullopt);

  // TERMINFO comes before everything else.
  const auto own = find_terminal_description(
      "mine", env_of({{"TERMINFO", root + "/hex"}, {"TERMINFO_DIRS", root + "/letters"}}));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->number("colors"), 16);

  // Names that would leave the directories are never looked up.
  EXPECT_FALSE(find_terminal_description("../letters/m/mine", env_of({{"TERMINFO", root + "/hex"}})));
  // An empty name has no first letter from which to choose a subdirectory.
  EXPECT_FALSE(find_terminal_description("", env_of({{"TERMINFO", root + "/hex"}})));
}

}  // namespace
}  // namespace platform
