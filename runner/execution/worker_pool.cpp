#include "runner/execution/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/fatal_signals.h"
#include "platform/threads.h"
#include "runner/core/panic.h"
#include "runner/core/running_tests.h"

namespace runner {
namespace {

using TimePoint = RunClock::TimePoint;

// How many events may wait for the reporting turn before a worker waits with its next test: the
// reporter (a slow terminal, a full pipe) then holds the workers back, as it holds back the
// coordinator of the default mode, instead of the results piling up in memory.
constexpr std::size_t kMaxPendingEvents = 64;

struct PoolEvent {
  enum class Kind : std::uint8_t { Started, StillRunning, Finished };
  Kind kind = Kind::Started;
  std::size_t index = 0;
  std::optional<TestCompletion> completion;  // Finished only
  RunClock::TimePoint at{};                  // Started only: when the worker took the test
};

// One worker's place: the test it runs, since when, and what the run still expects of it.
struct WorkerSlot {
  bool busy = false;
  std::size_t index = 0;
  TimePoint started{};
  bool watched = false;  // the test has a time limit here
  bool notice_given = false;
  // The run gave up on its test: the worker takes and reports nothing more, and ends.
  bool left_behind = false;
  // What the running test has printed so far; null when the settings keep none.
  std::unique_ptr<CaptureBuffer> live_output;
};

// What the workers and the coordinator share, under one lock. Held by every worker as well as by
// the coordinator: a worker left behind may outlive the run, and then reads only its own slot.
class PoolState {
 public:
  PoolState(const PoolSettings& settings, std::span<const TestDescriptor* const> tests, RunClock& clock,
            PoolReporter& reporter)
      : settings_(settings),
        tests_(tests),
        clock_(clock),
        reporter_(reporter),
        waiting_(demands_of(tests)),
        occupancy_(settings_.threads, settings_.group_limits),
        slots_(settings_.threads) {
    const bool keep_live_output = settings_.worker.keep_live_output && !settings_.worker.no_capture;
    if (keep_live_output) {
      for (WorkerSlot& slot : slots_) slot.live_output = std::make_unique<CaptureBuffer>();
    }
  }

  // Counts a worker about to start; `started` false takes it back (its thread could not start).
  void count_worker(bool started) {
    std::lock_guard lock(mutex_);
    if (started) {
      ++live_workers_;
    } else {
      --live_workers_;
    }
  }

  // A worker's life: takes tests until none is left for it or the run stops taking them.
  void work(std::size_t slot_index, TestThread thread);

  // The coordinator's part, once the workers are started: gives the notices, watches the time
  // limits, and returns when the run is over, having let go of the workers it gave up on.
  PoolEnding coordinate(std::vector<std::optional<platform::Thread>>& threads);

 private:
  void call_coordinator() {
    coordinator_called_ = true;
    coordinator_woken_.notify_one();
  }

  // The earliest moment the coordinator must look at this slot again; none: never.
  std::optional<TimePoint> next_deadline(const WorkerSlot& slot) const {
    std::optional<TimePoint> next;
    if (settings_.notice_after && !slot.notice_given) next = slot.started + *settings_.notice_after;
    if (slot.watched) {
      const TimePoint limit = slot.started + *settings_.time_limit;
      if (!next || limit < *next) next = limit;
    }
    return next;
  }

  // Hands the pending events to the reporter unless another thread holds the turn: that one
  // hands them on before it lets the turn go.
  void hand_on(std::unique_lock<std::mutex>& lock) {
    if (reporting_ || stop_reporting_ || closed_) return;
    reporting_ = true;
    drain(lock);
    reporting_ = false;
    if (coordinator_wants_turn_) call_coordinator();
  }

  // Reports the pending events, the lock let go while the reporter works; the caller holds the
  // turn. Stops at the reporter's first error or at its stop: nothing is reported after it.
  void drain(std::unique_lock<std::mutex>& lock) {
    while (!pending_.empty() && !stop_reporting_) {
      reporting_batch_.swap(pending_);
      if (idle_ > 0) work_ready_.notify_all();  // the workers held back by a full list
      lock.unlock();
      IoError error;
      bool stop = false;
      for (PoolEvent& event : reporting_batch_) {
        if (error || stop) break;
        error = report(event, stop);
      }
      reporting_batch_.clear();
      lock.lock();
      if (error || stop) {
        error_ = error;
        stop_reporting_ = true;
        stop_starting_ = true;
        pending_.clear();
        work_ready_.notify_all();
        call_coordinator();
      }
    }
  }

  IoError report(PoolEvent& event, bool& stop) {
    switch (event.kind) {
      case PoolEvent::Kind::Started: return reporter_.started(event.index, event.at);
      case PoolEvent::Kind::StillRunning: return reporter_.still_running(event.index);
      case PoolEvent::Kind::Finished: return reporter_.finished(std::move(*event.completion), stop);
    }
    return {};
  }

