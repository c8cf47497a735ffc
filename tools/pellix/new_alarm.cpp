/*
 * Carries out the new-alarm command: it parses the arguments, obtains one body, then refuses it or
 * reports it as scheduled. Parsing yields either a request or an error text, which is printed with
 * the usage line. The body comes from the message file, the BODY argument or, when neither is
 * given, the input stream. Results and errors alike go to the err stream, and the return value
 * tells them apart.
 */
#include "tools/pellix/new_alarm.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pellix {
namespace {

// A request refused for its body returns 1; arguments that do not parse return 2.
constexpr int kInvalid = 1;
constexpr int kUsage = 2;

// Empty text counts as blank, because the loop finds nothing to object to.
bool is_blank(std::string_view text) {
  for (const char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  // An empty file does not end here: it yields an empty string, which run_new_alarm then refuses
  // as blank.
  if (file.bad()) return std::nullopt;
  return std::move(bytes).str();
}

std::string read_all(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::variant<NewAlarmArgs, std::string> parse_new_alarm_args(const std::vector<std::string>& args) {
  NewAlarmArgs parsed;
  std::vector<std::string> positionals;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first "--" is dropped. Whatever follows it is positional, so a body may itself
    // start with "--".
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && arg == "--message-file") {
      if (i + 1 == args.size()) return std::string("--message-file needs a path");
      // Takes the next argument whatever it looks like, even "--"; if the option is repeated, the
      // last path wins.
      parsed.message_file = args[++i];
    } else if (!options_ended && arg.rfind("--", 0) == 0) {
      return "unknown option " + arg;
    } else {
      positionals.push_back(arg);
    }
  }
  if (positionals.size() < 2) return std::string("expected ID and WHEN");
  if (positionals.size() > 3) return "unexpected argument " + positionals[3];
  parsed.id = positionals[0];
  parsed.when = positionals[1];
  // An empty BODY still counts as given, so the input stream is not read and the blank check
  // refuses it.
  if (positionals.size() == 3) parsed.body = positionals[2];
  if (parsed.body && parsed.message_file)
    return std::string("give the body either as BODY or --message-file");
  return parsed;
}

bool looks_msys_mangled(std::string_view body) {
  // "C:/Program Files" matches, while "C:\dir" and "/dir" do not. The size test comes first so
  // that the indexing stays in range.
  return body.size() >= 3 && std::isalpha(static_cast<unsigned char>(body[0])) && body[1] == ':' &&
         body[2] == '/';
}

int run_new_alarm(const std::vector<std::string>& args, std::istream& in, std::ostream& err) {
  const auto parsed = parse_new_alarm_args(args);
  if (const auto* usage = std::get_if<std::string>(&parsed)) {
    err << "error: " << *usage << "\nusage: pellix new-alarm ID WHEN [--message-file PATH] [--] [BODY]\n";
    return kUsage;
  }
  const NewAlarmArgs& request = std::get<NewAlarmArgs>(parsed);

  std::string body;
  if (request.message_file) {
    const auto content = read_file(*request.message_file);
    if (!content) {
      err << "error: NEW-ALARM-INVALID: cannot read message file " << *request.message_file << "\n";
      return kInvalid;
    }
    body = *content;
  } else if (request.body) {
    // Only a body given as an argument is checked for this; the hint below relies on the other two
    // routes skipping the check.
    if (looks_msys_mangled(*request.body)) {
      err << "error: NEW-ALARM-INVALID: body looks MSYS-mangled (a drive path with forward slashes): "
          << *request.body << "\nhint: pass the body with --message-file or on standard input\n";
      return kInvalid;
    }
    body = *request.body;
  } else {
    // Reads until the stream ends, so at a terminal the command waits for end of input.
    body = read_all(in);
  }
  if (is_blank(body)) {
    err << "error: NEW-ALARM-INVALID: the alarm body is empty\n";
    return kInvalid;
  }
  err << "NEW-ALARM-SCHEDULED id=" << request.id << " when=" << request.when << "\n";
  return 0;
}

}  // namespace pellix
