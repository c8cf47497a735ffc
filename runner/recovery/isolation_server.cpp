#include "runner/recovery/isolation_server.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_map>

#include "platform/cleanup.h"
#include "platform/fork_server.h"
#include "runner/recovery/recovery_settings.h"

namespace runner {
namespace {

bool may_isolate(std::span<const TestDescriptor* const> tests, const Environment& env) {
  if (env(setting::kIsolation) == "process") return true;
  return std::any_of(tests.begin(), tests.end(),
                     [](const TestDescriptor* test) { return wants_own_process(*test); });
}

// The registered tests of the run, as the server's children hold them too: a request names its
// test's position, so that a child of a large program does not search every name. The names are
// indexed as far as a search has needed: runs mostly go in registration order.
class RegisteredPositions {
 public:
  explicit RegisteredPositions(std::span<const TestDescriptor* const> tests) : tests_(tests) {}

  // The first test of that name, as a started child would find it.
  std::optional<std::size_t> of(std::string_view name) {
    std::lock_guard lock(mutex_);
    if (const auto found = first_of_name_.find(name); found != first_of_name_.end()) return found->second;
    while (indexed_ < tests_.size()) {
      const std::size_t index = indexed_++;
      const bool first = first_of_name_.emplace(tests_[index]->name, index).second;
      if (first && tests_[index]->name == name) return index;
    }
    return std::nullopt;
  }

 private:
  std::span<const TestDescriptor* const> tests_;
  std::mutex mutex_;
  std::size_t indexed_ = 0;  // the names before this position are in the map
  std::unordered_map<std::string_view, std::size_t> first_of_name_;
};

// Set once in the parent before any worker starts; never destroyed, as children may be started
// while static destructors run.
RegisteredPositions* registered_positions = nullptr;

// "1" or "0" for the backtrace hint, the test's position (empty when unknown), a NUL, the test's
// name, a NUL, the record's path.
IsolatedChildRequest decode_forked_request(std::string_view bytes) {
  IsolatedChildRequest request;
  request.backtrace_hint_shown = !bytes.empty() && bytes.front() == '1';
  if (!bytes.empty()) bytes.remove_prefix(1);
  const auto take_until_nul = [&bytes] {
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    const std::string_view part = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    return part;
  };
  const std::string_view position = take_until_nul();
  std::size_t index = 0;
  const auto read = std::from_chars(position.data(), position.data() + position.size(), index);
  if (!position.empty() && read.ec == std::errc() && read.ptr == position.data() + position.size()) {
    request.registered_index = index;
  }
  request.test_name = std::string(take_until_nul());
  request.record_path = std::string(bytes);
  // Only the parent reaches the server, through a descriptor that nothing else holds.
  request.set_up_by_parent = true;
  return request;
}

}  // namespace

std::string encode_forked_request(const IsolatedChildRequest& request) {
  std::string bytes(request.backtrace_hint_shown ? "1" : "0");
  if (registered_positions != nullptr) {
    if (const std::optional<std::size_t> index = registered_positions->of(request.test_name)) {
      bytes += std::to_string(*index);
    }
  }
  bytes += '\0';
  bytes += request.test_name;
  bytes += '\0';
  bytes += request.record_path;
  return bytes;
}

std::optional<IsolatedChildRequest> start_isolation_server(std::span<const TestDescriptor* const> tests,
                                                           const Environment& env) {
  if (!may_isolate(tests, env)) return std::nullopt;
  std::optional<std::string> request = platform::start_fork_server();
  if (!request) {
    registered_positions = new RegisteredPositions(tests);
    return std::nullopt;
  }
  // A forked process does not inherit the adoption of orphans: the child takes it up again.
  platform::adopt_orphaned_descendants();
  return decode_forked_request(*request);
}

}  // namespace runner
