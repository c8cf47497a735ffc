/*
 * Builds the --help text from the option table and fixed paragraphs. help_text writes the usage
 * line, adds one option_row per visible option and closes with the explanations; option_row sets
 * the names and hands the description to wrap_description, which splits it into words and packs
 * them into lines. Widths are counted in characters and not bytes, so the columns also hold for
 * text beyond ASCII.
 */
#include "runner/command_line/help_text.h"

#include <vector>

#include "runner/core/settings.h"

namespace runner {

namespace {

// Descriptions start in this column, and their lines hold at most this many
// characters.
constexpr std::size_t kDescriptionColumn = 24;
constexpr std::size_t kDescriptionWidth = 54;

// Width in characters of UTF-8 text: every byte that does not continue a
// character starts one.
std::size_t character_count(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx. In C3 A9, the two bytes of é, the second gives 0x80
  // under the mask and is skipped, so the count is 1.
  std::size_t count = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The words are views into `line`, so its text must outlive them.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t position = 0;
  while (position < line.size()) {
    while (position < line.size() && is_space(line[position])) ++position;
    const std::size_t start = position;
    while (position < line.size() && !is_space(line[position])) ++position;
    // Trailing spaces leave position equal to start at the end of the line; without this test they
    // would add an empty word.
    if (position > start) words.push_back(line.substr(start, position - start));
  }
  return words;
}

// Packs each description line's words greedily into pieces; a new line always
// starts a new piece and blank lines leave nothing.
std::vector<std::string> wrap_description(std::string_view description) {
  std::vector<std::string> pieces;
  std::size_t line_start = 0;
  // The `<=` allows one last pass over an empty rest after a final line break, which adds no
  // piece. Without a final break, line_start becomes size + 1 and the loop ends.
  while (line_start <= description.size()) {
    std::size_t line_end = description.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = description.size();
    std::string piece;
    std::size_t piece_width = 0;
    for (std::string_view word : words_of(description.substr(line_start, line_end - line_start))) {
      const std::size_t width = character_count(word);
      // The 1 is the joining space: 52 + 1 + 1 fits into 54, 53 + 1 + 1 does not. A word that is
      // too wide by itself stays whole, as an empty piece is not pushed.
      if (!piece.empty() && piece_width + 1 + width > kDescriptionWidth) {
        pieces.push_back(std::move(piece));
        // A moved-from string has an unspecified value, so it is cleared before it is filled
        // again.
        piece.clear();
        piece_width = 0;
      }
      if (!piece.empty()) {
        piece += ' ';
        ++piece_width;
      }
      piece += word;
      piece_width += width;
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    line_start = line_end + 1;
  }
  return pieces;
}

// Ends before the sentence on switching capture off, which help_text inserts because it contains a
// setting's name.
constexpr std::string_view kBody =
    "\n"
    "\n"
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n";

constexpr std::string_view kLoggingAndMarkers =
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    RunFunction::of_test      - Registers a test to be run: a function that\n"
    "                                takes no arguments and returns a TestResult.\n"
    "    RunFunction::of_benchmark - Registers a benchmark: a function that takes\n"
    "                                one argument, the BenchTimer that measures it.\n"
    "    panic_expectation         - On a test registered with RunFunction::of_test,\n"
    "                                PanicExpectation::any_panic() makes the test\n"
    "                                pass only if its code panics, that is fails a\n"
    "                                check or calls runner::panic.\n"
    "                                PanicExpectation::with_message(text) also\n"
    "                                requires the panic message to contain text.\n"
    "    ignore                    - Tests registered with ignore = true are ignored\n"
    "                                in normal runs; running with --ignored or\n"
    "                                --include-ignored runs them.\n";

}  // namespace

std::string option_row(const OptionSpec& option) {
  std::string row = "    ";
  if (!option.short_name.empty()) {
    row += '-';
    row += option.short_name;
    row += option.long_name.empty() ? " " : ", ";
  } else {
    // Stands in for a short name and its comma, so that long names line up in all rows.
    row += "    ";
  }
  if (!option.long_name.empty()) {
    row += "--";
    row += option.long_name;
    row += ' ';
  }
  row += option.hint;
  const std::size_t width = character_count(row);
  const std::string indent(kDescriptionColumn, ' ');
  // A row of exactly 24 characters breaks as well, since the names would otherwise run into the
  // description.
  if (width < kDescriptionColumn) {
    row.append(kDescriptionColumn - width, ' ');
  } else {
    row += '\n';
    row += indent;
  }
  const std::vector<std::string> pieces = wrap_description(option.description);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Later pieces begin in the description column too; the first one is already there.
    if (i > 0) row += '\n' + indent;
    row += pieces[i];
  }
  return row;
}

std::string help_text(std::string_view program) {
  std::string text = "Usage: " + std::string(program) + " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  for (const OptionSpec& option : option_table()) {
    if (option.hidden) continue;
    text += option_row(option);
    text += '\n';
  }
  text += kBody;
  // The name comes from the constant, so the help follows the setting if it is renamed.
  text += "Turn this off with --no-capture or with " + std::string(setting::kNoCapture) +
          " set to anything but \"0\".\n";
  text += kLoggingAndMarkers;
  return text;
}

}  // namespace runner
