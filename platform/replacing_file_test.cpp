/*
 * Checks against a real temporary directory that a report changes only on completion and that
 * exclusive creation leaves an existing file alone. Counting directory entries shows whether a
 * temporary file is present or was left behind.
 */
#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "platform/temp_dir.h"

namespace platform {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::size_t entries_in(const std::string& dir) {
  auto entries = std::filesystem::directory_iterator(dir);
  // A value-initialized directory_iterator is the end iterator, so the distance is the number of
  // entries, not counting subfolder contents.
  return static_cast<std::size_t>(std::distance(entries, {}));
}

TEST(ReplacingFile, TheOldFileStaysWholeUntilTheNewOneIsComplete) {
  TempDir dir = std::move(create_temp_dir().value());
  const std::string path = join_path(dir.path(), "report");
  ASSERT_TRUE(write_file(path, "old").ok());

  auto discarded = ReplacingFile::create(path);
  ASSERT_TRUE(discarded.ok());
  // write() returns an error_code, which is false when there was no error.
  ASSERT_FALSE(discarded.value()->stream().write("half a"));
  discarded.value()->discard();
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(entries_in(dir.path()), 1u);

  auto completed = ReplacingFile::create(path);
  ASSERT_TRUE(completed.ok());
  ASSERT_FALSE(completed.value()->stream().write("new document"));
  // The new text is so far only under the temporary name, so the report still reads as before.
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(entries_in(dir.path()), 2u);  // the temporary file beside it
  ASSERT_TRUE(completed.value()->complete().ok());
  EXPECT_EQ(read_file(path), "new document");
  EXPECT_EQ(entries_in(dir.path()), 1u);
  completed.value().reset();  // destruction after completion removes nothing
  EXPECT_EQ(read_file(path), "new document");
}

TEST(CreateNewFile, NeverWritesThroughAnExistingName) {
  TempDir dir = std::move(create_temp_dir().value());
  const std::string path = join_path(dir.path(), "taken");
  ASSERT_TRUE(write_file(path, "keep").ok());
  auto created = create_new_file(path);
  ASSERT_FALSE(created.ok());
  // The kind matters as well as the failure: the retry over random names continues only on
  // AlreadyExists.
  EXPECT_EQ(created.error().kind, ErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(path), "keep");
}

}  // namespace
}  // namespace platform
