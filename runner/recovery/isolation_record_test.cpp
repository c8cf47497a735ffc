/*
 * Encodes child records to text, decodes them again and compares the fields, then feeds the
 * decoder damaged texts. Between them the two tests fix both sides of the format: a whole record
 * reads back exactly, and one that is shorter or longer is refused.
 */
#include "runner/recovery/isolation_record.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace runner {
namespace {

using namespace std::string_literals;

TEST(ChildRecord, EveryOutcomeReadsBackExactly) {
  // The sum 0.1 + 0.2 is 0.30000000000000004, not 0.3, so a double written with too few digits
  // would fail the exact comparisons below.
  BenchMeasurement measured{
      {0.1 + 0.2, 1e-300, std::numeric_limits<double>::max(), 2.5}, 4000, {2.5, 1e-300, 0.1 + 0.2}};
  const std::vector<ChildRecord> records = {
      {TestOutcome::ok(), std::nullopt, true},
      {TestOutcome::failed(), Duration(1234567891)},
      {TestOutcome::failed_with_message("two\nlines, \"end\\n\" and a \0 byte"s), Duration(0)},
      {TestOutcome::over_critical_time(), Duration(61'000'000'000)},
      {TestOutcome::measured(measured), std::nullopt},
  };
  for (const ChildRecord& record : records) {
    const auto decoded = decode_child_record(encode_child_record(record));
    ASSERT_TRUE(decoded) << encode_child_record(record);
    EXPECT_EQ(decoded->outcome.kind, record.outcome.kind);
    EXPECT_EQ(decoded->outcome.message, record.outcome.message);
    EXPECT_EQ(decoded->exec_time, record.exec_time);
    EXPECT_EQ(decoded->backtrace_hint_shown, record.backtrace_hint_shown);
    const SampleSummary& a = decoded->outcome.measurement.summary;
    const SampleSummary& b = record.outcome.measurement.summary;
    EXPECT_EQ(a.sum, b.sum);
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.median, b.median);
    EXPECT_EQ(decoded->outcome.measurement.mb_per_s, record.outcome.measurement.mb_per_s);
    EXPECT_EQ(decoded->outcome.measurement.samples, record.outcome.measurement.samples);
  }
}

// A child that dies while writing leaves part of a record: that is no record.
TEST(ChildRecord, EveryCutShortRecordIsRejected) {
  const std::string whole =
      encode_child_record({TestOutcome::measured({{3, 1, 2, 1.5}, 0, {1, 2}}), Duration(5)});
  // Starts at 0 so that the empty text is tried too, and stops one byte short of the whole record.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(decode_child_record(whole.substr(0, length))) << length;
  }
  // Bytes after a complete record make it invalid as well.
  EXPECT_FALSE(decode_child_record(whole + "x"));
  EXPECT_FALSE(decode_child_record("garbage"));
}

}  // namespace
}  // namespace runner
