// The `main` of itest::main: runs every registered test.
#include "itest/run.h"

int main(int argc, char** argv) {
  return itest::run(argc, argv);
}
