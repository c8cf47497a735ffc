// Every form of test body registers, and each is called as its form says:
// without state, with captured or move-only state, as a function object (each
// call on a copy of the body as registered), and with a fresh fixture per call.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "itest/itest.h"
#include "runner/library/registry.h"
#include "runner/test_support.h"

namespace {

// Registrations stay cheap for any body: the record only, nothing to destroy.
static_assert(std::is_trivially_destructible_v<itest::Registration>);
static_assert(std::is_trivially_destructible_v<itest::TableRegistration>);

int calls = 0;

struct Fixture {
  static inline int alive = 0;
  static inline int made = 0;
  Fixture() {
    ++alive;
    ++made;
  }
  ~Fixture() { --alive; }
  int uses = 0;
};

struct CallCounter {
  int own_calls = 0;
  void operator()() { calls += ++own_calls; }
};

itest::TestResult returns_failure() {
  return itest::TestResult::failure("returned");
}
void plain_function() {
  ++calls;
}

const auto without_state = itest::test("forms::without_state", [] { ++calls; });
const auto init_capture = itest::test("forms::init_capture", [n = 40] { calls += n; });
const auto move_only = itest::test("forms::move_only", [p = std::make_unique<int>(7)] { calls += *p; });
const auto function_object = itest::test("forms::function_object", CallCounter{});
const auto fixture = itest::test("forms::fixture", [](Fixture& f) {
  itest::check_eq(++f.uses, 1);
  itest::check_eq(Fixture::alive, 1);
});
const auto failing_fixture = itest::test("forms::failing_fixture", [](Fixture&) { itest::check(false); });
const auto result_function = itest::test("forms::result_function", returns_failure);
const auto void_function = itest::test("forms::void_function", plain_function);
const auto benchmark_with_state = itest::benchmark(
    "forms::benchmark_with_state", [n = 2](itest::BenchTimer& timer) { timer.iter([&] { calls += n; }); });
const auto table = itest::test_each("forms::table", std::vector<std::string>{"a", "bb"},
                                    [](const std::string& text) { itest::check_eq(text.size(), 1u); });

const itest::TestDescriptor& registered(std::string_view name) {
  const auto tests = std::get<0>(runner::sorted_registry());
  for (const itest::TestDescriptor* test : tests) {
    if (test->name == name) return *test;
  }
  throw std::runtime_error("not registered: " + std::string(name));
}

// What calling the test's body gives: "ok", the returned failure or the panic's message (without
// the failing call's own text, which its own tests judge).
std::string call(std::string_view name) {
  try {
    const itest::TestResult result = registered(name).run.call_test();
    return result.passed() ? "ok" : result.message();
  } catch (const itest::Panic& panic) {
    return runner::testing_support::without_call_text(panic.message());
  }
}

TEST(BodyForms, EveryFormRegistersAndCallsItsBody) {
  struct Case {
    std::string_view name;
    int calls;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"forms::without_state", 1, "ok"},
      {"forms::init_capture", 40, "ok"},
      {"forms::move_only", 7, "ok"},
      {"forms::function_object", 1, "ok"},
      {"forms::function_object", 1, "ok"},  // each call starts with the state it was registered with
      {"forms::void_function", 1, "ok"},
      {"forms::result_function", 0, "returned"},
      {"forms::table[0]", 0, "ok"},
      {"forms::table[1]", 0, "check failed: left == right\n  left: 2\n right: 1"},
  };
  for (const Case& c : cases) {
    calls = 0;
    EXPECT_EQ(call(c.name), c.result) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

TEST(BodyForms, AFixtureIsFreshForEachCallAndTornDownWhenTheBodyFails) {
  Fixture::made = 0;
  EXPECT_EQ(call("forms::fixture"), "ok");
  EXPECT_EQ(call("forms::fixture"), "ok");
  EXPECT_EQ(call("forms::failing_fixture"), "check failed: condition is false");
  EXPECT_EQ(Fixture::made, 3);
  EXPECT_EQ(Fixture::alive, 0);
}

TEST(BodyForms, ABenchmarkWithStateRunsOnceAsATest) {
  calls = 0;
  itest::BenchTimer timer;
  timer.mode = itest::BenchMode::Single;
  EXPECT_TRUE(registered("forms::benchmark_with_state").run.call_benchmark(timer).passed());
  EXPECT_EQ(calls, 2);
}

struct Counted {
  static inline std::atomic<int> made = 0;
  Counted() { ++made; }
};

TEST(BodyForms, ASharedResourceIsMadeOnceForAllThreads) {
  std::vector<std::thread> threads;
  std::vector<Counted*> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = &itest::shared<Counted>(); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Counted::made, 1);
  for (Counted* resource : seen) EXPECT_EQ(resource, seen.front());
}

}  // namespace
