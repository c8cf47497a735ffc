/*
 * Finds and reads compiled terminfo entries, keeping only the few capabilities that colour output
 * needs. The search builds a list of directories from the environment, tries two subdirectories in
 * each, and returns the first file that parses. The parser walks the sections in file order,
 * checking that each one fits before reading it, and picks capabilities by their fixed index. A
 * broken layout rejects the whole entry, while a capability that is absent or unusable is just
 * left out of the result.
 */
#include "platform/terminfo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// Octal: 0432 is 0x011A, so the file begins with the bytes 1A 01.
constexpr int kLegacyMagic = 0432;     // numbers are 16-bit
constexpr int kExtendedMagic = 01036;  // numbers are 32-bit
constexpr std::string_view kDefaultDirectory = "/usr/share/terminfo";

// Positions of the capabilities we read in the standard capability order.
struct IndexedName {
  std::size_t index;
  const char* name;
};
constexpr IndexedName kNumberNames[] = {{13, "colors"}};
constexpr IndexedName kStringNames[] = {
    {39, "sgr0"}, {131, "sgr"}, {297, "op"}, {359, "setaf"}, {360, "setab"}};

// A cursor over the bytes that does no bounds checks of its own when reading or skipping; callers
// must make sure beforehand, with `has` or an equal check, that the bytes are there.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  // Compares with what is left instead of adding to the position, so a large count cannot wrap
  // around.
  bool has(std::size_t count) const { return count <= bytes_.size() - position_; }
  std::int32_t little_endian(std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      // The step through an unsigned byte keeps a char of 0x80 or more from spreading its sign
      // over the higher bits.
      value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[position_ + i])) << (8 * i);
    }
    position_ += width;
    // Sign-extend 16-bit values: -1 and -2 mark absent and cancelled entries.
    if (width == 2) return static_cast<std::int16_t>(value);
    return static_cast<std::int32_t>(value);
  }
  void skip(std::size_t count) { position_ += count; }
  std::size_t position() const { return position_; }
  std::string_view rest(std::size_t count) const { return bytes_.substr(position_, count); }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