  // Waits until no worker holds the reporting turn, then takes it for good.
  void take_turn_for_good(std::unique_lock<std::mutex>& lock) {
    coordinator_wants_turn_ = true;
    coordinator_woken_.wait(lock, [&] { return !reporting_; });
    coordinator_wants_turn_ = false;
    reporting_ = true;
    drain(lock);
    closed_ = true;
  }

  // Gives up on every test still running: its worker is left behind. The one at `first` (a slot)
  // comes first, then the others by their place in the run.
  std::vector<LeftBehindTest> leave_running_tests_behind(
      std::vector<std::optional<platform::Thread>>& threads, std::optional<std::size_t> first) {
    std::vector<std::size_t> order;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      if (slots_[s].busy && !slots_[s].left_behind && s != first) order.push_back(s);
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return slots_[a].index < slots_[b].index; });
    if (first) order.insert(order.begin(), *first);
    std::vector<LeftBehindTest> left;
    for (const std::size_t s : order) {
      WorkerSlot& slot = slots_[s];
      slot.left_behind = true;
      --live_workers_;
      left.push_back({slot.index, slot.live_output ? slot.live_output->copy() : std::string()});
      if (threads[s]) abandon_worker(WorkerHandle{std::move(*threads[s]), nullptr, nullptr});
      threads[s].reset();
    }
    return left;
  }

  // A test over its time limit: the run takes no more tests and gives up on those running; what
  // happened before is reported, the caller reports the rest.
  PoolEnding give_up_at_time_limit(std::unique_lock<std::mutex>& lock, std::size_t over_limit,
                                   std::vector<std::optional<platform::Thread>>& threads) {
    stop_starting_ = true;
    work_ready_.notify_all();
    std::vector<LeftBehindTest> left = leave_running_tests_behind(threads, over_limit);
    take_turn_for_good(lock);
    PoolEnding ending;
    ending.stopped = true;
    ending.error = error_;
    // A result reported just before (fail-fast, an output error) has ended the run already.
    if (!stop_reporting_) {
      ending.timed_out = std::move(left.front());
      ending.unfinished.assign(std::make_move_iterator(left.begin() + 1),
                               std::make_move_iterator(left.end()));
    }
    return ending;
  }

  const PoolSettings settings_;
  const std::span<const TestDescriptor* const> tests_;
  RunClock& clock_;
  PoolReporter& reporter_;

  std::mutex mutex_;
  // Workers wait on it for a test that fits, or for room in the list of events.
  std::condition_variable work_ready_;
  std::condition_variable coordinator_woken_;
  WaitingTests waiting_;
  Occupancy occupancy_;
  std::vector<WorkerSlot> slots_;
  std::vector<PoolEvent> pending_;
  std::vector<PoolEvent> reporting_batch_;  // the turn's holder alone uses it
  std::size_t live_workers_ = 0;            // started and neither ended nor left behind
  std::size_t idle_ = 0;                    // waiting on work_ready_
  std::uint64_t failures_ = 0;
  bool reporting_ = false;  // a thread holds the reporting turn
  bool stop_starting_ = false;
  bool stop_reporting_ = false;
  bool closed_ = false;  // the run is over: nothing is reported any more
  IoError error_;
  // The coordinator: whether it waits, and until when; whether it was called, or waits for the turn.
  bool coordinator_waiting_ = false;
  std::optional<TimePoint> coordinator_wakes_at_;
  bool coordinator_called_ = false;
  bool coordinator_wants_turn_ = false;
};

void PoolState::work(std::size_t slot_index, TestThread thread) {
  std::unique_lock lock(mutex_);
  WorkerSlot& slot = slots_[slot_index];
  while (!stop_starting_) {
    std::optional<std::size_t> index;
    if (pending_.size() < kMaxPendingEvents || !reporting_) index = waiting_.take_startable(occupancy_);
    if (!index) {
      if (waiting_.empty()) break;
      if (!pending_.empty() && !reporting_) {
        hand_on(lock);
        continue;
      }
      // Nothing fits until a running test ends, or the reporter is behind.
      ++idle_;
      work_ready_.wait(lock);
      --idle_;
      continue;
    }
    occupancy_.take(waiting_.demand(*index));
    // Workers waiting for a test that fits have none left to wait for.
    if (waiting_.empty() && idle_ > 0) work_ready_.notify_all();
    const TestDescriptor test = *tests_[*index];
    slot.busy = true;
    slot.index = *index;
    slot.started = clock_.now();
    slot.notice_given = false;
    slot.watched = settings_.time_limit && !wants_own_process(test);
    pending_.push_back({PoolEvent::Kind::Started, *index, std::nullopt, slot.started});
    if (coordinator_waiting_) {
      const std::optional<TimePoint> deadline = next_deadline(slot);
      if (deadline && (!coordinator_wakes_at_ || *deadline < *coordinator_wakes_at_)) call_coordinator();
    }
    hand_on(lock);
    // Given up on while it reported, or the run ended there (fail-fast, an output error): the
    // test never starts.
    if (slot.left_behind) return;
    if (stop_reporting_) {
      slot.busy = false;
      occupancy_.release(waiting_.demand(*index));
      break;
    }
    lock.unlock();
    if (thread == TestThread::OwnWorker) platform::name_current_thread(test.name);
    TestCompletion completion =
        run_on_pool_worker(settings_.worker, settings_.launch, *index, test, slot.live_output.get(), thread);
    lock.lock();
    if (slot.left_behind) return;
    slot.busy = false;
    occupancy_.release(waiting_.demand(*index));
    if (completion.outcome.is_failure()) {
      ++failures_;
      if (settings_.fail_fast || (settings_.max_failures && failures_ >= *settings_.max_failures))
        stop_starting_ = true;
    }
    pending_.push_back({PoolEvent::Kind::Finished, *index, std::move(completion)});
    // The room it frees may fit a test another worker waits for; at a stop they all end.
    if (idle_ > 0) {
      if (stop_starting_) {
        work_ready_.notify_all();
      } else {
        work_ready_.notify_one();
      }
    }
  }
  hand_on(lock);
  --live_workers_;
  if (idle_ > 0) work_ready_.notify_all();
  if (live_workers_ == 0) call_coordinator();
}

