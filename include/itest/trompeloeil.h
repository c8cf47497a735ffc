// Mocks made with trompeloeil (Debian: libtrompeloeil-cpp-dev) that fail the
// running test: include this header instead of <trompeloeil.hpp>. A call that
// no expectation matches, or one out of its sequence, ends the test with
// trompeloeil's message; an expectation still unmet when its mock or its
// expectation object is destroyed fails the test at its end, as a non-fatal
// check does.
//
//   const auto sends = itest::test("mail::sends", [] {
//     MockTransport transport;
//     REQUIRE_CALL(transport, send("hi"));
//     Mailer(transport).post("hi");
//   });
#pragma once

#include <trompeloeil.hpp>

#include "itest/expectations.h"

namespace trompeloeil {

template <>
inline void reporter<specialized>::send(severity s, const char* file, unsigned long line, const char* msg) {
  // A fatal report must not return: the mocked call has nothing to give back.
  itest::detail::fail_from_library(
      s == severity::fatal ? itest::detail::OnFailure::Panic : itest::detail::OnFailure::Record, msg, file,
      line);
}

}  // namespace trompeloeil
