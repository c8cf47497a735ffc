// Stand-in for the outside tool `pellix`: just enough of `new-alarm` for the
// intake suite to have something real to run against.
#include <iostream>
#include <string>
#include <vector>

#include "tools/pellix/new_alarm.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty() || args[0] != "new-alarm") {
    std::cerr << "usage: pellix new-alarm ID WHEN [--message-file PATH] [--] [BODY]\n";
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  return pellix::run_new_alarm(rest, std::cin, std::cerr);
}
