// A file written under a temporary name in the folder of its final path and
// moved into place in one step when it is complete, so that a reader finds
// either the previous file (or none) or the whole new one, never a part.
#pragma once

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os_error.h"
#include "platform/output_stream.h"

namespace platform {

class ReplacingFile {
 public:
  // Creates the temporary file "{path}.tmpXXXXXX". Fails when it cannot be created, and when
  // `final_path` exists but is not a regular file (a folder or a device must not be replaced by
  // a report). A relative path is resolved now: a later change of directory does not move the
  // file. A symbolic link is written through, never replaced: the temporary file goes beside
  // the file the link leads to and replaces that; a link to something that is not a regular
  // file (a device, a pipe) or to the process's own standard output or error
  // (/dev/stdout) is written directly, after what it holds.
  static Result<std::unique_ptr<ReplacingFile>> create(const std::string& final_path);

  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Removes the temporary file unless it was moved into place.
  ~ReplacingFile();

  // The stream to write the document to; valid until complete() or discard(). After a write
  // fails, every later write fails with the same error and writes nothing.
  OutputStream& stream() { return stream_; }
  const std::string& final_path() const { return final_path_; }          // as given
  const std::string& temporary_path() const { return temporary_path_; }  // empty when written directly
  // The first error a write met: the document has a hole.
  std::error_code write_error() const { return stream_.error(); }

  // Closes the temporary file and renames it over the file it replaces (an existing file there
  // is replaced in the same step). A document that a write failed to extend is removed instead
  // and its error returned: it never replaces anything. Once only.
  Result<Done> complete();
  // Closes and removes the temporary file; the final path is left as it was.
  void discard();

 private:
  // Passes writes on until the first one fails, and keeps that error.
  class CheckedStream final : public OutputStream {
   public:
    std::error_code write(std::string_view bytes) override;
    std::error_code error() const { return error_; }
    std::unique_ptr<OutputStream> file;  // null once closed

   private:
    std::error_code error_;
  };

  ReplacingFile(std::string final_path, std::string target_path, std::string temporary_path,
                std::unique_ptr<OutputStream> stream);
  // Forgets the temporary file (once moved into place), or removes it.
  void drop_temporary(bool remove);

  std::string final_path_;
  std::string target_path_;     // the file replaced, from the root
  std::string temporary_path_;  // empty when the target is written directly
  CheckedStream stream_;
};

// Renames `from` to `to` in one step, replacing a file at `to`
// (rename(2); MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows).
Result<Done> replace_file(const std::string& from, const std::string& to);

// Creates a file that must not exist yet (fails with AlreadyExists), for
// writing; a name already taken, or a link planted there, is never written through.
Result<std::unique_ptr<OutputStream>> create_new_file(const std::string& path);

// True when `path` leads to a file that is written where it is rather than replaced: one that is
// not a regular file (a device, a pipe), or the file of the process's standard output or error.
bool written_in_place(const std::string& path);
// Opens an existing file for writing after what it holds, creating and emptying nothing.
Result<std::unique_ptr<OutputStream>> open_for_appending(const std::string& path);

// For a process about to die: removes the temporary file of every ReplacingFile not yet
// completed or discarded, so that none is left behind, and gives their final paths.
std::vector<std::string> discard_unfinished_files();

}  // namespace platform
