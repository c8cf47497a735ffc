/*
 * Finds the first report setting whose file an earlier setting or the log file already names, by
 * comparing each file's identity with those collected so far.
 */
#include "runner/reports/report_file_paths.h"

#include <utility>
#include <vector>

#include "platform/files.h"

namespace runner {

std::string shared_report_file(const Environment& env, const std::optional<std::string>& log_path) {
  std::vector<std::pair<std::string_view, platform::FileIdentity>> taken;  // who names it, the file
  if (log_path && !log_path->empty()) taken.emplace_back("--logfile", platform::file_identity(*log_path));
  for (const std::string_view setting : kReportFileSettings) {
    const std::optional<std::string> path = env(setting);
    // An empty path names no file to compare; RunReportFiles turns it into an error itself.
    if (!path || path->empty()) continue;
    const platform::FileIdentity identity = platform::file_identity(*path);
    for (const auto& [owner, other] : taken) {
      if (other == identity) {
        return std::string(setting) + " names the file that " + std::string(owner) + " also names (\"" +
               *path + "\"); give each report a file of its own";
      }
    }
    // Added only after the comparison, so a setting never clashes with itself.
    taken.emplace_back(setting, identity);
  }
  return {};
}

}  // namespace runner
