// A file written under a temporary name in the folder of its final path and
// moved into place in one step when it is complete, so that a reader finds
// either the previous file (or none) or the whole new one, never a part.
#pragma once

#include <memory>
#include <string>

#include "platform/os_error.h"
#include "platform/output_stream.h"

namespace platform {

class ReplacingFile {
 public:
  // Creates the temporary file "{final_path}.tmpXXXXXX". Fails when it cannot
  // be created, and when `final_path` exists but is not a regular file (a
  // folder or a device must not be replaced by a report). A relative path is
  // resolved now: a later change of directory does not move the file.
  static Result<std::unique_ptr<ReplacingFile>> create(const std::string& final_path);

  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Removes the temporary file unless it was moved into place.
  ~ReplacingFile();

  // The temporary file's stream; valid until complete() or discard().
  OutputStream& stream() { return *stream_; }
  const std::string& final_path() const { return final_path_; }  // as given
  const std::string& temporary_path() const { return temporary_path_; }

  // Closes the temporary file and renames it over the final path (an existing
  // file there is replaced in the same step). Once only.
  Result<Done> complete();
  // Closes and removes the temporary file; the final path is left as it was.
  void discard();

 private:
  ReplacingFile(std::string final_path, std::string target_path, std::string temporary_path,
                std::unique_ptr<OutputStream> stream)
      : final_path_(std::move(final_path)),
        target_path_(std::move(target_path)),
        temporary_path_(std::move(temporary_path)),
        stream_(std::move(stream)) {}

  std::string final_path_;
  std::string target_path_;  // the final path from the root
  std::string temporary_path_;
  std::unique_ptr<OutputStream> stream_;  // null once completed or discarded
};

// Renames `from` to `to` in one step, replacing a file at `to`
// (rename(2); MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows).
Result<Done> replace_file(const std::string& from, const std::string& to);

// Creates a file that must not exist yet (fails with AlreadyExists), for
// writing; a name already taken, or a link planted there, is never written through.
Result<std::unique_ptr<OutputStream>> create_new_file(const std::string& path);

}  // namespace platform
