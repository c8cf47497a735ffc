#include "runner/history/attempt_list.h"

#include <cmath>

#include "runner/core/text.h"

namespace runner::history {
namespace {

// The text as a JSON string. Only what JSON demands is escaped (the quote, the backslash and
// control characters); other bytes are kept as they are, so a name reads back unchanged.
void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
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
  std::string json = "[";
  // A trivial test's entry is about 40 bytes: one allocation for most runs.
  json.reserve(48 * attempts.size() + 2);
  for (const AttemptRecord& attempt : attempts) {
    if (json.size() > 1) json += ',';
    json += '[';
    append_string(json, attempt.test);
    json += ',';
    json += std::to_string(attempt.attempt);
    json += ",\"";
    json += attempt.outcome;  // one of the outcome names: nothing to escape
    json += "\",";
    json += attempt.duration ? std::to_string(attempt.duration->count()) : std::string("null");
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