std::optional<std::string> read_whole_file(const std::string& path) {
  // Going through char8_t makes the path be read as UTF-8 on every platform, not in the system's
  // narrow encoding.
  const std::u8string utf8(path.begin(), path.end());
  std::ifstream in(std::filesystem::path(utf8), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::int32_t> TerminalDescription::number(std::string_view name) const {
  const auto found = numbers.find(name);
  if (found == numbers.end()) return std::nullopt;
  return found->second;
}

const std::string* TerminalDescription::string(std::string_view name) const {
  const auto found = strings.find(name);
  return found == strings.end() ? nullptr : &found->second;
}

std::optional<TerminalDescription> parse_terminal_description(std::string_view bytes) {
  Reader in(bytes);
  // The header is six fields of two bytes each.
  if (!in.has(12)) return std::nullopt;
  const int magic = in.little_endian(2);
  if (magic != kLegacyMagic && magic != kExtendedMagic) return std::nullopt;
  const std::size_t number_width = magic == kExtendedMagic ? 4 : 2;
  const std::int32_t names_size = in.little_endian(2);
  const std::int32_t bool_count = in.little_endian(2);
  const std::int32_t number_count = in.little_endian(2);
  const std::int32_t string_count = in.little_endian(2);
  const std::int32_t table_size = in.little_endian(2);
  // Must come before the casts to size_t below, which would turn a negative size into a huge one.
  if (names_size < 0 || bool_count < 0 || number_count < 0 || string_count < 0 || table_size < 0) {
    return std::nullopt;
  }

  // Names and booleans, then a pad byte so that the numbers start on an even offset.
  std::size_t head = static_cast<std::size_t>(names_size) + static_cast<std::size_t>(bool_count);
  // The header has 12 bytes, so the evenness of this sum decides that of the file offset: 19 bytes
  // of names and 38 booleans make 57, padded to 58.
  if (head % 2 != 0) ++head;
  if (!in.has(head)) return std::nullopt;
  in.skip(head);

  TerminalDescription description;
  if (!in.has(static_cast<std::size_t>(number_count) * number_width)) return std::nullopt;
  const std::size_t numbers_start = in.position();
  for (const auto& [index, name] : kNumberNames) {
    // An entry may stop before the index we want; `colors` at 13 needs at least 14 numbers.
    if (index >= static_cast<std::size_t>(number_count)) continue;
    // A second reader, counted from the start of the file, leaves `in` at the beginning of the
    // section. `colors` lies 26 bytes into the numbers when they are 16-bit and 52 when they are
    // 32-bit.
    Reader at(bytes);
    at.skip(numbers_start + index * number_width);
    const std::int32_t value = at.little_endian(number_width);
    if (value >= 0) description.numbers.emplace(name, value);
  }
  in.skip(static_cast<std::size_t>(number_count) * number_width);

  // Covers the offsets and the string table together, so that the table's bounds and the offset
  // reads below need no further check.
  if (!in.has(static_cast<std::size_t>(string_count) * 2 + static_cast<std::size_t>(table_size))) {
    return std::nullopt;
  }
  const std::size_t offsets_start = in.position();
  const std::string_view table = bytes.substr(offsets_start + static_cast<std::size_t>(string_count) * 2,
                                              static_cast<std::size_t>(table_size));
  for (const auto& [index, name] : kStringNames) {
    if (index >= static_cast<std::size_t>(string_count)) continue;
    Reader at(bytes);
    at.skip(offsets_start + index * 2);
    const std::int32_t offset = at.little_endian(2);
    // Offsets count from the start of the string table, not of the file.
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) continue;
    const auto text = table.substr(static_cast<std::size_t>(offset));
    const auto end = text.find('\0');
    // A string without its closing NUL is dropped; the rest of the entry is still used.
    if (end == std::string_view::npos) continue;
    description.strings.emplace(name, std::string(text.substr(0, end)));
  }
  return description;
}

// The order is the priority, since the search stops at the first usable entry. Directories may
// repeat or not exist.
std::vector<std::string> terminfo_directories(const EnvLookup& env) {
  std::vector<std::string> directories;
  if (auto dir = env("TERMINFO")) directories.push_back(*dir);
  if (auto home = env("HOME")) directories.push_back(*home + "/.terminfo");
  if (auto list = env("TERMINFO_DIRS")) {
    std::string_view rest = *list;
    while (true) {
      const auto separator = rest.find(kTerminfoDirsSeparator);
      const auto entry = rest.substr(0, separator);
      // An empty entry means the default directory: with ':' as the separator, "/a::/b" gives /a,
      // the default and /b, and an empty list gives the default once.
      directories.emplace_back(entry.empty() ? kDefaultDirectory : entry);
      if (separator == std::string_view::npos) break;
      rest.remove_prefix(separator + 1);
    }
  }
  directories.emplace_back("/etc/terminfo");
  directories.emplace_back("/lib/terminfo");
  directories.emplace_back(kDefaultDirectory);
  return directories;
}

std::optional<TerminalDescription> find_terminal_description(std::string_view term, const EnvLookup& env) {
  // A name with a path separator could reach outside the directories.
  if (term.empty() || term.find_first_of("/\\") != std::string_view::npos || term == "." || term == "..") {
    return std::nullopt;
  }
  // Two hex digits and the closing NUL.
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(static_cast<unsigned char>(term[0])));
  const std::string letter_dir(1, term[0]);
  for (const auto& directory : terminfo_directories(env)) {
    // Entries are filed under their first letter or its hex code, as on systems whose file names
    // ignore case: "xterm" is tried as x/xterm, then as 78/xterm.
    for (const std::string& subdirectory : {letter_dir, std::string(hex)}) {
      const auto bytes = read_whole_file(directory + "/" + subdirectory + "/" + std::string(term));
      if (!bytes) continue;
      // A file that does not parse does not end the search; a later directory may hold a good one.
      if (auto description = parse_terminal_description(*bytes)) return description;
    }
  }
  return std::nullopt;
}

}  // namespace platform
