/*
 * Turns the registered tests into the ordered pointer lists that a listing or a run works from.
 * select_tests() filters and shards; plan_run() builds on it, splits off benchmarks, picks a seed
 * and shuffles what is left in the plain list. The order depends only on the seed and the names,
 * through SipHash over a fixed byte layout, so a change to that layout changes the order every
 * seed gives.
 */
#include "runner/selection/selection.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "runner/core/panic.h"
#include "runner/selection/sharding.h"
#include "runner/selection/siphash.h"

namespace runner {
namespace {

bool matches(std::string_view name, std::string_view filter, bool exact) {
  // An empty filter is found in every name, but under `exact` it equals only an empty name.
  return exact ? name == filter : name.find(filter) != std::string_view::npos;
}

bool any_matches(std::string_view name, const std::vector<std::string>& filters, bool exact) {
  return std::any_of(filters.begin(), filters.end(),
                     [&](const std::string& filter) { return matches(name, filter, exact); });
}

bool is_selected(const RunOptions& options, const TestDescriptor& test) {
  // No filters at all means that every name passes. The skips are checked afterwards, so a name
  // matching both a filter and a skip is dropped.
  if (!options.name_filters.empty() && !any_matches(test.name, options.name_filters, options.exact_match)) {
    return false;
  }
  if (any_matches(test.name, options.skip_filters, options.exact_match)) return false;
  if (options.exclude_must_panic && test.panic_expectation.kind != PanicExpectation::Kind::NoPanic)
    return false;
  return options.ignored_mode != IgnoredMode::Only || test.ignore;
}

void append_u64(std::string& bytes, std::uint64_t value) {
  // Lowest byte first, whatever the machine's own byte order: 258 gives 2, 1 and six zero bytes.
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Hashes the list of names so that the permutation depends on the selection.
std::uint64_t names_hash(const TestRecords& entries) {
  std::string bytes;
  append_u64(bytes, entries.size());
  for (const TestDescriptor* entry : entries) {
    append_u64(bytes, 2);
    bytes.append(entry->name);
    bytes.push_back(static_cast<char>(0xff));
    append_u64(bytes, 0);
  }
  return siphash13(bytes);
}

}  // namespace

Selection select_tests(const RunOptions& options, std::span<const TestDescriptor> tests) {
  Selection selected;
  selected.tests.reserve(tests.size());
  for (const TestDescriptor& test : tests) {
    if (!is_selected(options, test)) continue;
    if (test.ignore && options.ignored_mode != IgnoredMode::Exclude) {
      // The given record is const and keeps its flag. The copy lives on the heap, so the pointer
      // in `tests` holds while `copies` grows or moves.
      auto copy = std::make_unique<TestDescriptor>(test);
      copy->ignore = false;
      selected.copies.push_back(std::move(copy));
      selected.tests.push_back(selected.copies.back().get());
    } else {
      selected.tests.push_back(&test);
    }
  }
  // Comes after the filters, so shards divide the selected tests, not all registered ones.
  if (options.shard) keep_shard(*options.shard, selected.tests);
  return selected;
}

RunPlan plan_run(const RunOptions& options, std::span<const TestDescriptor> tests) {
  RunPlan plan;
  Selection selected = select_tests(options, tests);
  if (options.benchmark_mode) {
    plan.plain_tests.reserve(selected.tests.size());
    for (const TestDescriptor* entry : selected.tests) {
      const bool measured = entry->run.kind == RunFunction::Kind::Benchmark;
      (measured ? plan.benchmarks : plan.plain_tests).push_back(entry);
    }
  } else {
    plan.plain_tests = std::move(selected.tests);
  }
  // The lists may point to these copies, which would otherwise be destroyed with `selected` on
  // return.
  plan.copies = std::move(selected.copies);
  // Needs both lists filled. Tests left to other shards count too: 5 registered, 1 plain and 2
  // benchmarks give 2.
  plan.filtered_out = tests.size() - plan.plain_tests.size() - plan.benchmarks.size();
  plan.seed = choose_seed(options);
  if (plan.seed) shuffle_order(*plan.seed, plan.plain_tests);
  return plan;
}

std::optional<std::uint64_t> choose_seed(const RunOptions& options) {
  return choose_seed(options, [] { return std::chrono::system_clock::now().time_since_epoch(); });
}

std::optional<std::uint64_t> choose_seed(const RunOptions& options, const WallClock& now) {
  // Tests for presence, not value: a given seed of 0 is used, even with `shuffle` off.
  if (options.shuffle_seed) return options.shuffle_seed;
  if (!options.shuffle) return std::nullopt;
  const std::chrono::nanoseconds since_epoch = now();
  if (since_epoch.count() < 0) panic("Failed to get system time");
  return static_cast<std::uint64_t>(since_epoch.count());
}

void shuffle_order(std::uint64_t seed, TestRecords& entries) {
  // Taken before the first swap, since the hash depends on the order of the names.
  const std::uint64_t extra = names_hash(entries);
  const std::size_t n = entries.size();
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < n; ++i) {
    std::string block;
    append_u64(block, state);
    append_u64(block, extra);
    state = siphash13(block);
    // Picks from the places i to n - 1, so settled entries stay put and the divisor is at least 1.
    // With n = 3, i = 0 and state 7, j is 0 + 7 % 3 = 1.
    const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    std::swap(entries[i], entries[j]);
  }
}

}  // namespace runner
