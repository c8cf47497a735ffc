// The JSON documents that the HTML report embeds, written member by member, every text made
// inert for the script element that holds it.
#pragma once

#include <charconv>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "runner/core/events.h"
#include "runner/core/text.h"
#include "runner/reports/formatters/json_escape.h"

namespace runner {

// Rewrites the text appended to `out` from `from` on so that no byte of it can end a script
// element or be read as markup, and no line separator breaks older parsers.
void make_inert_from(std::string& out, std::size_t from);

// A JSON object or array written member by member.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& open(char bracket) {
    out_ += bracket;
    first_ = true;
    return *this;
  }
  JsonWriter& close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  JsonWriter& key(std::string_view name) {
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    first_ = true;  // the value follows without a comma
    return *this;
  }
  // Every text value is made inert for the script element that holds the document.
  JsonWriter& text(std::string_view value) {
    separate();
    const std::size_t start = out_.size();
    append_json_string(out_, value);
    make_inert_from(out_, start);
    return *this;
  }
  JsonWriter& raw(std::string_view value) {
    separate();
    out_ += value;
    return *this;
  }
  JsonWriter& number(std::uint64_t value) {
    separate();
    char digits[24];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    return *this;
  }
  // A fixed word, copied without escaping.
  JsonWriter& word(std::string_view name, std::string_view value) {
    key(name).separate();
    out_ += '"';
    out_ += value;
    out_ += '"';
    return *this;
  }
  JsonWriter& micros(std::string_view name, Duration value) {
    return key(name).number(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(value).count()));
  }
  JsonWriter& real(double value) { return raw(shortest_decimal(value)); }
  JsonWriter& member(std::string_view name, std::string_view value) { return key(name).text(value); }
  JsonWriter& count(std::string_view name, std::uint64_t value) { return key(name).number(value); }
  JsonWriter& nested(char bracket) {
    separate();
    return open(bracket);
  }

 private:
  void separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }

  std::string& out_;
  bool first_ = true;
};

}  // namespace runner
