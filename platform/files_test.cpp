/*
 * Runs the file operations on the real file system and checks what they leave there, so one set of
 * expectations covers each platform, with #ifdef around the cases where systems differ. Tests on
 * the Files fixture work in a temporary directory made for each test and build their paths through
 * at(). ASSERT guards steps that later lines rely on, such as a Result that must be ok before
 * value() is used; EXPECT lets the remaining checks run.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_dir.h"
#include "platform/testdata/test_support.h"

namespace platform {
namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<TempDir> dir = create_temp_dir();
    ASSERT_TRUE(dir.ok()) << dir.error().debug_description();
    dir_.emplace(std::move(dir.value()));
  }
  std::string at(std::string_view name) const { return join_path(dir_->path(), name); }

  // Optional because SetUp creates the directory, where a failed ASSERT_TRUE can still stop the
  // test. It is empty before that, so at() may be called only after SetUp has succeeded.
  std::optional<TempDir> dir_;
};

// A separator is added only when the folder does not already end in one. An empty folder yields
// the bare name, since a leading separator would turn a relative path into one from the root.
TEST(JoinPath, AddsOnePlatformSeparator) {
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(join_path("dir", "name"), "dir" + sep + "name");
  EXPECT_EQ(join_path("dir" + sep, "name"), "dir" + sep + "name");
  EXPECT_EQ(join_path("", "name"), "name");
  EXPECT_EQ(join_path("a", ".claude"), "a" + sep + ".claude");
}

TEST_F(Files, CreateDirAllMakesParentsAndAcceptsExisting) {
  const std::string deep = join_path(join_path(at("one"), "two"), "three");
  ASSERT_TRUE(create_dir_all(deep).ok());
  EXPECT_TRUE(path_exists(deep));
  EXPECT_FALSE(is_regular_file(deep));
  // Both an existing deepest folder and an existing parent of other folders must count as success.
  EXPECT_TRUE(create_dir_all(deep).ok());
  EXPECT_TRUE(create_dir_all(at("one")).ok());
}

TEST_F(Files, CreateDirAllFailsWhereAFileStands) {
  ASSERT_TRUE(write_file(at("file"), "x").ok());
  // The file blocks creation in two positions: as the last component, and as a parent of the
  // folder asked for. The error's path is only required to be non-empty, so either component may
  // be the one named.
  for (const std::string& path : {at("file"), join_path(at("file"), "below")}) {
    const Result<Done> made = create_dir_all(path);
    ASSERT_FALSE(made.ok()) << path;
    EXPECT_FALSE(made.error().path.empty());
    EXPECT_NE(made.error().code, 0);
  }
}

TEST_F(Files, WriteFileCreatesAndReplacesBytesExactly) {
  const std::string path = at("data.bin");
  // The length is passed because the text holds a NUL: 6 bytes for the first line, 3 for "nul", 1
  // for the NUL and 4 for the rest make 14. Without it the string would end after 9. The "\r\n"
  // would reveal any newline translation.
  const std::string bytes("line\r\nnul\0end\n", 14);
  ASSERT_TRUE(write_file(path, bytes).ok());
  EXPECT_EQ(testing::read_file(path), bytes);
  // Shorter than the content before it: without truncation, 9 of the 14 old bytes would remain
  // after "short".
  ASSERT_TRUE(write_file(path, "short").ok());
  EXPECT_EQ(testing::read_file(path), "short");
  ASSERT_TRUE(write_file(path, "").ok());
  EXPECT_EQ(testing::read_file(path), "");
  EXPECT_TRUE(is_regular_file(path));
}

TEST_F(Files, WriteFileErrorNamesThePath) {
  // The folder "missing" is never created, so this also pins down that write_file does not make
  // parents.
  const std::string path = join_path(at("missing"), "file.txt");
  const Result<Done> written = write_file(path, "x");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(written.error().path, path);
}

TEST_F(Files, ExistenceAndKind) {
  ASSERT_TRUE(write_file(at("file"), "x").ok());
  ASSERT_TRUE(create_dir_all(at("dir")).ok());
  const struct {
    std::string path;
    bool exists;
    bool regular;
  } cases[] = {{at("file"), true, true}, {at("dir"), true, false}, {at("none"), false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(path_exists(c.path), c.exists) << c.path;
    EXPECT_EQ(is_regular_file(c.path), c.regular) << c.path;
  }
}

TEST_F(Files, RemoveTreeRemovesReadOnlyFilesAndIgnoresMissingPaths) {
  const std::string root = at("tree");
  ASSERT_TRUE(create_dir_all(join_path(root, "sub")).ok());
  const std::string locked = join_path(join_path(root, "sub"), "locked.txt");
  ASSERT_TRUE(write_file(locked, "x").ok());
  // On Windows DeleteFileW refuses a file with the read-only attribute; on POSIX, removal depends
  // on the folder's permissions instead of the file's.
  testing::make_read_only(locked);
  ASSERT_TRUE(write_file(join_path(root, "plain.txt"), "y").ok());
  remove_tree(root);
  EXPECT_FALSE(path_exists(root));
  remove_tree(root);  // nothing left: no error, no crash
}

TEST_F(Files, OutputFileTakesEachWriteAndStartsEmpty) {
  const std::string path = at("log.txt");
  ASSERT_TRUE(write_file(path, "old content that must go").ok());
  {
    Result<std::unique_ptr<OutputStream>> file = open_output_file(path);
    ASSERT_TRUE(file.ok()) << file.error().debug_description();
    // write returns an error code that converts to true on failure, so EXPECT_FALSE means the
    // write succeeded.
    EXPECT_FALSE(file.value()->write("first\n"));
    EXPECT_FALSE(file.value()->write(std::string(100000, 'z')));
    EXPECT_FALSE(file.value()->write("last\n"));
    // Unbuffered: the bytes are in the file before the stream is closed.
    EXPECT_EQ(testing::read_file(path).size(), 6u + 100000u + 5u);
  }
  // Read again after the inner block has destroyed the stream, to check order and content and not
  // just the size of 100011 bytes.
  EXPECT_EQ(testing::read_file(path), "first\n" + std::string(100000, 'z') + "last\n");

  const Result<std::unique_ptr<OutputStream>> missing = open_output_file(join_path(at("none"), "log.txt"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(missing.error().path, join_path(at("none"), "log.txt"));
}

#ifndef _WIN32
TEST(OutputFile, WriteReportsAFullDevice) {
  // Opening this device succeeds and writing to it fails for lack of space, so the error must come
  // from write itself.
  Result<std::unique_ptr<OutputStream>> full = open_output_file("/dev/full");
  ASSERT_TRUE(full.ok());
  const std::error_code error = full.value()->write("no room");
  EXPECT_EQ(error, std::errc::no_space_on_device) << error.message();
}
#endif

// Two paths are one file whatever their spelling; a file not made yet is its folder and name.
TEST(FileIdentity, TellsFilesApartByIdentityNotSpelling) {
  TempDir dir = std::move(create_temp_dir().value());
  const std::string folder = join_path(dir.path(), "d");
  ASSERT_TRUE(create_dir_all(folder).ok());
  ASSERT_TRUE(write_file(join_path(folder, "made.xml"), "x").ok());
  struct Case {
    std::string left, right;
    bool same;
  };
  // "made.xml" exists and is known by its own device and number; "new.xml" is never created, so
  // its folder and name stand for it. The fourth row sets one kind against the other. The last has
  // no folder to find, which leaves only the spelling to compare.
  std::vector<Case> cases = {
      {join_path(folder, "made.xml"), join_path(join_path(folder, "."), "made.xml"), true},
      {join_path(folder, "new.xml"), join_path(join_path(join_path(folder, ".."), "d"), "new.xml"), true},
      {join_path(folder, "new.xml"), join_path(folder, "other.xml"), false},
      {join_path(folder, "made.xml"), join_path(folder, "new.xml"), false},
      {"/no/such/folder/a.xml", "/no/such/folder/a.xml", true},
  };
#ifdef _WIN32
  // The two rows reach case folding by different routes: the unmade file through its compared
  // name, the existing one through the file ID that both spellings open.
  cases.push_back({join_path(folder, "new.xml"), join_path(folder, "NEW.XML"), true});
  cases.push_back({join_path(folder, "made.xml"), join_path(folder, "Made.Xml"), true});
#else
  // A link to the folder reaches the same files, made or not.
  const std::string link = join_path(dir.path(), "e");
  // The target comes first, then the link. This overload throws on failure, so the rows below are
  // not added without a link.
  std::filesystem::create_directory_symlink(folder, link);
  cases.push_back({join_path(folder, "made.xml"), join_path(link, "made.xml"), true});
  cases.push_back({join_path(folder, "new.xml"), join_path(link, "new.xml"), true});
  // Names are compared here byte for byte, so another case means another unmade file.
  cases.push_back({join_path(folder, "new.xml"), join_path(folder, "NEW.XML"), false});
#endif
  for (const Case& c : cases) {
    // Equality needs device, number and name to match together. Taking an identity creates
    // nothing, so the unmade files stay unmade from row to row.
    EXPECT_EQ(file_identity(c.left) == file_identity(c.right), c.same) << c.left << " and " << c.right;
  }
}

}  // namespace
}  // namespace platform
