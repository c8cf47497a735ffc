// The least work a runner with one fresh thread per test must do: for each
// of 10,000 tests, start a thread that does nothing, join it, and write one
// report line to standard output in a single unbuffered write.
#include <string>
#include <thread>

#include "bench/throughput_names.h"
#include "platform/output_stream.h"

int main() {
  platform::OutputStream& out = platform::standard_output();
  for (const std::string& name : throughput::test_names()) {
    std::thread([] {}).join();
    if (out.write("test " + name + " ... ok\n")) return 1;
  }
  return 0;
}
