#include "platform/replacing_file.h"

#include "platform/cleanup_detail.h"
#include "platform/files.h"
#include "platform/temp_dir_detail.h"

namespace platform {
namespace {

// Six random letters and digits: a clash is already unlikely, a few in a row
// are not chance.
constexpr int kNameAttempts = 8;

}  // namespace

Result<std::unique_ptr<ReplacingFile>> ReplacingFile::create(const std::string& final_path) {
  if (path_exists(final_path) && !is_regular_file(final_path)) {
    return OsError{0, ErrorKind::InvalidInput, "the path exists and is not a regular file", final_path};
  }
  std::string target_path = absolute_path(final_path);
  // The random suffix keeps two processes writing the same report apart.
  for (int attempt = 0;; ++attempt) {
    std::string temporary_path = target_path + detail::random_temp_name();
    auto stream = create_new_file(temporary_path);
    if (stream.ok()) {
      // Removed on every way out of the program until it is moved into place.
      detail::register_temp_file(temporary_path);
      return std::unique_ptr<ReplacingFile>(
          new ReplacingFile(final_path, target_path, std::move(temporary_path), std::move(stream.value())));
    }
    if (stream.error().kind != ErrorKind::AlreadyExists || attempt == kNameAttempts) {
      OsError error = stream.error();
      error.path = final_path;
      return error;
    }
  }
}

ReplacingFile::~ReplacingFile() {
  discard();
}

Result<Done> ReplacingFile::complete() {
  if (!stream_)
    return OsError{0, ErrorKind::Other, "the file was already completed or discarded", final_path_};
  stream_.reset();
  Result<Done> moved = replace_file(temporary_path_, target_path_);
  if (!moved.ok()) remove_tree(temporary_path_);
  detail::forget_temp_path(temporary_path_);
  temporary_path_.clear();
  return moved;
}

void ReplacingFile::discard() {
  if (!stream_) return;
  stream_.reset();
  detail::remove_temp_dir(temporary_path_);
  temporary_path_.clear();
}

}  // namespace platform
