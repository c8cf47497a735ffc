/*
 * Runs a capability string as a small stack program. Each expansion gets its own Expander, whose
 * run copies plain characters to the output and hands every % to step, which pops operands, pushes
 * results or appends text. All handlers share one read position and advance it past what they
 * consume; one that returns false makes the whole expansion yield nothing. Conditionals keep no
 * state of their own: they only move the read position forward over the branch not taken. Padding
 * removal is a separate pass that does not use the stack machine.
 */
#include "platform/terminfo_params.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

// Parameters and stack entries are numbers; %s and %l, meant for strings,
// take a number as its decimal text.
class Expander {
 public:
  // Parameters past the ninth are ignored, and missing ones keep the 0 that params_ starts with.
  Expander(std::string_view text, std::span<const int> params) : text_(text) {
    for (std::size_t i = 0; i < params.size() && i < params_.size(); ++i) params_[i] = params[i];
  }

  std::optional<std::string> run() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c != '%') {
        out_ += c;
        continue;
      }
      // A lone % at the end fails here, so step can read its first character unchecked. Text
      // gathered so far is dropped on failure.
      if (pos_ >= text_.size() || !step()) return std::nullopt;
    }
    return out_;
  }

 private:
  bool pop(int& value) {
    if (stack_.empty()) return false;
    value = stack_.back();
    stack_.pop_back();
    return true;
  }
  // The right operand was pushed last, so it comes off first: "%p1%p2%-" with 17 and 5 gives a =
  // 17, b = 5 and pushes 12.
  bool pop2(int& a, int& b) { return pop(b) && pop(a); }

  // One %-operation; pos_ is just past the '%'.
  bool step() {
    const char op = text_[pos_++];
    int a = 0, b = 0;
    switch (op) {
      case '%': out_ += '%'; return true;
      case 'c':
        if (!pop(a)) return false;
        out_ += static_cast<char>(a);
        return true;
      case 'p':
        if (pos_ >= text_.size() || text_[pos_] < '1' || text_[pos_] > '9') return false;
        stack_.push_back(params_[static_cast<std::size_t>(text_[pos_++] - '1')]);
        return true;
      case 'P':
      case 'g': return variable(op == 'P');
      case '\'':
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\'') return false;
        // Going through unsigned char keeps bytes above 0x7F positive where char is signed.
        stack_.push_back(static_cast<unsigned char>(text_[pos_]));
        pos_ += 2;
        return true;
      case '{': return constant();
      case 'l':
        if (!pop(a)) return false;
        // The number is replaced by the length of its decimal text, a minus sign included: 26
        // becomes 2.
        stack_.push_back(static_cast<int>(std::to_string(a).size()));
        return true;
      case 'i':
        // This changes the stored parameters, not the stack, so only a later %p sees it: 4 and 9
        // are then pushed as 5 and 10.
        ++params_[0];
        ++params_[1];
        return true;
      case '!':
        if (!pop(a)) return false;
        stack_.push_back(!a);
        return true;
      case '~':
        if (!pop(a)) return false;
        stack_.push_back(~a);
        return true;
      case '?': return true;
      case 't':
        if (!pop(a)) return false;
        // A true condition simply runs on into its branch.
        if (!a) skip_branch(true);
        return true;
      // A false %t lands past its %e, so meeting %e here means the branch before it has run and
      // the rest, further else-ifs included, must be skipped.
      case 'e': skip_branch(false); return true;
      case ';': return true;
      default: break;
    }
    if (binary(op)) return pop2(a, b) && (stack_.push_back(apply(op, a, b)), true);
    // Steps back so that format sees this character again, as it may be a flag, a digit or the
    // conversion itself. Unknown operations are refused there too.
    --pos_;
    return format();
  }

  static bool binary(char op) { return std::string_view("+-*/m&|^=<>AO").find(op) != std::string_view::npos; }

  // Arithmetic wraps around instead of overflowing; division by zero gives 0.
  static int apply(char op, int a, int b) {
    // The wider type holds any int sum or product, and also the smallest int divided by -1, which
    // would overflow in int.
    const long long x = a, y = b;
    switch (op) {
      case '+': return static_cast<int>(x + y);
      case '-': return static_cast<int>(x - y);
      case '*': return static_cast<int>(x * y);
      case '/': return y == 0 ? 0 : static_cast<int>(x / y);
      case 'm': return y == 0 ? 0 : static_cast<int>(x % y);
      case '&': return a & b;
      case '|': return a | b;
      case '^': return a ^ b;
      case '=': return a == b;
      case '<': return a < b;
      case '>': return a > b;
      case 'A': return a && b;
      default: return a || b;  // 'O'
    }
  }

  bool variable(bool set) {
    if (pos_ >= text_.size()) return false;
    const char name = text_[pos_++];
    int* slot = nullptr;
    if (name >= 'a' && name <= 'z') slot = &dynamic_[static_cast<std::size_t>(name - 'a')];
    if (name >= 'A' && name <= 'Z') slot = &static_[static_cast<std::size_t>(name - 'A')];
    if (slot == nullptr) return false;
    // With an empty stack the pop fails and leaves the variable unchanged.
    if (set) return pop(*slot);
    stack_.push_back(*slot);
    return true;
  }

  bool constant() {
    // Unsigned, so an overlong constant wraps around instead of causing undefined signed overflow.
    unsigned value = 0;
    bool any = false;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      value = value * 10 + static_cast<unsigned>(text_[pos_++] - '0');
      any = true;
    }
    if (!any || pos_ >= text_.size() || text_[pos_] != '}') return false;
    ++pos_;
    stack_.push_back(static_cast<int>(value));
    return true;
  }

  // %[[:]flags][width[.precision]][doxXs]
  bool format() {
    std::string directive = "%";
    // The colon lets - and + be flags; without it step takes them as subtraction and addition.
    // "%:-4d" prints 26 as "26  ".
    if (text_[pos_] == ':') ++pos_;
    while (pos_ < text_.size() && std::string_view("-+# ").find(text_[pos_]) != std::string_view::npos) {
      directive += text_[pos_++];
    }
    while (pos_ < text_.size() &&
           (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
      directive += text_[pos_++];
    }
    if (pos_ >= text_.size()) return false;
    const char conversion = text_[pos_++];
    int value = 0;
    if (std::string_view("doxXs").find(conversion) == std::string_view::npos || !pop(value)) return false;
    // Bounds the width and precision text handed to snprintf; the count includes the leading %.
    if (directive.size() > 16) return false;
    // Numbers only ever reach %s here, so it prints them in decimal.
    directive += conversion == 's' ? 'd' : conversion;
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    // snprintf returns the length it needed, so 64 or more means the text was cut. A width of 100
    // therefore fails the expansion.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
    out_.append(buffer, static_cast<std::size_t>(length));
    return true;
  }

  // Skips to the end of the branch at this nesting level: after a false %t to
  // just past its %e or %; (`to_else`), after a taken branch's %e to past its %;.
  void skip_branch(bool to_else) {
    // Counts conditionals opened while skipping, whose %e and %; must not end the skip. In
    // "%?%p1%t%?%p2%tab%ecd%;%eef%;" with a first parameter of 0, the inner %e is passed at depth
    // 1 and the skip stops after the outer %e, giving "ef".
    int depth = 0;
    while (pos_ < text_.size()) {
      if (text_[pos_++] != '%' || pos_ >= text_.size()) continue;
      // Taking the character together with its % keeps the second half of a %% from being read as
      // the start of another operation.
      const char op = text_[pos_++];
      if (op == '?') {
        ++depth;
      } else if (op == ';') {
        if (depth == 0) return;
        --depth;
      } else if (op == 'e' && to_else && depth == 0) {
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<int> stack_;
  std::array<int, 9> params_{};
  // Both sets of variables belong to the Expander, so they start at 0 in each expansion.
  std::array<int, 26> dynamic_{};
  std::array<int, 26> static_{};
};

}  // namespace

std::optional<std::string> expand_parameterized(std::string_view capability, std::span<const int> params) {
  return Expander(capability, params).run();
}

std::string without_padding(std::string_view capability) {
  std::string out;
  std::size_t i = 0;
  while (i < capability.size()) {
    if (capability.substr(i, 2) == "$<") {
      const auto close = capability.find('>', i + 2);
      // Only a closed specification made of these characters is dropped; "$<x>" and an unclosed
      // "$<3" stay as text.
      if (close != std::string_view::npos &&
          capability.substr(i + 2, close - i - 2).find_first_not_of("0123456789.*/") ==
              std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    out += capability[i++];
  }
  return out;
}

}  // namespace platform
