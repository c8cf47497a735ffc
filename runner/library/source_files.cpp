/*
 * Finds a source file by the name given, reads it whole and caches the outcome under that name. A
 * request goes to the cache first; on a miss the candidate places are tried in order, and the
 * first regular file that can be read wins. One mutex covers both the cache and the reading.
 */
#include "runner/library/source_files.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/environment.h"

namespace runner {
namespace {

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// For src/a.cpp and a program /p/build/t, the places are src/a.cpp, /p/build/src/a.cpp,
// /p/src/a.cpp and /src/a.cpp.
std::vector<std::filesystem::path> places_to_look(const std::filesystem::path& name) {
  if (name.is_absolute()) return {name};
  std::vector<std::filesystem::path> places = {name};
  const auto program = platform::current_executable_path();
  if (!program.ok()) return places;
  std::filesystem::path folder = std::filesystem::path(program.value()).parent_path();
  for (; !folder.empty(); folder = folder.parent_path()) {
    places.push_back(folder / name);
    // The root is its own parent, so without this the loop would never end.
    if (folder == folder.parent_path()) break;
  }
  return places;
}

std::unique_ptr<const std::string> read_source(const char* file_name) {
  std::error_code error;
  for (const std::filesystem::path& place : places_to_look(file_name)) {
    if (!std::filesystem::is_regular_file(place, error)) continue;
    if (auto text = read_whole(place)) return std::make_unique<const std::string>(std::move(*text));
  }
  return nullptr;
}

}  // namespace

const std::string* source_file_text(const char* file_name) {
  // Kept for the life of the program: a failure report of a thread still running at exit
  // may be reading it.
  static auto& mutex = *new std::mutex;
  static auto& read = *new std::map<std::string, std::unique_ptr<const std::string>, std::less<>>;
  const std::lock_guard lock(mutex);
  const auto known = read.find(std::string_view(file_name));
  if (known != read.end()) return known->second.get();
  // A failed read is stored too, as null, so the name is not tried again.
  return read.emplace(file_name, read_source(file_name)).first->second.get();
}

}  // namespace runner
