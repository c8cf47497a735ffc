// Mocks made with gMock (Debian: libgmock-dev), used without GoogleTest's
// runner, that fail the running test: include this header instead of
// <gmock/gmock.h> and link GTest::gmock. A call that no expectation matches
// (and any other failure gMock reports during the test), and an expectation
// still unmet when its mock is destroyed, fail the test at its end with
// gMock's message, as a non-fatal check does.
//
//   const auto sends = itest::test("mail::sends", [] {
//     MockTransport transport;
//     EXPECT_CALL(transport, send("hi")).Times(1);
//     Mailer(transport).post("hi");
//   });
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include "itest/expectations.h"

namespace itest::detail {

// Receives what gMock reports through GoogleTest, from every thread, for the
// life of the program.
class GmockReports : public ::testing::ScopedFakeTestPartResultReporter {
 public:
  GmockReports() : ScopedFakeTestPartResultReporter(INTERCEPT_ALL_THREADS, nullptr) {}

  void ReportTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed()) return;
    // gMock goes on after a failure (an unexpected call does its default action): recorded,
    // never thrown through its frames.
    fail_from_library(OnFailure::Record, result.message(),
                      result.file_name() == nullptr ? "" : result.file_name(),
                      static_cast<unsigned long>(result.line_number() < 0 ? 0 : result.line_number()));
  }
};

inline GmockReports gmock_reports;

}  // namespace itest::detail
