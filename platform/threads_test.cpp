/*
 * Checks thread lifetime, stack size and naming by running small bodies on real threads and
 * looking at what they left behind. Bodies write to locals of the test through references, so each
 * test joins, explicitly or through destruction or assignment, before it reads the results. Stack
 * sizes are proved by filling arrays that a smaller stack could not hold; a failure there is a
 * crash rather than a failed expectation.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace platform {
namespace {

// Turns a refused start into an exception, which ends the test with the system's error instead of
// going on without a thread.
Thread start(std::function<void()> body, const std::string& name = "worker", std::size_t stack = 0) {
  Result<Thread> thread = start_thread(name, stack, std::move(body));
  if (!thread.ok()) throw std::runtime_error(thread.error().debug_description());
  return std::move(thread.value());
}

TEST(Threads, JoinWaitsForTheBodyAndMayBeRepeated) {
  std::atomic<bool> done = false;
  Thread thread = start([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done = true;
  });
  thread.join();
  EXPECT_TRUE(done);
  // The second call finds the thread already joined and must return at once.
  thread.join();
}

// Each slow body counts only after 50 ms, so the expected count is reached in time only if the
// destructor or the assignment really waited.
TEST(Threads, DestructionAndAssignmentJoinARunningThread) {
  std::atomic<int> finished = 0;
  const auto slow = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++finished;
  };
  { Thread thread = start(slow); }
  EXPECT_EQ(finished, 1);
  Thread target = start(slow);
  // Overwrites a Thread whose body is still sleeping; the count of 2 shows that the old thread was
  // joined and not dropped.
  target = start([] {});
  EXPECT_EQ(finished, 2);
  Thread moved(std::move(target));
  target.join();  // moved-from: nothing to do
}

// The body puts a large array on its stack: this only works when the
// requested size was applied (the defaults are 1 MiB on Windows, 8 MiB here).
TEST(Threads, StackSizeIsApplied) {
  std::atomic<bool> done = false;
  Thread thread = start(
      [&] {
        // 12 MiB exceeds both defaults and fits the 32 MiB asked for. volatile and the read of the
        // last byte keep the array from being optimised away.
        volatile char buffer[12 * 1024 * 1024];
        std::memset(const_cast<char*>(buffer), 1, sizeof buffer);
        done = buffer[sizeof buffer - 1] == 1;
      },
      "big-stack", 32 * 1024 * 1024);
  thread.join();
  EXPECT_TRUE(done);
}

// A tiny size gets the floor, enough for real frames (the system's own minimum is not).
TEST(Threads, TinyStackSizesGetTheFloor) {
  // All three sizes lie below kMinimumStackSize, and the 64 KiB array would overflow even the
  // largest of them, 16 KiB, if it were taken literally.
  for (const std::size_t size : {std::size_t{1}, std::size_t{1000}, std::size_t{16 * 1024}}) {
    std::atomic<bool> done = false;
    Thread thread = start(
        [&] {
          volatile char buffer[64 * 1024];
          std::memset(const_cast<char*>(buffer), 1, sizeof buffer);
          done = buffer[sizeof buffer - 1] == 1;
        },
        "tiny", size);
    thread.join();
    EXPECT_TRUE(done) << size;
  }
}

#ifndef _WIN32
// Reads the name through the system call and not through current_thread_name, so that start_thread
// is tested on its own.
TEST(Threads, NameIsSetAndCutToFifteenBytesAtACharacterBoundary) {
  const struct {
    std::string given;
    std::string expected;
  } cases[] = {
      {"short", "short"},
      {"exactly_fifteen", "exactly_fifteen"},
      {"sixteen_bytes_xx", "sixteen_bytes_x"},
      {"fourteen_bytes\xC3\xA9", "fourteen_bytes"},  // 'é' would be cut in half
  };
  for (const auto& c : cases) {
    std::string seen;
    // The temporary Thread is joined within the statement, so `seen` is complete before it is
    // compared.
    start(
        [&] {
          char name[64] = {};
          pthread_getname_np(pthread_self(), name, sizeof name);
          seen = name;
        },
        c.given)
        .join();
    EXPECT_EQ(seen, c.expected);
  }
}

TEST(Threads, ARunningThreadRenamesItselfLikeANewOne) {
  const struct {
    std::string given;
    std::string expected;
  } cases[] = {
      {"short", "short"},
      {"sixteen_bytes_xx", "sixteen_bytes_x"},
      {"fourteen_bytes\xC3\xA9", "fourteen_bytes"},
      {std::string("nul\0after", 9), "nul"},
  };
  std::vector<std::string> seen;
  // One thread takes all the names in turn, which also shows that a shorter name leaves nothing of
  // a longer one behind. The case with an explicit length of 9 holds a NUL inside, where the name
  // must end.
  start([&] {
    for (const auto& c : cases) {
      name_current_thread(c.given);
      seen.push_back(current_thread_name());
    }
  }).join();
  // Stops here on a mismatch, as the loop below indexes both lists by the same position.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].expected);
}
#else
// Thread names exist from Windows 10 1607 on (and in Wine); without them nothing is kept.
TEST(Threads, ARunningThreadRenamesItself) {
  std::string before;
  std::string after;
  start(
      [&] {
        before = current_thread_name();
        // Letters outside ASCII check the conversion to wide text and back.
        name_current_thread("renamed grüße");
        after = current_thread_name();
      },
      "first")
      .join();
  if (before.empty()) GTEST_SKIP() << "this system keeps no thread names";
  EXPECT_EQ(before, "first");
  EXPECT_EQ(after, "renamed grüße");
}
#endif

}  // namespace
}  // namespace platform
