/*
 * Tests temporary directories from name to removal, mostly against the real file system. The tests
 * of creation through `create_temp_dir` look at the name, the place, the access mode and the
 * removal that follows when a handle goes out of scope. Those of name clashes go through the
 * detail functions instead, with a scripted name source inside a temporary directory of their own,
 * so that a clash is certain and not a matter of chance.
 */
#include "platform/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "platform/files.h"
#include "platform/temp_dir_detail.h"
#include "platform/testdata/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace platform {
namespace {

const std::regex kNamePattern(R"(\.tmp[A-Za-z0-9]{6})");

std::string parent_of(const std::string& path) {
  return path.substr(0, path.find_last_of(kPathSeparator));
}
std::string name_of(const std::string& path) {
  return path.substr(path.find_last_of(kPathSeparator) + 1);
}

TEST(TempDir, IsAFreshPrivateDirectoryDirectlyInTheSystemTempDir) {
  Result<TempDir> dir = create_temp_dir();
  ASSERT_TRUE(dir.ok()) << dir.error().debug_description();
  const std::string& path = dir.value().path();
  EXPECT_TRUE(std::regex_match(name_of(path), kNamePattern)) << path;
  EXPECT_EQ(parent_of(path), system_temp_dir());
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_TRUE(std::filesystem::is_empty(path));
#ifdef _WIN32
  EXPECT_EQ(path.find('/'), std::string::npos) << path;
#else
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif
}

TEST(TempDir, SystemTempDirIsAbsoluteWithoutTrailingSeparator) {
  const std::string base = system_temp_dir();
  ASSERT_FALSE(base.empty());
  EXPECT_TRUE(std::filesystem::path(base).is_absolute()) << base;
  EXPECT_NE(base.back(), kPathSeparator);
  EXPECT_TRUE(std::filesystem::is_directory(base)) << base;
}

#ifndef _WIN32
TEST(TempDir, SystemTempDirFollowsTmpdir) {
  // TMPDIR belongs to the whole process, so its value, or its absence, is kept here and put back
  // after the loop for the tests that follow.
  const std::optional<std::string> saved = [] {
    const char* value = std::getenv("TMPDIR");
    return value ? std::optional<std::string>(value) : std::nullopt;
  }();
  const std::string cwd = std::filesystem::current_path().string();
  const struct {
    std::optional<std::string> tmpdir;
    std::string expected;
  } cases[] = {
      {std::nullopt, "/tmp"},
      {"", "/tmp"},
      {"/var/tmp/", "/var/tmp"},
      {"relative/dir", cwd + "/relative/dir"},
  };
  for (const auto& c : cases) {
    testing::set_env("TMPDIR", c.tmpdir);
    EXPECT_EQ(system_temp_dir(), c.expected) << c.tmpdir.value_or("(unset)");
  }
  testing::set_env("TMPDIR", saved);
}
#endif

TEST(TempDir, ReleaseRemovesEverythingInside) {
  std::string path;
  {
    // The handle lives only in this block; its destructor has run by the time the path is checked.
    Result<TempDir> dir = create_temp_dir();
    ASSERT_TRUE(dir.ok());
    path = dir.value().path();
    const std::string nested = join_path(join_path(path, "a"), "b");
    ASSERT_TRUE(create_dir_all(nested).ok());
    const std::string locked = join_path(nested, "read-only.txt");
    ASSERT_TRUE(write_file(locked, "keep out").ok());
    // Windows refuses to delete a file marked read-only, so the removal has to cope with one deep
    // inside the tree.
    testing::make_read_only(locked);
    ASSERT_TRUE(write_file(join_path(path, "top.txt"), "x").ok());
  }
  EXPECT_FALSE(path_exists(path)) << path;
}

TEST(TempDir, MovedHandleRemovesOnce) {
  Result<TempDir> dir = create_temp_dir();
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.value().path();
  {
    TempDir moved(std::move(dir.value()));
    EXPECT_EQ(moved.path(), path);
    // The move empties the source's path, and the destructor skips an empty path. That is why the
    // directory is removed once, by `moved`, though two handles are destroyed.
    EXPECT_EQ(dir.value().path(), "");
  }
  EXPECT_FALSE(path_exists(path));
}

TEST(TempDir, ThreadsGetDistinctDirectories) {
  const int kThreads = 4;
  const int kEach = 50;
  // Holds every handle until the paths are counted. If directories were released along the way, a
  // name could be used again and the count would say nothing. Each thread appends only to its own
  // inner vector, so no lock is needed.
  std::vector<std::vector<TempDir>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) {
        Result<TempDir> dir = create_temp_dir();
        if (dir.ok()) made[t].push_back(std::move(dir.value()));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> paths;
  for (const auto& list : made) {
    for (const TempDir& dir : list) paths.insert(dir.path());
  }
  // 4 threads with 50 directories each must give 200 paths; a failed creation lowers the count
  // just as a shared name does.
  EXPECT_EQ(paths.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(TempDirNames, UseAllSixtyTwoLettersAndDigitsAndNothingElse) {
  std::set<char> seen;
  // 2000 names give 12000 characters, about 194 for each of the 62, so missing one by chance is
  // practically impossible.
  for (int i = 0; i < 2000; ++i) {
    const std::string name = detail::random_temp_name();
    ASSERT_TRUE(std::regex_match(name, kNamePattern)) << name;
    // Skips the four characters of ".tmp".
    seen.insert(name.begin() + 4, name.end());
  }
  EXPECT_EQ(seen.size(), 62u);
}

TEST(TempDirCreation, GivesUpAfterSoManyNameClashes) {
  Result<TempDir> base = create_temp_dir();
  ASSERT_TRUE(base.ok());
  ASSERT_TRUE(create_dir_all(join_path(base.value().path(), ".tmpAAAAAA")).ok());
  int attempts = 0;
  // The source offers the same taken name each time, so every attempt clashes and the counter
  // shows where the loop stops.
  const Result<TempDir> dir = detail::create_temp_dir_in(base.value().path(), [&] {
    ++attempts;
    return std::string(".tmpAAAAAA");
  });
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(attempts, 65536);
  EXPECT_EQ(dir.error().kind, ErrorKind::AlreadyExists);
  EXPECT_EQ(dir.error().message, "too many temporary files exist");
  // The error names the base directory, not the last path tried.
  EXPECT_EQ(dir.error().path, base.value().path());
}

TEST(TempDirCreation, RetriesOnlyOnNameClashes) {
  Result<TempDir> base = create_temp_dir();
  ASSERT_TRUE(base.ok());
  ASSERT_TRUE(create_dir_all(join_path(base.value().path(), ".tmpTaken0")).ok());
  // One clash, then success: the source is asked exactly twice. A third call would read past the
  // end of this list.
  std::vector<std::string> names = {".tmpTaken0", ".tmpFresh1"};
  std::size_t next = 0;
  const Result<TempDir> made = detail::create_temp_dir_in(base.value().path(), [&] { return names[next++]; });
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.value().path(), join_path(base.value().path(), ".tmpFresh1"));

  // Any other error ends the attempts at once and names the failing path.
  const std::string missing = join_path(base.value().path(), "missing");
  int attempts = 0;
  // The parent does not exist, so making the directory fails with NotFound, which is no clash and
  // is returned after the first attempt.
  const Result<TempDir> failed = detail::create_temp_dir_in(missing, [&] {
    ++attempts;
    return std::string(".tmpXXXXXX");
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(failed.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(failed.error().path, join_path(missing, ".tmpXXXXXX"));
}

}  // namespace
}  // namespace platform
