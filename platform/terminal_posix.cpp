/*
 * Chooses how standard output is coloured: by a terminal description if one opens, else not at
 * all.
 */
#include "platform/described_terminal.h"
#include "platform/environment.h"

namespace platform {

std::unique_ptr<Terminal> open_standard_output_terminal() {
  if (auto described = open_described_terminal(standard_output(), get_env)) return described;
  return std::make_unique<PlainTerminal>(standard_output());
}

}  // namespace platform
