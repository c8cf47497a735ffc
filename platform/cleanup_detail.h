// Registration in the process-wide cleanup record, for the process and temporary-directory
// implementations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::detail {

// Keeps a running child in the record for its lifetime. `end_tree` ends the child and what it
// started; it may be called from any thread, and must stay valid until the registration is gone
// (drop the registration before releasing the child's process id or handle).
class ChildRegistration {
 public:
  explicit ChildRegistration(std::function<void()> end_tree);
  ~ChildRegistration();
  ChildRegistration(const ChildRegistration&) = delete;
  ChildRegistration& operator=(const ChildRegistration&) = delete;

 private:
  std::uint64_t id_;
};

void register_temp_dir(const std::string& path);
void drop_temp_dir(const std::string& path);

}  // namespace platform::detail
