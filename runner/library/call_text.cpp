#include "runner/library/call_text.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <vector>

#include "runner/library/source_files.h"

namespace runner {
namespace {

// Enough for a call written one argument a line; a longer one shows its start.
constexpr std::size_t kMostLinesShown = 6;
// Where a call that has not closed by then is no call at all.
constexpr std::size_t kMostLinesRead = 60;
// "  at: " is this wide: continuation lines keep their place under the call.
constexpr std::string_view kContinuationIndent = "      ";

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == ':' || c == '.' || c == '~';
}

std::optional<std::size_t> offset_of(std::string_view source, unsigned line, unsigned column) {
  if (line == 0 || column == 0) return std::nullopt;
  std::size_t start = 0;
  for (unsigned at = 1; at < line; ++at) {
    start = source.find('\n', start);
    if (start == std::string_view::npos) return std::nullopt;
    ++start;
  }
  const std::size_t offset = start + column - 1;
  const std::size_t line_end = std::min(source.find('\n', start), source.size());
  if (offset >= line_end) return std::nullopt;
  return offset;
}

// Past the "<...>" that opens at `at` (or closes there, going back), within one line.
std::optional<std::size_t> past_angle_brackets(std::string_view source, std::size_t at, int step) {
  const char opening = step > 0 ? '<' : '>';
  const char closing = step > 0 ? '>' : '<';
  int depth = 0;
  for (std::size_t i = at; i < source.size(); i += static_cast<std::size_t>(step)) {
    const char c = source[i];
    if (c == '\n' || c == ';' || c == '{' || c == '}') return std::nullopt;
    if (c == opening) ++depth;
    if (c == closing && --depth == 0) return i + static_cast<std::size_t>(step);
    if (i == 0) return std::nullopt;
  }
  return std::nullopt;
}

// The opening parenthesis of the call whose name starts at `at` (or that stands there).
std::optional<std::size_t> opening_parenthesis(std::string_view source, std::size_t at) {
  while (at < source.size()) {
    const char c = source[at];
    if (c == '(') return at;
    if (is_name_char(c)) {
      ++at;
    } else if (source.compare(at, 2, "->") == 0) {
      at += 2;
    } else if (c == '<') {
      const auto past = past_angle_brackets(source, at, 1);
      if (!past) return std::nullopt;
      at = *past;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Where the callee's name (with its object, qualifiers and template arguments) starts.
std::size_t callee_start(std::string_view source, std::size_t parenthesis) {
  std::size_t at = parenthesis;
  while (at > 0) {
    const char before = source[at - 1];
    if (is_name_char(before)) {
      --at;
    } else if (at > 1 && before == '>' && source[at - 2] == '-') {
      at -= 2;
    } else if (before == '>') {
      const auto past = past_angle_brackets(source, at - 1, -1);
      if (!past) break;
      at = *past + 1;
    } else {
      break;
    }
  }
  return at;
}

// Past the literal or comment that starts at `at`, or `at` itself when none does.
std::optional<std::size_t> past_literal_or_comment(std::string_view source, std::size_t at) {
  const char c = source[at];
  if (source.compare(at, 2, "//") == 0) return source.find('\n', at);
  if (source.compare(at, 2, "/*") == 0) {
    const std::size_t end = source.find("*/", at + 2);
    return end == std::string_view::npos ? std::nullopt : std::optional(end + 2);
  }
  if (c == '"' && at > 0 && source[at - 1] == 'R') {
    const std::size_t open = source.find('(', at);
    if (open == std::string_view::npos) return std::nullopt;
    // Appended piece by piece: GCC 12 raises a false -Wrestrict on "literal" + std::string&& at -O3.
    std::string terminator = ")";
    terminator += source.substr(at + 1, open - at - 1);
    terminator += '"';
    const std::size_t end = source.find(terminator, open);
    return end == std::string_view::npos ? std::nullopt : std::optional(end + terminator.size());
  }
  // A quote after a digit or letter separates digits (1'000) or ends a prefix (u8'a' is rare).
  const bool character =
      c == '\'' && (at == 0 || std::isalnum(static_cast<unsigned char>(source[at - 1])) == 0);
  if (c != '"' && !character) return at;
  for (std::size_t i = at + 1; i < source.size(); ++i) {
    if (source[i] == '\\') {
      ++i;
    } else if (source[i] == '\n') {
      return std::nullopt;
    } else if (source[i] == c) {
      return i + 1;
    }
  }
  return std::nullopt;
}

// Past the parenthesis that closes the one at `open`, within `limit`.
std::optional<std::size_t> past_closing_parenthesis(std::string_view source, std::size_t open,
                                                    std::size_t limit) {
  int depth = 0;
  for (std::size_t at = open; at < limit;) {
    const auto past = past_literal_or_comment(source, at);
    if (!past) return std::nullopt;
    if (*past != at) {
      at = *past;
      continue;
    }
    if (source[at] == '(') ++depth;
    if (source[at] == ')' && --depth == 0) return at + 1;
    ++at;
  }
  return std::nullopt;
}

std::size_t after_lines(std::string_view source, std::size_t from, std::size_t lines) {
  for (std::size_t at = from; lines > 0; --lines) {
    at = source.find('\n', at);
    if (at == std::string_view::npos) return source.size();
    ++at;
    if (lines == 1) return at;
  }
  return from;
}

std::string_view without_carriage_return(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<std::string> call_as_written(std::string_view source, unsigned line, unsigned column) {
  const auto offset = offset_of(source, line, column);
  if (!offset) return std::nullopt;
  const auto open = opening_parenthesis(source, *offset);
  if (!open) return std::nullopt;
  const std::size_t start = callee_start(source, *open);
  const auto end = past_closing_parenthesis(source, *open, after_lines(source, start, kMostLinesRead));
  if (!end) return std::nullopt;

  const std::size_t start_column = start - (source.rfind('\n', start) + 1);
  std::vector<std::string_view> lines;
  for (std::size_t at = start; at < *end;) {
    const std::size_t line_end = std::min(source.find('\n', at), *end);
    lines.push_back(without_carriage_return(source.substr(at, line_end - at)));
    at = line_end + 1;
  }
  std::string call(lines.front());
  for (std::size_t i = 1; i < std::min(lines.size(), kMostLinesShown); ++i) {
    std::string_view rest = lines[i];
    const std::size_t indent = std::min(start_column, rest.find_first_not_of(" \t") == std::string_view::npos
                                                          ? rest.size()
                                                          : rest.find_first_not_of(" \t"));
    rest.remove_prefix(indent);
    call += "\n";
    call += kContinuationIndent;
    call += rest;
  }
  if (lines.size() > kMostLinesShown) {
    call += "\n";
    call += kContinuationIndent;
    call += "...";
  }
  return call;
}

std::string failing_call_line(const itest::SourceLocation& where) {
  const std::string* source = source_file_text(where.file_name());
  if (source == nullptr) return {};
  const auto call = call_as_written(*source, where.line(), where.column());
  return call ? "\n  at: " + *call : std::string();
}

}  // namespace runner
