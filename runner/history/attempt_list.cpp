#include "runner/history/attempt_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "runner/core/text.h"

namespace runner::history {
namespace {

// The text as a JSON string. Only what JSON demands is escaped (the quote, the backslash and
// control characters); other bytes are kept as they are, so a name reads back unchanged (up to a
// NUL byte, where SQLite's JSON functions end the string). Runs
// without any are copied whole: names and messages rarely hold one.
void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto plain = [](char c) { return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20; };
  out += '"';
  while (!text.empty()) {
    const auto special = std::find_if_not(text.begin(), text.end(), plain);
    out.append(text.begin(), special);
    if (special == text.end()) break;
    const auto byte = static_cast<unsigned char>(*special);
    if (byte >= 0x20) {
      out += '\\';
      out += *special;
    } else {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
    text.remove_prefix(static_cast<std::size_t>(special - text.begin()) + 1);
  }
  out += '"';
}

void append_integer(std::string& out, std::int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// JSON has no infinity or NaN: such a figure is stored as null.
void append_number(std::string& out, double value) {
  out += std::isfinite(value) ? shortest_decimal(value) : std::string("null");
}

}  // namespace

std::string samples_text(std::span<const double> samples) {
  std::string text;
  for (const double sample : samples) {
    if (!text.empty()) text += ' ';
    text += shortest_decimal(sample);
  }
  return text;
}

std::string attempt_list_json(std::span<const AttemptRecord> attempts) {
  // Room for the texts and about 40 bytes more per attempt: one allocation for most runs.
  std::size_t room = 2;
  for (const AttemptRecord& attempt : attempts) room += attempt.test.size() + attempt.message.size() + 48;
  std::string json;
  json.reserve(room);
  json += '[';
  for (const AttemptRecord& attempt : attempts) {
    if (json.size() > 1) json += ',';
    json += '[';
    append_string(json, attempt.test);
    json += ',';
    append_integer(json, attempt.attempt);
    json += ",\"";
    json += attempt.outcome;  // one of the outcome names: nothing to escape
    json += "\",";
    if (attempt.duration) {
      append_integer(json, attempt.duration->count());
    } else {
      json += "null";
    }
    json += ',';
    append_string(json, attempt.message);
    if (attempt.bench) {
      for (const double figure : {attempt.bench->median, attempt.bench->min, attempt.bench->max}) {
        json += ',';
        append_number(json, figure);
      }
      json += ',';
      append_string(json, samples_text(attempt.bench_samples));
    }
    json += ']';
  }
  json += ']';
  return json;
}

}  // namespace runner::history
