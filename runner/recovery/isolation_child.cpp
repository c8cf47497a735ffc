#include "runner/recovery/isolation_child.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <streambuf>
#include <system_error>

#include "platform/environment_removal.h"
#include "platform/exit_now.h"
#include "platform/files.h"
#include "platform/output_stream.h"
#include "platform/replacing_file.h"
#include "runner/core/panic.h"
#include "runner/recovery/isolation_record.h"
#include "runner/recovery/terminate_hook.h"

namespace runner {
namespace {

// Exit statuses of a child that could not run its test; the parent reports
// any ending without a record as a failure.
constexpr int kNoSuchTest = 101;
constexpr int kRecordNotWritten = 103;

// An unbuffered stream buffer over a real standard stream: every write is out
// at once, so the parent holds all that was printed when the child dies.
class DirectBuffer final : public std::streambuf {
 public:
  explicit DirectBuffer(platform::OutputStream& out) : out_(out) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return out_.write(std::string_view(s, static_cast<std::size_t>(n))) ? 0 : n;
  }

 private:
  platform::OutputStream& out_;
};

// Never destroyed: a test that calls exit() runs the static destructors while
// the streams still write through these buffers.
void write_standard_streams_directly() {
  static DirectBuffer* const out = new DirectBuffer(platform::standard_output());
  static DirectBuffer* const err = new DirectBuffer(platform::standard_error());
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  std::clog.rdbuf(err);
}

// At most `limit` bytes of standard input, read to its end.
std::string read_standard_input(std::size_t limit) {
  std::string bytes(limit, '\0');
  std::size_t count = 0;
  while (count < limit) {
    const std::size_t read = std::fread(bytes.data() + count, 1, limit - count, stdin);
    if (read == 0) break;
    count += read;
  }
  bytes.resize(count);
  return bytes;
}

// A token is a few dozen letters; more on standard input is not one.
constexpr std::size_t kMaxTokenSize = 256;

const TestDescriptor* find_test(std::span<const TestDescriptor> tests, std::string_view name) {
  for (const TestDescriptor& test : tests) {
    if (test.name == name) return &test;
  }
  return nullptr;
}

}  // namespace

std::optional<IsolatedChildRequest> take_isolated_child_request(const Environment& env) {
  auto test = env(setting::kIsolatedTest);
  auto record = env(setting::kIsolatedRecord);
  if (!test || !record) return std::nullopt;
  // A program of this runner that the test starts must not take the request as its own.
  const bool hint_shown = env(setting::kIsolatedHintShown).has_value();
  for (const auto name : {setting::kIsolatedTest, setting::kIsolatedRecord, setting::kIsolatedHintShown}) {
    platform::remove_env(name);
  }
  const std::string token_path = isolated_child_token_path(*record);
  const std::filesystem::path token_file(std::u8string(token_path.begin(), token_path.end()));
  std::ifstream reader(token_file, std::ios::binary);
  const std::string token(std::istreambuf_iterator<char>(reader), {});
  reader.close();
  std::error_code ignored;
  std::filesystem::remove(token_file, ignored);
  const bool from_parent =
      !token.empty() && token.size() <= kMaxTokenSize && read_standard_input(kMaxTokenSize + 1) == token;
  return IsolatedChildRequest{std::move(*test), std::move(*record), hint_shown, from_parent, std::nullopt};
}

std::string isolated_child_token_path(const std::string& record_path) {
  return record_path + ".token";
}

std::string request_not_from_parent_message() {
  return std::string(setting::kIsolatedTest) +
         " is set, but this program's isolated run did not start this process; the setting is for its own "
         "child processes only";
}

void run_isolated_child(const RunOptions& options, std::span<const TestDescriptor> tests,
                        const IsolatedChildRequest& request, const RunOneTest& run_test) {
  const TestDescriptor* found = find_test(tests, request.test_name);
  if (found == nullptr) {
    (void)platform::standard_error().write("error: no test is named `" + request.test_name +
                                           "`; a child process of an isolated run runs one of this program's "
                                           "tests\n");
    platform::exit_now(kNoSuchTest);
  }
  // The parent has decided to run it (--ignored, --include-ignored).
  TestDescriptor test = *found;
  test.ignore = false;
  // The parent captures: here output goes straight out, in the order written.
  RunOptions child_options = options;
  child_options.no_capture = true;
  write_standard_streams_directly();
  TerminateHook hook;
  if (request.backtrace_hint_shown) mark_backtrace_hint_shown();

  const TestCompletion completion = run_test(child_options, test);

  std::fflush(nullptr);
  // Created new, never through a name that already exists (a link planted there): the parent
  // names a file in a private folder of its own that nothing has made yet.
  auto record = platform::create_new_file(request.record_path);
  const bool written =
      record.ok() && !record.value()->write(encode_child_record(
                         {completion.outcome, completion.exec_time, backtrace_hint_shown()}));
  if (record.ok()) record.value().reset();  // closed before the exit
  // Nothing after the record may change the result: static destructors are skipped.
  platform::exit_now(written ? 0 : kRecordNotWritten);
}

}  // namespace runner
