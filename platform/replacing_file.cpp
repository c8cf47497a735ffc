/*
 * Writes a document under a temporary name beside its target and renames it over the target once
 * complete, or appends directly to a target that has to stay where it is. create() chooses between
 * the two, and an empty temporary_path_ marks the direct case from then on. Objects with a
 * temporary file sit in a mutex-guarded list until drop_temporary() takes them off. A dying
 * process walks that list through discard_unfinished_files() to remove what is left.
 */
#include "platform/replacing_file.h"

#include <algorithm>
#include <mutex>

#include "platform/cleanup_detail.h"
#include "platform/files.h"
#include "platform/temp_dir_detail.h"

namespace platform {
namespace {

// Six random letters and digits: a clash is already unlikely, a few in a row
// are not chance.
constexpr int kNameAttempts = 8;

// Every file still written under a temporary name, for discard_unfinished_files().
std::mutex& unfinished_mutex() {
  static auto* const mutex = new std::mutex;  // never destroyed: a dying process may still ask
  return *mutex;
}

std::vector<ReplacingFile*>& unfinished() {
  static auto* const files = new std::vector<ReplacingFile*>;
  return *files;
}

Result<std::unique_ptr<OutputStream>> create_temporary(const std::string& target_path,
                                                       std::string& temporary_path) {
  // The random suffix keeps two processes writing the same report apart.
  for (int attempt = 0;; ++attempt) {
    temporary_path = target_path + detail::random_temp_name();
    auto stream = create_new_file(temporary_path);
    // Only a name clash is retried; any other error is returned at once. With kNameAttempts at 8,
    // attempt runs from 0 to 8, so a ninth clash in a row is returned as the error.
    if (stream.ok() || stream.error().kind != ErrorKind::AlreadyExists || attempt == kNameAttempts)
      return stream;
  }
}

}  // namespace

std::error_code ReplacingFile::CheckedStream::write(std::string_view bytes) {
  if (!error_ && file) error_ = file->write(bytes);
  return error_;
}

ReplacingFile::ReplacingFile(std::string final_path, std::string target_path, std::string temporary_path,
                             std::unique_ptr<OutputStream> stream)
    : final_path_(std::move(final_path)),
      target_path_(std::move(target_path)),
      temporary_path_(std::move(temporary_path)) {
  stream_.file = std::move(stream);
  if (temporary_path_.empty()) return;
  std::lock_guard lock(unfinished_mutex());
  // The list holds the bare address, so the object must stay put until drop_temporary() erases it.
  unfinished().push_back(this);
}

Result<std::unique_ptr<ReplacingFile>> ReplacingFile::create(const std::string& final_path) {
  const bool link = is_symbolic_link(final_path);
  const auto failed = [&](OsError error) {
    error.path = final_path;
    return error;
  };
  // Only a link can be written in place: a device named directly goes on to the regular-file check
  // below and is refused.
  if (link && path_exists(final_path) && written_in_place(final_path)) {
    auto stream = open_for_appending(final_path);
    if (!stream.ok()) return failed(stream.error());
    return std::unique_ptr<ReplacingFile>(
        new ReplacingFile(final_path, absolute_path(final_path), "", std::move(stream.value())));
  }
  // Renaming onto a link would replace the link itself, so the path it leads to becomes the
  // target.
  std::string target_path = link ? followed_link_path(final_path) : absolute_path(final_path);
  if (path_exists(target_path) && !is_regular_file(target_path)) {
    return OsError{0, ErrorKind::InvalidInput, "the path exists and is not a regular file", final_path};
  }
  // Removed on every way out of the program until it is moved into place.
  std::unique_ptr<OutputStream> stream;
  // The callback can return only the path, so the open stream leaves through the captured
  // variable.
  auto temporary_path = detail::make_temp_file([&]() -> Result<std::string> {
    std::string path;
    auto created = create_temporary(target_path, path);
    if (!created.ok()) return created.error();
    stream = std::move(created.value());
    return path;
  });
  if (!temporary_path.ok()) return failed(temporary_path.error());
  return std::unique_ptr<ReplacingFile>(new ReplacingFile(
      final_path, std::move(target_path), std::move(temporary_path.value()), std::move(stream)));
}

ReplacingFile::~ReplacingFile() {
  discard();
}

Result<Done> ReplacingFile::complete() {
  if (!stream_.file)
    return OsError{0, ErrorKind::Other, "the file was already completed or discarded", final_path_};
  // Checked before the rename, so a document with a hole never reaches the target path. In the
  // direct case discard() merely closes the stream, and what was already appended stays.
  if (const std::error_code error = stream_.error()) {
    discard();
    return os_error_from_code(error.value(), final_path_);
  }
  stream_.file.reset();
  if (temporary_path_.empty()) return Done{};
  Result<Done> moved = replace_file(temporary_path_, target_path_);
  drop_temporary(!moved.ok());
  return moved;
}

// May be called again after complete() or an earlier discard(), as the destructor does: the stream
// is then null and the temporary path empty, so nothing happens.
void ReplacingFile::discard() {
  stream_.file.reset();
  drop_temporary(true);
}

void ReplacingFile::drop_temporary(bool remove) {
  std::lock_guard lock(unfinished_mutex());
  if (temporary_path_.empty()) return;
  if (remove) {
    detail::remove_temp_dir(temporary_path_);
  } else {
    detail::forget_temp_path(temporary_path_);
  }
  temporary_path_.clear();
  std::erase(unfinished(), this);
}

std::vector<std::string> discard_unfinished_files() {
  // Not waited for: the dying thread may hold it.
  std::unique_lock lock(unfinished_mutex(), std::try_to_lock);
  std::vector<std::string> discarded;
  for (ReplacingFile* file : unfinished()) {
    // drop_temporary() would not do here: it locks the same non-recursive mutex and erases from
    // the list being walked.
    remove_tree(file->temporary_path());
    discarded.push_back(file->final_path());
  }
  unfinished().clear();
  return discarded;
}

}  // namespace platform
