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
// NUL byte, where SQLite's JSON functions end the string). Runs without any are copied whole:
// names and messages rarely hold one.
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

// Samples as text, one shortest round-trip number each, separated by spaces: readable in sqlite3.
std::string samples_text(std::span<const double> samples) {
  std::string text;
  for (const double sample : samples) {
    if (!text.empty()) text += ' ';
    text += shortest_decimal(sample);
  }
  return text;
}

// The samples that samples_text wrote; a part that is no number is left out.
std::vector<double> read_samples(std::string_view text) {
  std::vector<double> samples;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view part = text.substr(0, space);
    double value = 0;
    if (std::from_chars(part.data(), part.data() + part.size(), value).ec == std::errc())
      samples.push_back(value);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
  }
  return samples;
}

}  // namespace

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

namespace {

// One JSON value of an attempt: a string, a number (its text) or null.
struct Scalar {
  enum class Kind : std::uint8_t { String, Number, Null } kind = Kind::Null;
  std::string text;
};

// Reads the JSON text of an attempt list from its start; every step returns false on text that
// is not one.
class ListReader {
 public:
  explicit ListReader(std::string_view json) : in_(json) {}

  bool read(std::vector<ListedAttempt>& attempts) {
    if (!take('[')) return false;
    if (take(']')) return at_end();
    do {
      ListedAttempt& attempt = attempts.emplace_back();
      if (!read_attempt(attempt)) return false;
    } while (take(','));
    return take(']') && at_end();
  }

 private:
  bool read_attempt(ListedAttempt& attempt) {
    if (!take('[')) return false;
    std::size_t column = 0;
    if (take(']')) return false;
    do {
      Scalar value;
      if (!read_scalar(value) || !place(attempt, column++, std::move(value))) return false;
    } while (take(','));
    return take(']') && column >= 5;
  }

  // The columns as attempt_list.h lists them; the ones the readers do not need are only checked.
  static bool place(ListedAttempt& attempt, std::size_t column, Scalar value) {
    using Kind = Scalar::Kind;
    switch (column) {
      case 0:
      case 2:
        if (value.kind != Kind::String) return false;
        (column == 0 ? attempt.test : attempt.outcome) = std::move(value.text);
        return true;
      case 3:
        if (value.kind == Kind::Null) return true;
        return value.kind == Kind::Number && (attempt.duration_ns = integer(value.text)).has_value();
      case 8:
        if (value.kind == Kind::String) attempt.bench_samples = read_samples(value.text);
        return value.kind != Kind::Number;
      default: return column < 9;
    }
  }

  // A whole number, also when written as a decimal (7.0, 7e3).
  static std::optional<std::int64_t> integer(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size()) return value;
    double decimal = 0;
    const auto [decimal_end, decimal_ec] = std::from_chars(text.data(), text.data() + text.size(), decimal);
    if (decimal_ec != std::errc() || decimal_end != text.data() + text.size() || !std::isfinite(decimal))
      return std::nullopt;
    return static_cast<std::int64_t>(decimal);
  }

  bool read_scalar(Scalar& value) {
    skip_space();
    if (at_ < in_.size() && in_[at_] == '"') {
      value.kind = Scalar::Kind::String;
      return read_string(value.text);
    }
    if (in_.substr(at_, 4) == "null") {
      at_ += 4;
      return true;
    }
    const std::size_t start = at_;
    const auto in_number = [](char c) {
      return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    while (at_ < in_.size() && in_number(in_[at_])) ++at_;
    value.kind = Scalar::Kind::Number;
    value.text = in_.substr(start, at_ - start);
    return at_ > start;
  }

  bool read_string(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < in_.size()) {
      std::size_t plain_end = at_;
      while (plain_end < in_.size() && in_[plain_end] != '"' && in_[plain_end] != '\\') ++plain_end;
      if (plain_end == in_.size()) return false;
      out.append(in_.substr(at_, plain_end - at_));
      at_ = plain_end + 1;
      if (in_[plain_end] == '"') return true;
      if (at_ >= in_.size()) return false;
      const char escaped = in_[at_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/': out += escaped; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!read_code_point(out)) return false;
          break;
        default: return false;
      }
    }
    return false;
  }

  // The four hex digits after \u (and a low surrogate's after a high one), as UTF-8.
  bool read_code_point(std::string& out) {
    std::optional<char32_t> code = hex4();
    if (!code) return false;
    if (*code >= 0xd800 && *code < 0xdc00 && in_.substr(at_, 2) == "\\u") {
      at_ += 2;
      const std::optional<char32_t> low = hex4();
      if (!low || *low < 0xdc00 || *low >= 0xe000) return false;
      code = 0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00);
    }
    append_utf8(out, *code);
    return true;
  }

  std::optional<char32_t> hex4() {
    if (in_.size() - at_ < 4) return std::nullopt;
    std::uint32_t code = 0;
    const auto [end, ec] = std::from_chars(in_.data() + at_, in_.data() + at_ + 4, code, 16);
    if (ec != std::errc() || end != in_.data() + at_ + 4) return std::nullopt;
    at_ += 4;
    return code;
  }

  void skip_space() {
    while (at_ < in_.size() && (in_[at_] == ' ' || in_[at_] == '\n' || in_[at_] == '\r' || in_[at_] == '\t'))
      ++at_;
  }

  bool take(char c) {
    skip_space();
    if (at_ >= in_.size() || in_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool at_end() {
    skip_space();
    return at_ == in_.size();
  }

  std::string_view in_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<ListedAttempt>> read_attempt_list(std::string_view json) {
  std::vector<ListedAttempt> attempts;
  if (!ListReader(json).read(attempts)) return std::nullopt;
  return attempts;
}

}  // namespace runner::history
