// The same 10,000 trivial tests in GoogleTest, registered at run time so the
// program compiles quickly; default output.
#include <gtest/gtest.h>

#include "bench/throughput_names.h"

namespace {

class Trivial : public ::testing::Test {
 public:
  void TestBody() override {}
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (const std::string& name : throughput::test_names()) {
    ::testing::RegisterTest("Throughput", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new Trivial; });
  }
  return RUN_ALL_TESTS();
}
