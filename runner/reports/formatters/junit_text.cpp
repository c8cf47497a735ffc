#include "runner/reports/formatters/junit_text.h"

#include <algorithm>

#include "runner/core/text.h"

namespace runner {
namespace {

// Unicode White_Space characters outside ASCII, as UTF-8: names may come from
// any source, and a no-break space around " - " is still space to a reader.
constexpr std::string_view kWideSpaces[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Length of the white-space character at the start of `s`, or 0.
std::size_t space_length(std::string_view s) {
  const char c = s.front();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (const std::string_view space : kWideSpaces) {
    if (s.starts_with(space)) return space.size();
  }
  return 0;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  return 1;
}

std::string trim_white_space(std::string_view s) {
  std::size_t begin = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t space = space_length(s.substr(i));
    if (space > 0) {
      i += space;
      continue;
    }
    if (begin == std::string_view::npos) begin = i;
    i = std::min(s.size(), i + sequence_length(s[i]));
    end = i;
  }
  return begin == std::string_view::npos ? std::string() : std::string(s.substr(begin, end - begin));
}

// Splits at every `separator`, left to right: the number of pieces and where
// the last separator starts (npos when there is none).
struct Split {
  std::size_t pieces = 1;
  std::size_t last_separator = std::string_view::npos;
};

Split split(std::string_view s, std::string_view separator) {
  Split result;
  for (std::size_t at = s.find(separator); at != std::string_view::npos;
       at = s.find(separator, at + separator.size())) {
    ++result.pieces;
    result.last_separator = at;
  }
  return result;
}

// Where the last "::" outside brackets starts: a table case's label (`base[a::b]`) or a typed
// test's type (`base<std::string>`) is part of the test's name, not of its module path. A name
// whose brackets do not balance is split at its last "::" wherever it stands.
std::size_t last_module_separator(std::string_view name) {
  std::size_t last = std::string_view::npos;
  std::size_t last_at_top = std::string_view::npos;
  int depth = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char c = name[at];
    if (c == '[' || c == '<') {
      ++depth;
    } else if ((c == ']' || c == '>') && depth > 0) {
      --depth;
    } else if (name.compare(at, 2, "::") == 0) {
      last = at;
      if (depth == 0) last_at_top = at;
      ++at;
    }
  }
  return depth == 0 ? last_at_top : last;
}

// XML 1.0 has no way to write the C0 controls other than tab, line feed and
// carriage return, nor U+FFFE and U+FFFF, not even as references: a document
// holding them is rejected by every parser. They become U+FFFD.
std::string xml_text(std::string_view bytes) {
  const std::string text = decode_utf8_lossy(bytes);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool forbidden_control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    const bool noncharacter = c == 0xEF && text.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < text.size() &&
                              (text[i + 2] == '\xBE' || text[i + 2] == '\xBF');
    if (forbidden_control) {
      out += "\xEF\xBF\xBD";
    } else if (noncharacter) {
      out += "\xEF\xBF\xBD";
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

JunitCaseName junit_case_name(std::string_view name, TestKind kind) {
  switch (kind) {
    case TestKind::Unit: {
      const Split pieces = split(name, "::");
      if (pieces.pieces == 1) return {std::string(kRootModuleClassName), std::string(name)};
      return {std::string(name.substr(0, pieces.last_separator)),
              std::string(name.substr(pieces.last_separator + 2))};
    }
    case TestKind::Integration: return {"integration", std::string(name)};
    case TestKind::Doctest: {
      const Split pieces = split(name, " - ");
      if (pieces.pieces == 2) {
        return {trim_white_space(name.substr(0, pieces.last_separator)),
                trim_white_space(name.substr(pieces.last_separator + 3))};
      }
      // No single " - " to tell the item from its place: keep the whole
      // name as test name under a class of its own.
      return {"doctest", trim_white_space(name)};
    }
    case TestKind::Unknown: break;
  }
  return {"unknown", std::string(name)};
}

JunitCaseName junit_file_case_name(std::string_view name, TestKind kind) {
  if (kind == TestKind::Doctest) return junit_case_name(name, kind);
  const std::size_t separator = last_module_separator(name);
  if (separator != std::string_view::npos) {
    return {std::string(name.substr(0, separator)), std::string(name.substr(separator + 2))};
  }
  if (kind == TestKind::Unit) return {std::string(kRootModuleClassName), std::string(name)};
  return junit_case_name(name, kind);
}

std::string xml_attribute_text(std::string_view text) {
  std::string out;
  for (const char c : xml_text(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      // "]]>" may not stand in an element's text, where this text also goes (a failure's body).
      case '>': out += out.ends_with("]]") ? "&gt;" : ">"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "&#xA;"; break;
      // A reader turns a literal tab or carriage return in an attribute into
      // a space; the references keep them as they were.
      case '\t': out += "&#x9;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string cdata_text(std::string_view captured) {
  const std::string text = xml_text(captured);
  // The first and the last section stay even when empty; one between two line feeds is left out.
  std::string out = "<![CDATA[";
  bool open = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      if (open) out += "]]>";
      open = false;
      out += "&#xA;";
      continue;
    }
    if (!open) out += "<![CDATA[";
    open = true;
    // "]]>" would end the section and "<?" reads as an instruction to some readers: each is
    // split across two sections.
    if (text.compare(i, 3, "]]>") == 0) {
      out += "]]]]><![CDATA[>";
      i += 2;
    } else if (text.compare(i, 2, "<?") == 0) {
      out += "<]]><![CDATA[?";
      i += 1;
    } else {
      out += text[i];
    }
  }
  if (!open) out += "<![CDATA[";
  return out + "]]>";
}

std::string test_case_start(std::string_view class_name, std::string_view test_name, std::string_view time) {
  return "<testcase classname=\"" + xml_attribute_text(class_name) + "\" name=\"" +
         xml_attribute_text(test_name) + "\" time=\"" + std::string(time) + "\"";
}

std::string flaky_failure_element(const FailedAttempt& failure) {
  std::string element = "<flakyFailure";
  if (TestOutcome::has_failure_message(failure.kind)) {
    element += " message=\"" + xml_attribute_text(failure.message) + "\"";
  }
  element += failure.kind == TestOutcome::Kind::OverCriticalTime ? R"( type="timeout")" : R"( type="assert")";
  if (failure.output.empty()) return element + "/>";
  return element + "><system-out>" + cdata_text(failure.output) + "</system-out></flakyFailure>";
}

}  // namespace runner
