/*
 * Keeps type-erased resources and the functions that release them in one mutex-guarded list,
 * filled by keep_until_run_end and emptied by release_shared_resources.
 */
#include "runner/library/shared.h"

#include <mutex>
#include <utility>
#include <vector>

#include "itest/shared.h"

namespace runner {
namespace {

struct KeptResource {
  void* resource;
  void (*release)(void*);
};

std::mutex kept_mutex;
std::vector<KeptResource>& kept_resources() {
  static std::vector<KeptResource> kept;
  return kept;
}

}  // namespace

void release_shared_resources() {
  std::vector<KeptResource> kept;
  {
    const std::lock_guard lock(kept_mutex);
    // Swapped out so that the releases run without the lock: one that calls keep_until_run_end
    // would otherwise block on this non-recursive mutex.
    kept.swap(kept_resources());
  }
  for (auto resource = kept.rbegin(); resource != kept.rend(); ++resource)
    resource->release(resource->resource);
}

}  // namespace runner

namespace itest::detail {

void* keep_until_run_end(void* resource, void (*release)(void*)) {
  const std::lock_guard lock(runner::kept_mutex);
  runner::kept_resources().push_back({resource, release});
  return resource;
}

}  // namespace itest::detail
