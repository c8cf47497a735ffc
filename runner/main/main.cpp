// The `main` of itest::main: runs every registered test.
#include "itest/run.h"

int main() {
  itest::run_registered_tests();
  return 0;
}
