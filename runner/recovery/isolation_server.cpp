#include "runner/recovery/isolation_server.h"

#include <algorithm>

#include "platform/cleanup.h"
#include "platform/fork_server.h"
#include "runner/execution/worker.h"
#include "runner/recovery/recovery_settings.h"

namespace runner {
namespace {

bool may_isolate(std::span<const TestDescriptor* const> tests, const Environment& env) {
  if (env(setting::kIsolation) == "process") return true;
  return std::any_of(tests.begin(), tests.end(),
                     [](const TestDescriptor* test) { return wants_own_process(*test); });
}

// "1" or "0" for the backtrace hint, the test's name, a NUL, the record's path.
IsolatedChildRequest decode_forked_request(std::string_view bytes) {
  IsolatedChildRequest request;
  request.backtrace_hint_shown = !bytes.empty() && bytes.front() == '1';
  if (!bytes.empty()) bytes.remove_prefix(1);
  const std::size_t end = std::min(bytes.find('\0'), bytes.size());
  request.test_name = std::string(bytes.substr(0, end));
  if (end < bytes.size()) request.record_path = std::string(bytes.substr(end + 1));
  // Only the parent reaches the server, through a descriptor that nothing else holds.
  request.set_up_by_parent = true;
  return request;
}

}  // namespace

std::string encode_forked_request(const IsolatedChildRequest& request) {
  std::string bytes(request.backtrace_hint_shown ? "1" : "0");
  bytes += request.test_name;
  bytes += '\0';
  bytes += request.record_path;
  return bytes;
}

std::optional<IsolatedChildRequest> start_isolation_server(std::span<const TestDescriptor* const> tests,
                                                           const Environment& env) {
  if (!may_isolate(tests, env)) return std::nullopt;
  std::optional<std::string> request = platform::start_fork_server();
  if (!request) return std::nullopt;
  // A forked process does not inherit the adoption of orphans: the child takes it up again.
  platform::adopt_orphaned_descendants();
  return decode_forked_request(*request);
}

}  // namespace runner
