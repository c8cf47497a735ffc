/*
 * Describes and applies the matchers for nearness and for text: describe words the expectation,
 * and match decides whether a value meets it.
 */
#include "itest/value_matchers.h"

#include <cmath>
#include <regex>
#include <stdexcept>

namespace itest {

std::string Near::describe() const {
  return "is within " + value_text(tolerance) + " of " + value_text(target);
}

// The bound is inclusive: 1.5 is within 0.5 of 1. A NaN distance fails the comparison, so NaN
// matches nothing and infinity does not match itself.
bool Near::match(double value, std::string& why) const {
  const double distance = std::fabs(value - target);
  if (distance <= tolerance) return true;
  why = "which is " + value_text(distance) + " away";
  return false;
}

std::string TextMatcher::describe() const {
  switch (test) {
    case Test::Substring: return "has substring " + value_text(pattern);
    case Test::Prefix: return "starts with " + value_text(pattern);
    case Test::Suffix: return "ends with " + value_text(pattern);
    case Test::Regex: break;
  }
  return "matches regex " + value_text(pattern);
}

bool TextMatcher::match(std::string_view value, std::string&) const {
  switch (test) {
    case Test::Substring: return value.find(pattern) != std::string_view::npos;
    case Test::Prefix: return value.starts_with(pattern);
    case Test::Suffix: return value.ends_with(pattern);
    case Test::Regex: break;
  }
  // Compiled on each call, so a bad pattern throws here and not in describe.
  std::regex expression;
  try {
    expression.assign(pattern, std::regex::ECMAScript);
  } catch (const std::regex_error& error) {
    // Thrown, not a check's panic: the fault is the test's own, not the value's.
    throw std::invalid_argument("matches_regex: " + value_text(pattern) +
                                " is not a valid regular expression: " + error.what());
  }
  // The whole text must match: b+ accepts bbb but not abbc.
  return std::regex_match(value.begin(), value.end(), expression);
}

}  // namespace itest
