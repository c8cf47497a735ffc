/*
 * Turns how one test ended into a single byte string and reads it back. The encoder appends fields
 * in a fixed order and the decoder takes them off the front in that same order, so a change to one
 * side needs the matching change to the other. Numbers end with a space, while the message is
 * preceded by its length. Decoding is all or nothing: a field that fails to parse, a missing end
 * mark or leftover bytes give no record.
 */
#include "runner/recovery/isolation_record.h"

#include <charconv>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

namespace runner {
namespace {

constexpr std::string_view kHeader = "itest-child-record 1\n";
constexpr std::string_view kEnd = "end\n";

// Numbers are separated by single spaces; reals in hexadecimal so they read back exactly.
void put_count(std::string& out, std::uint64_t value) {
  out += std::to_string(value);
  out += ' ';
}

// The shortest exact hexadecimal form has no "0x" prefix: 0.5 becomes "1p-1 ". A double needs far
// fewer than 64 characters, so the conversion cannot run out of room.
void put_real(std::string& out, double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::hex);
  out.append(text, result.ptr);
  out += ' ';
}

// Consumes a view from the front without owning the bytes, which must outlive it. A read that
// fails leaves the position unchanged.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  bool literal(std::string_view text) {
    if (!rest_.starts_with(text)) return false;
    rest_.remove_prefix(text.size());
    return true;
  }
  std::optional<std::uint64_t> count() {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    return advance_past(end, error) ? std::optional(value) : std::nullopt;
  }
  std::optional<double> real() {
    double value = 0;
    const auto [end, error] =
        std::from_chars(rest_.data(), rest_.data() + rest_.size(), value, std::chars_format::hex);
    return advance_past(end, error) ? std::optional(value) : std::nullopt;
  }
  std::optional<std::string_view> bytes(std::uint64_t length) {
    if (rest_.size() < length) return std::nullopt;
    std::string_view taken = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return taken;
  }
  bool at_end() const { return rest_.empty(); }

 private:
  // A number is followed by one space.
  bool advance_past(const char* end, std::errc error) {
    // The end test comes before `*end` is read. Requiring the space also refuses a number cut
    // short: "12" left of "123 " is not taken as 12.
    if (error != std::errc{} || end == rest_.data() + rest_.size() || *end != ' ') return false;
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()) + 1);
    return true;
  }

  std::string_view rest_;
};

}  // namespace

// header, then: kind, hint flag, exec time (0 = none, else 1 and nanoseconds),
// message length and bytes, the five benchmark figures, the number of samples
// and each sample, "end".
std::string encode_child_record(const ChildRecord& record) {
  std::string out(kHeader);
  put_count(out, static_cast<std::uint64_t>(record.outcome.kind));
  put_count(out, record.backtrace_hint_shown ? 1 : 0);
  put_count(out, record.exec_time ? 1 : 0);
  // The flag before it tells a measured zero, "1 0 ", from no time at all, "0 0 ".
  put_count(out, record.exec_time ? static_cast<std::uint64_t>(record.exec_time->count()) : 0);
  // The length lets the message hold spaces, newlines or even "end\n": "a b" is written as "3 a b"
  // and a newline.
  put_count(out, record.outcome.message.size());
  out += record.outcome.message;
  out += '\n';
  const BenchMeasurement& measured = record.outcome.measurement;
  put_real(out, measured.summary.sum);
  put_real(out, measured.summary.min);
  put_real(out, measured.summary.max);
  put_real(out, measured.summary.median);
  put_count(out, measured.mb_per_s);
  put_count(out, measured.samples.size());
  for (double sample : measured.samples) put_real(out, sample);
  out += kEnd;
  return out;
}

std::optional<ChildRecord> decode_child_record(std::string_view bytes) {
  Reader in(bytes);
  if (!in.literal(kHeader)) return std::nullopt;
  const auto kind = in.count();
  const auto hint_shown = in.count();
  const auto has_time = in.count();
  const auto nanoseconds = in.count();
  const auto message_size = in.count();
  // A child judges one attempt of the body in its own process: never a crash or a flaky pass.
  if (!kind || *kind > static_cast<std::uint64_t>(TestOutcome::Kind::TimedOut) || !hint_shown || !has_time ||
      !nanoseconds || !message_size) {
    return std::nullopt;
  }
  const auto message = in.bytes(*message_size);
  if (!message || !in.literal("\n")) return std::nullopt;
  const auto sum = in.real();
  const auto min = in.real();
  const auto max = in.real();
  const auto median = in.real();
  const auto mb_per_s = in.count();
  const auto sample_count = in.count();
  if (!sum || !min || !max || !median || !mb_per_s || !sample_count) return std::nullopt;
  // Grows as samples are read, with no reservation from the stated count, so a huge count in a
  // damaged record fails at the first missing sample instead of allocating for it.
  std::vector<double> samples;
  for (std::uint64_t i = 0; i < *sample_count; ++i) {
    const auto sample = in.real();
    if (!sample) return std::nullopt;
    samples.push_back(*sample);
  }
  if (!in.literal(kEnd) || !in.at_end()) return std::nullopt;

  ChildRecord record;
  record.outcome.kind = static_cast<TestOutcome::Kind>(*kind);
  // Copied because `message` still points into the caller's bytes.
  record.outcome.message = std::string(*message);
  record.outcome.measurement = {
      {*sum, *min, *max, *median}, static_cast<std::size_t>(*mb_per_s), std::move(samples)};
  record.backtrace_hint_shown = *hint_shown == 1;
  if (*has_time == 1) record.exec_time = Duration(static_cast<Duration::rep>(*nanoseconds));
  return record;
}

}  // namespace runner
