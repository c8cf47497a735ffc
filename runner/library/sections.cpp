#include "runner/library/sections.h"

#include <set>
#include <string_view>
#include <vector>

#include "itest/section.h"

namespace runner {
namespace {

// What the passes through one body know of its sections. A path is the names of the
// sections from the outermost, joined by " / ".
struct SectionPasses {
  std::set<std::string, std::less<>> done;  // sections every path of which has run
  std::vector<std::string> open;            // paths of the sections open now, outermost first
  // For the body and each open section: whether a section inside it ran on this pass.
  std::vector<bool> entered_inside;
  // For each open section, whether one was passed over before it was entered.
  std::vector<bool> passed_over_before;
  bool passed_over = false;  // a section still to run was passed over on this pass
  std::string last_entered;

  void start_pass() {
    open.clear();
    entered_inside.assign(1, false);
    passed_over_before.clear();
    passed_over = false;
    last_entered.clear();
  }
};

// The passes of the body running on this thread; null outside a registered test's body,
// where every section simply runs.
thread_local SectionPasses* passes = nullptr;

}  // namespace

TestResult run_each_section_path(TestResult (*call)(void* body), void* body) {
  SectionPasses state;
  SectionPasses* const outer = passes;
  passes = &state;
  struct Restore {
    SectionPasses* outer;
    ~Restore() { passes = outer; }
  } restore{outer};
  for (;;) {
    state.start_pass();
    TestResult result = call(body);
    if (!result.passed() || !state.passed_over) return result;
  }
}

std::string section_path_line() {
  if (passes == nullptr) return {};
  const std::string& path = passes->open.empty() ? passes->last_entered : passes->open.back();
  return path.empty() ? std::string() : "\n  in section: " + path;
}

}  // namespace runner

namespace itest::detail {

bool enter_section(std::string_view name) {
  runner::SectionPasses* const state = runner::passes;
  if (state == nullptr) return true;
  std::string path = state->open.empty() ? std::string(name) : state->open.back() + " / " + std::string(name);
  if (state->done.contains(path)) return false;
  // One path a pass: a section beside one that ran waits for a later pass.
  if (state->entered_inside.back()) {
    state->passed_over = true;
    return false;
  }
  state->entered_inside.back() = true;
  state->entered_inside.push_back(false);
  state->passed_over_before.push_back(state->passed_over);
  state->passed_over = false;
  state->last_entered = path;
  state->open.push_back(std::move(path));
  return true;
}

void leave_section() {
  runner::SectionPasses* const state = runner::passes;
  if (state == nullptr || state->open.empty()) return;
  // Done when nothing inside it is left for a later pass.
  if (!state->passed_over) state->done.insert(state->open.back());
  state->passed_over = state->passed_over || state->passed_over_before.back();
  state->passed_over_before.pop_back();
  state->entered_inside.pop_back();
  state->open.pop_back();
}

}  // namespace itest::detail
