// The history in a build without SQLite (the Windows build): every attempt to use it is refused.
#include "runner/history/history_store.h"

namespace runner::history {

std::variant<std::unique_ptr<HistoryStore>, std::string> HistoryStore::open(const std::string& /*path*/) {
  return std::string("the run history is not available in this build (built without SQLite)");
}

}  // namespace runner::history
