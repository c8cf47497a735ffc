/*
 * Scans a JUnit document for `<testcase>` tags with a single forward position instead of building
 * an XML tree. read_junit_timings() jumps from one "<" to the next, steps over CDATA and comments,
 * and lets test_case_attributes() read each matching tag and move the position past it. Times go
 * straight into the result under the full name, while bare case names wait in a second map until
 * the whole text has shown which are unique.
 */
#include "runner/selection/junit_timings.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "runner/core/text.h"

namespace runner {
namespace {

struct TestCaseAttributes {
  std::string class_name;
  std::string name;
  std::optional<double> seconds;
};

// Appends the character that a numeric reference stands for, as UTF-8.
bool append_reference(std::string_view digits, int base, std::string& out) {
  unsigned long code = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
  // The end check refuses trailing characters: "65" gives the letter A, but "65x" fails, as does
  // an empty text. The limit is the highest Unicode code point.
  if (error != std::errc() || end != digits.data() + digits.size() || code > 0x10FFFF) return false;
  append_utf8(out, static_cast<char32_t>(code));
  return true;
}

// An attribute value with its references replaced; an unknown one stays as written.
std::string attribute_value(std::string_view raw) {
  static const std::map<std::string_view, char> named = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Stays npos for an ordinary character and also for an "&" with no ";" after it; both are
    // copied as they are.
    const std::size_t semicolon = raw[i] == '&' ? raw.find(';', i) : std::string_view::npos;
    if (semicolon == std::string_view::npos) {
      out += raw[i];
      continue;
    }
    const std::string_view reference = raw.substr(i + 1, semicolon - i - 1);
    bool replaced = false;
    if (reference.starts_with("#x") || reference.starts_with("#X")) {
      replaced = append_reference(reference.substr(2), 16, out);
    } else if (reference.starts_with("#")) {
      replaced = append_reference(reference.substr(1), 10, out);
    } else if (const auto found = named.find(reference); found != named.end()) {
      out += found->second;
      replaced = true;
    }
    if (replaced) {
      i = semicolon;
    } else {
      // Only the "&" is copied and the scan goes on right behind it, so a real reference further
      // on is still found: "&x &lt;" becomes "&x <".
      out += raw[i];
    }
  }
  return out;
}

// The whole text must be one number: "1.5" is taken, "1.5s" and "1,234.5" are not. from_chars also
// accepts "inf" and "nan", hence the finite check.
std::optional<double> seconds_value(std::string_view text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return seconds;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads the attributes of the tag whose name ends at `at`, up to its ">";
// `at` is left after it. Nothing when the tag breaks off.
std::optional<TestCaseAttributes> test_case_attributes(std::string_view document, std::size_t& at) {
  TestCaseAttributes attributes;
  while (true) {
    while (at < document.size() && is_space(document[at])) ++at;
    if (at >= document.size()) return std::nullopt;
    if (document[at] == '>' || document.compare(at, 2, "/>") == 0) {
      at = document.find('>', at) + 1;
      return attributes;
    }
    // Spaces may stand before the "=" and are trimmed from the key below, but the quote must
    // follow it directly, or the tag counts as broken.
    const std::size_t equals = document.find('=', at);
    if (equals == std::string_view::npos || equals + 1 >= document.size()) return std::nullopt;
    const char quote = document[equals + 1];
    if (quote != '"' && quote != '\'') return std::nullopt;
    // Looks for the same quote that opened the value, so a ">" or the other kind of quote inside
    // it does not end the tag.
    const std::size_t close = document.find(quote, equals + 2);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view key = document.substr(at, equals - at);
    while (!key.empty() && is_space(key.back())) key.remove_suffix(1);
    const std::string value = attribute_value(document.substr(equals + 2, close - equals - 2));
    if (key == "classname") attributes.class_name = value;
    if (key == "name") attributes.name = value;
    if (key == "time") attributes.seconds = seconds_value(value);
    at = close + 1;
  }
}

bool starts_tag(std::string_view document, std::size_t at, std::string_view name) {
  if (document.compare(at, name.size(), name) != 0) return false;
  // The character after the name must end it, so "<testcases" is not taken for "<testcase".
  const std::size_t after = at + name.size();
  return after < document.size() &&
         (is_space(document[after]) || document[after] == '>' || document[after] == '/');
}

// The end marker of the character data section or comment that starts at `at`, else "".
std::string_view skipped_section(std::string_view document, std::size_t at) {
  if (document.compare(at, 9, "<![CDATA[") == 0) return "]]>";
  if (document.compare(at, 4, "<!--") == 0) return "-->";
  return {};
}

}  // namespace

std::variant<RecordedSeconds, std::string> read_junit_timings(std::string_view document) {
  if (document.find("<testsuite") == std::string_view::npos) {
    return std::string("it is no JUnit report: it has no <testsuite> element");
  }
  RecordedSeconds by_full_name;
  std::map<std::string, std::optional<double>, std::less<>> by_case_name;  // none: not unique
  std::size_t at = 0;
  while ((at = document.find('<', at)) != std::string_view::npos) {
    // A test's output in character data or a comment may hold anything, tags too.
    if (const std::string_view skipped = skipped_section(document, at); !skipped.empty()) {
      // Starts behind the four characters of "<!--", so that the opening dashes cannot serve as
      // part of the end marker.
      const std::size_t end = document.find(skipped, at + 4);
      if (end == std::string_view::npos)
        return std::string("it breaks off inside a CDATA section or comment");
      at = end + skipped.size();
      continue;
    }
    if (!starts_tag(document, at, "<testcase")) {
      ++at;
      continue;
    }
    at += 9;
    const std::optional<TestCaseAttributes> test_case = test_case_attributes(document, at);
    if (!test_case) return std::string("it has a broken or unfinished <testcase> tag");
    // A case without a usable time is left out entirely: it also does not make another case's bare
    // name ambiguous.
    if (!test_case->seconds || test_case->name.empty()) continue;
    if (!test_case->class_name.empty()) {
      by_full_name[test_case->class_name + "::" + test_case->name] = *test_case->seconds;
    }
    const auto [entry, added] = by_case_name.try_emplace(test_case->name, test_case->seconds);
    // The emptied entry stays in the map, so a third case of that name finds it and cannot make
    // the name look unique again.
    if (!added) entry->second = std::nullopt;
  }
  for (const auto& [name, seconds] : by_case_name) {
    // try_emplace keeps a time already stored under a full name: a case "a::b" without a class
    // does not replace the one from class "a" and name "b".
    if (seconds) by_full_name.try_emplace(name, *seconds);
  }
  return by_full_name;
}

}  // namespace runner
