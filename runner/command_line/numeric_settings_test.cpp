/*
 * Checks how the three numeric settings are read: an unset one gives nothing, a good value gives
 * its number, and a bad one panics with a message that quotes it. The cases hand the readers an
 * environment built for the check or an empty one, and compare the whole message, so a change of
 * wording or limit must be made here too.
 */
#include "runner/command_line/numeric_settings.h"
#include "runner/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runner/core/panic.h"

namespace runner {
namespace {

Environment with(std::string_view name, std::string value) {
  return testing_support::environment_of({{std::string(name), std::move(value)}});
}

const Environment kEmpty;

using testing_support::panic_message_of;

TEST(ThreadCountSetting, UnsetMeansNothing) {
  EXPECT_EQ(thread_count_from_setting(kEmpty), std::nullopt);
}

TEST(ThreadCountSetting, ReadsPositiveIntegersUpToTheLimit) {
  EXPECT_EQ(thread_count_from_setting(with(setting::kTestThreads, "1")), 1u);
  EXPECT_EQ(thread_count_from_setting(with(setting::kTestThreads, "+3")), 3u);
  EXPECT_EQ(thread_count_from_setting(with(setting::kTestThreads, "1024")), 1024u);
}

TEST(ThreadCountSetting, AnythingElseIsFatal) {
  // An empty value is refused, not taken as unset. The twenty-digit number does not fit in 64
  // bits, so it gets the message for unreadable values, not the one about the limit.
  for (std::string value : {"0", "", "+", "-", "-1", "3 ", "abc", "99999999999999999999"}) {
    EXPECT_EQ(
        panic_message_of([&] { thread_count_from_setting(with(setting::kTestThreads, value)); }),
        "the setting ITEST_TEST_THREADS has the value `" + value + "`; it should be a positive integer");
  }
  // These are readable numbers above the limit. 4294967296 is 2^32, which would become 0 if it
  // were narrowed to 32 bits before the range check.
  for (std::string value : {"1025", "4294967296"}) {
    EXPECT_EQ(
        panic_message_of([&] { thread_count_from_setting(with(setting::kTestThreads, value)); }),
        "the setting ITEST_TEST_THREADS has the value `" + value + "`; it should be at most 1024 threads");
  }
}

TEST(StackSizeSetting, ReadsBytesUpToOneGibibyte) {
  EXPECT_EQ(stack_size_from_setting(kEmpty), std::nullopt);
  // Zero comes back as a value of its own, distinct from the nothing of an unset setting.
  EXPECT_EQ(stack_size_from_setting(with(setting::kStackSize, "0")), 0u);
  EXPECT_EQ(stack_size_from_setting(with(setting::kStackSize, "33554432")), 33554432u);
  EXPECT_EQ(stack_size_from_setting(with(setting::kStackSize, "1073741824")), 1073741824u);
  EXPECT_EQ(stack_size_from_setting(with(setting::kStackSize, "262144")), 262144u);
  // Below the floor a worker could not run the tests: refused like a value above the ceiling.
  for (std::string value : {"1", "262143", "1073741825", "99999999999999999999", "", "-1", "2M", "abc"}) {
    // Unreadable and out-of-range values share one message here, unlike the thread count's two.
    EXPECT_EQ(panic_message_of([&] { stack_size_from_setting(with(setting::kStackSize, value)); }),
              "the setting ITEST_STACK_SIZE has the value `" + value +
                  "`; it should be 0 (the system's default) or a number of bytes from 262144 (256 KiB) to "
                  "1073741824 (1 GiB)");
  }
}

TEST(ShuffleSeedSetting, ReadsAnyUnsignedNumberAndStopsOnOthers) {
  EXPECT_EQ(shuffle_seed_from_setting(kEmpty), std::nullopt);
  EXPECT_EQ(shuffle_seed_from_setting(with(setting::kShuffleSeed, "0")), 0u);
  // The largest 64-bit value, 2^64 - 1, must come through whole, with its plus sign accepted.
  EXPECT_EQ(shuffle_seed_from_setting(with(setting::kShuffleSeed, "+18446744073709551615")),
            18446744073709551615u);
  EXPECT_EQ(panic_message_of([] { shuffle_seed_from_setting(with(setting::kShuffleSeed, "-7")); }),
            "the setting ITEST_SHUFFLE_SEED has the value `-7`; it should be a number");
}

}  // namespace
}  // namespace runner