PoolEnding PoolState::coordinate(std::vector<std::optional<platform::Thread>>& threads) {
  std::unique_lock lock(mutex_);
  while (!stop_reporting_ && live_workers_ > 0) {
    const TimePoint now = clock_.now();
    bool noticed = false;
    std::optional<std::size_t> over_limit;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      WorkerSlot& slot = slots_[s];
      if (!slot.busy || slot.left_behind) continue;
      if (settings_.notice_after && !slot.notice_given && slot.started + *settings_.notice_after <= now) {
        slot.notice_given = true;
        pending_.push_back({PoolEvent::Kind::StillRunning, slot.index, std::nullopt});
        noticed = true;
      }
      // The earliest of the tests over their limit, as the default mode's deadlines come.
      if (slot.watched && slot.started + *settings_.time_limit <= now) {
        const auto key = [&](std::size_t at) { return std::pair(slots_[at].started, slots_[at].index); };
        if (!over_limit || key(s) < key(*over_limit)) over_limit = s;
      }
    }
    if (noticed) {
      // The notices come before the limit due with them; the slots are looked at again after.
      hand_on(lock);
      continue;
    }
    if (over_limit) {
      PoolEnding ending = give_up_at_time_limit(lock, *over_limit, threads);
      coordinator_woken_.wait(lock, [&] { return live_workers_ == 0; });
      return ending;
    }
    std::optional<TimePoint> wake;
    for (const WorkerSlot& slot : slots_) {
      if (!slot.busy || slot.left_behind) continue;
      const std::optional<TimePoint> next = next_deadline(slot);
      if (next && (!wake || *next < *wake)) wake = next;
    }
    coordinator_waiting_ = true;
    coordinator_wakes_at_ = wake;
    coordinator_called_ = false;
    clock_.wait(lock, coordinator_woken_, wake, [&] { return coordinator_called_; });
    coordinator_waiting_ = false;
  }
  // Fail-fast or an output error: the tests still running are left behind, unreported.
  stop_starting_ = true;
  work_ready_.notify_all();
  (void)leave_running_tests_behind(threads, std::nullopt);
  take_turn_for_good(lock);
  coordinator_woken_.wait(lock, [&] { return live_workers_ == 0; });
  return {error_, stop_reporting_, std::nullopt, {}};
}

}  // namespace

PoolEnding run_on_pool(const PoolSettings& settings, std::span<const TestDescriptor* const> tests,
                       RunClock& clock, PoolReporter& reporter) {
  const auto state = std::make_shared<PoolState>(settings, tests, clock, reporter);
  std::vector<std::optional<platform::Thread>> threads(settings.threads);
  std::size_t started = 0;
  for (std::size_t slot = 0; slot < settings.threads; ++slot) {
    state->count_worker(true);
    const bool alternate_stack = settings.worker.alternate_signal_stack;
    auto thread = platform::start_thread("itest worker", settings.stack_size, [state, slot, alternate_stack] {
      if (alternate_stack) platform::use_alternate_signal_stack();
      state->work(slot, TestThread::OwnWorker);
    });
    if (thread.ok()) {
      threads[slot] = std::move(thread.value());
      ++started;
      continue;
    }
    state->count_worker(false);
    if (thread.error().kind != platform::ErrorKind::WouldBlock) {
      panic("failed to spawn thread to run test: " + thread.error().message);
    }
    break;  // the system has no more threads for us: the workers started do the work
  }
  // Not one thread: the tests run in place, one after another, as in the default mode.
  if (started == 0) {
    state->count_worker(true);
    state->work(0, TestThread::Caller);
  }
  PoolEnding ending = state->coordinate(threads);
  for (std::optional<platform::Thread>& thread : threads) {
    if (thread) thread->join();
  }
  return ending;
}

}  // namespace runner
