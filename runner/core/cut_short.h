// Tests still running when their run is cut short: what stopped them, the facts the judging step
// makes their verdicts from. Plain values, so that a process on its way out (a crash handler, an
// interruption) hands them over without building more than the verdict's message.
#pragma once

#include <cstdint>
#include <string_view>

#include "runner/core/events.h"

namespace runner {

struct RunCutShort {
  enum class Cause : std::uint8_t {
    OutputError,      // the report could not be written; `detail` says why
    Interrupted,      // by `detail` ("SIGINT", "Ctrl-C")
    EndedByThisTest,  // the process is dying of `detail` ("signal 11 (SIGSEGV)") on this test's thread
    EndedElsewhere,   // the process is dying of `detail`, which no running test caused
    TimeLimitOf,      // the test `detail`, in this process, reached its time limit
  };
  Cause cause = Cause::OutputError;
  std::string_view detail;
};

// The judging step's verdict of such a test, handed to the stages that cut runs short.
using CutShortJudge = TestOutcome (*)(const RunCutShort& cut);

}  // namespace runner
