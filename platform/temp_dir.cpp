#include "platform/temp_dir.h"

#include <random>

#include "platform/cleanup_detail.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/files_detail.h"
#include "platform/temp_dir_detail.h"

namespace platform {

namespace detail {

std::string random_temp_name() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One generator per thread: no locking, and each is seeded from the
  // system's entropy source so that threads and processes do not collide.
  thread_local std::mt19937_64 generator = [] {
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    return std::mt19937_64(seed);
  }();
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string name = ".tmp";
  for (int i = 0; i < 6; ++i) name += kAlphabet[pick(generator)];
  return name;
}

Result<TempDir> create_temp_dir_in(const std::string& base, const std::function<std::string()>& next_name) {
  for (int attempt = 0; attempt < kTempDirAttempts; ++attempt) {
    std::string path = join_path(base, next_name());
    Result<Done> made = make_temp_dir(path, [&] { return make_directory(path, true); });
    if (made.ok()) return TempDir(std::move(path));
    if (made.error().kind != ErrorKind::AlreadyExists) return made.error();
  }
  return OsError{0, ErrorKind::AlreadyExists, "too many temporary files exist", base};
}

}  // namespace detail

TempDir::~TempDir() {
  if (!path_.empty()) detail::remove_temp_dir(path_);
}

Result<TempDir> create_temp_dir() {
  // A test engine (Bazel) gives each test a private folder of its own.
  const std::optional<std::string> engine_dir = get_env("TEST_TMPDIR");
  const std::string base = engine_dir && !engine_dir->empty() ? *engine_dir : system_temp_dir();
  return detail::create_temp_dir_in(base, detail::random_temp_name);
}

Result<TempDir> create_named_temp_dir(const std::string& path) {
  Result<Done> made = detail::make_temp_dir(path, [&] { return detail::make_directory(path, true); });
  if (!made.ok()) return made.error();
  return TempDir(path);
}

}  // namespace platform
