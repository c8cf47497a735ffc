/*
 * Checks that a RunningTestScope publishes its test while it lives and withdraws it afterwards.
 * Two views are covered: the list shared by all threads, read through interrupted_line, and the
 * state of the calling thread, such as its test, capture target, child owner tag and name. Scopes
 * are closed by inner blocks so that each test can look again after the destructor has run.
 */
#include "runner/core/running_tests.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "runner/core/panic.h"

namespace runner {
namespace {

// The descriptor holds only a view of the name, so callers pass string literals.
TestDescriptor named(std::string_view name) {
  TestDescriptor test;
  test.name = name;
  return test;
}

TEST(RunningTests, TheInterruptionLineNamesTheTestsOfEveryThreadSortedWhileTheyRun) {
  const TestDescriptor b = named("b::second");
  const TestDescriptor a = named("a::first");
  EXPECT_EQ(interrupted_line("SIGINT"), "error: interrupted by SIGINT; no test was running");
  std::promise<void> entered;
  std::promise<void> leave;
  {
    const RunningTestScope here(b, 0, nullptr, TestThread::OwnWorker);
    std::thread worker([&] {
      const RunningTestScope there(a, 1, nullptr, TestThread::OwnWorker);
      entered.set_value();
      leave.get_future().wait();
    });
    // Without this wait the line could be built before the worker has entered its scope, and would
    // name b::second alone.
    entered.get_future().wait();
    EXPECT_EQ(interrupted_line("SIGTERM"),
              "error: interrupted by SIGTERM; tests still running: a::first, b::second");
    leave.set_value();
    // Setting the promise only lets the worker go on; the join guarantees that its scope has been
    // destroyed and a::first is off the list.
    worker.join();
    EXPECT_EQ(interrupted_line("Ctrl-C"), "error: interrupted by Ctrl-C; tests still running: b::second");
  }
  EXPECT_EQ(interrupted_line("SIGINT"), "error: interrupted by SIGINT; no test was running");
}

// What the terminate hook, the fatal-signal and exit handlers and the panic reports read of the
// calling thread, set by one scope and restored after it.
TEST(RunningTests, OneScopeSetsTheThreadsTestCaptureAndOwnerTag) {
  const TestDescriptor test = named("mod::in_place");
  CaptureBuffer buffer;
  set_current_thread_name("main");
  {
    const RunningTestScope scope(test, 4, &buffer, TestThread::Caller);
    ASSERT_NE(current_running_test(), nullptr);
    EXPECT_EQ(current_running_test()->test, &test);
    EXPECT_EQ(current_running_test()->index, 4u);
    EXPECT_EQ(current_capture_target(), &buffer);
    // Index 4 gives tag 5: tags are shifted by one so that index 0 differs from the 0 that means
    // no owner.
    EXPECT_EQ(platform::current_child_owner(), child_owner_tag(4));
    EXPECT_EQ(current_thread_name(), "main");  // run in place: the thread keeps its own name
  }
  EXPECT_EQ(current_running_test(), nullptr);
  EXPECT_EQ(current_capture_target(), nullptr);
  EXPECT_EQ(platform::current_child_owner(), 0u);
}

TEST(RunningTests, AWorkerThreadCarriesItsTestsNameInPanicReportsWhileItRunsIt) {
  const TestDescriptor test = named("mod::on_a_worker");
  std::string during;
  std::string after;
  std::thread worker([&] {
    {
      const RunningTestScope scope(test, 0, nullptr, TestThread::OwnWorker);
      during = current_thread_name();
    }
    // Read on the worker itself, since the name belongs to the thread, and after the inner block
    // has ended the scope.
    after = current_thread_name();
  });
  worker.join();
  EXPECT_EQ(during, "mod::on_a_worker");
  EXPECT_EQ(after, "<unnamed>");
}

}  // namespace
}  // namespace runner
