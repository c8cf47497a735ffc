/*
 * Sorts raw arguments into option occurrences and name filters, using the option table to learn
 * which options exist and which take a value. Matcher walks the arguments once; its run loop and
 * read_option share next_, so an argument consumed as a value is not looked at again. The first
 * error stops the walk, and repeated options are checked only after a complete one. What the
 * values mean is left to the caller.
 */
#include "runner/command_line/cli_grammar.h"

#include <algorithm>
#include <string_view>

namespace runner {

namespace {

const OptionSpec* find_long(std::string_view name) {
  // The test for an empty long name matters for input such as `--=x`, whose name is empty and
  // would otherwise match an option that has only a short name.
  for (const OptionSpec& option : option_table()) {
    if (!option.long_name.empty() && option.long_name == name) return &option;
  }
  return nullptr;
}

const OptionSpec* find_short(std::string_view letter) {
  for (const OptionSpec& option : option_table()) {
    if (!option.short_name.empty() && option.short_name == letter) return &option;
  }
  return nullptr;
}

std::string unrecognized(std::string_view name) {
  return "Unrecognized option: '" + std::string(name) + "'";
}

std::string value_missing(std::string_view name) {
  return "Argument to option '" + std::string(name) + "' missing";
}

// Byte length of the UTF-8 character that starts with `lead`, so that a short
// option group is split into characters, not bytes.
std::size_t character_length(unsigned char lead) {
  // Looks at the lead byte alone, so a stray continuation byte counts as one character. The caller
  // limits the result to what is left of the group.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

class Matcher {
 public:
  explicit Matcher(std::span<const std::string> arguments) : arguments_(arguments) {}

  GrammarResult run() {
    bool options_ended = false;
    while (next_ < arguments_.size()) {
      const std::string& argument = arguments_[next_++];
      if (options_ended) {
        result_.matches.filters.push_back(argument);
      } else if (argument == "--") {
        options_ended = true;
      } else if (argument.size() > 1 && argument.starts_with("--")) {
        if (!read_long(std::string_view(argument).substr(2))) return std::move(result_);
      } else if (argument.size() > 1 && argument.front() == '-') {
        if (!read_short_group(std::string_view(argument).substr(1))) return std::move(result_);
      } else {
        result_.matches.filters.push_back(argument);
      }
    }
    check_repeats();
    return std::move(result_);
  }

 private:
  bool read_long(std::string_view text) {
    // Splits at the first '=' only, so a value may contain more of them: `--skip=a=b` has the
    // value "a=b". With nothing after the '=', the value is empty but still counts as given.
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const OptionSpec* option = find_long(name);
    if (option == nullptr) return fail(unrecognized(name));
    if (equals != std::string_view::npos) {
      if (!option->takes_value()) return fail("Option '" + std::string(name) + "' does not take an argument");
      record(*option, std::string(text.substr(equals + 1)));
      return true;
    }
    return read_option(*option, name);
  }

  bool read_short_group(std::string_view group) {
    while (!group.empty()) {
      const std::size_t length =
          std::min(character_length(static_cast<unsigned char>(group.front())), group.size());
      const std::string_view letter = group.substr(0, length);
      group.remove_prefix(length);
      const OptionSpec* option = find_short(letter);
      if (option == nullptr) return fail(unrecognized(letter));
      // A letter that takes a value ends the group. If it is the last letter, read_option takes
      // the next argument instead.
      if (option->takes_value() && !group.empty()) {
        // The rest of the group is the value: "-Zunstable-options".
        record(*option, std::string(group));
        return true;
      }
      if (!read_option(*option, letter)) return false;
    }
    return true;
  }

  // An option without attached value: a flag, or one that takes the next argument.
  bool read_option(const OptionSpec& option, std::string_view typed_name) {
    if (!option.takes_value()) {
      // A flag is recorded with an empty value so that its occurrences can be counted like those
      // of other options.
      record(option, {});
      return true;
    }
    if (next_ >= arguments_.size()) return fail(value_missing(typed_name));
    // The next argument is taken as it stands, even if it begins with '-' or is "--".
    record(option, arguments_[next_++]);
    return true;
  }

  void record(const OptionSpec& option, std::string value) {
    result_.matches.occurrences[static_cast<std::size_t>(option.id)].push_back(std::move(value));
  }

  // Goes through the table rather than the command line, so with several repeated options the one
  // listed first in the table is reported.
  void check_repeats() {
    for (const OptionSpec& option : option_table()) {
      if (!option.repeatable && result_.matches.values(option.id).size() > 1) {
        fail("Option '" + std::string(option.display_name()) + "' given more than once");
        return;
      }
    }
  }

  // Returns false so that the readers can store the message and stop in one statement.
  bool fail(std::string message) {
    result_.error = std::move(message);
    return false;
  }

  std::span<const std::string> arguments_;
  std::size_t next_ = 0;
  GrammarResult result_;
};

}  // namespace

GrammarResult match_arguments(std::span<const std::string> arguments) {
  return Matcher(arguments).run();
}

}  // namespace runner
