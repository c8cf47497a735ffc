// Isolated children as copies of the running program: where the system allows it, a server
// made at the start of the run forks each child, which then skips the program's start.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runner/core/descriptor.h"
#include "runner/core/settings.h"
#include "runner/recovery/isolation_child.h"

namespace runner {

// When the run may isolate a test (process isolation, or a test that asks for a process of its
// own), starts the server; called before the runner starts any thread. Returns nothing here, and
// in each child of the server returns the request its parent made for it. Without a server the
// children are started as the program (see IsolatedChildren).
std::optional<IsolatedChildRequest> start_isolation_server(std::span<const TestDescriptor* const> tests,
                                                           const Environment& env);

// The request as the server hands it to a child.
std::string encode_forked_request(const IsolatedChildRequest& request);

}  // namespace runner
