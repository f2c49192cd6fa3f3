#include "api/pkg/log/grpcbridge/runtime_line.h"

#include <fmt/format.h>

#include "pkg/logutil/hide.h"

namespace api::log::grpcbridge {

namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsWordChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A character of a metadata name as the runtime prints it.
bool IsNameChar(char c) { return IsWordChar(c) || c == '-' || c == '_' || c == '.'; }

// A run of bytes written as two hex digits each, separated by single blanks.
struct HexRun {
  size_t bytes = 0;
  size_t end = 0;       // just past the last byte's digits
  size_t dump_end = 0;  // just past the dump it begins, or kNone
};

// The run that starts at `at`, a word's first character. It is a dump when
// its text column follows (a blank, then one character a byte in single
// quotes), or when it holds two bytes or more and ends the line.
HexRun ReadHexRun(std::string_view line, size_t at) {
  HexRun run{.end = at, .dump_end = kNone};
  for (size_t i = at; i + 2 <= line.size() && IsHexDigit(line[i]) && IsHexDigit(line[i + 1]); i += 3) {
    if (i + 2 < line.size() && IsWordChar(line[i + 2])) break;
    ++run.bytes;
    run.end = i + 2;
    if (run.end == line.size() || line[run.end] != ' ') break;
  }
  if (run.bytes == 0) return run;
  const size_t quote = run.end + 1;
  const size_t closing = quote + 1 + run.bytes;
  if (closing < line.size() && line[quote] == '\'' && line[closing] == '\'') {
    run.dump_end = closing + 1;
  } else if (run.end == line.size() && run.bytes >= 2) {
    run.dump_end = run.end;
  }
  return run;
}

// The line with each dump replaced by the count of its bytes.
std::string WithoutDumps(std::string_view line) {
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i < line.size();) {
    if (!IsHexDigit(line[i]) || (i > 0 && IsWordChar(line[i - 1]))) {
      ++i;
      continue;
    }
    const HexRun run = ReadHexRun(line, i);
    if (run.dump_end == kNone) {
      i = std::max(run.end, i + 1);
      continue;
    }
    out.append(line.substr(copied, i - copied));
    out += run.bytes == 1 ? std::string("(1 byte left out)") : fmt::format("({} bytes left out)", run.bytes);
    i = copied = run.dump_end;
  }
  out.append(line.substr(copied));
  return out;
}

// Where the value that starts at `from` ends: before the next entry
// (", name: ") of a list, at the line's last brace where the value's name
// stands in a list in braces (`in_list`), or at the end of the line.
size_t ValueEnd(std::string_view line, bool in_list, size_t last_close, size_t from) {
  size_t end = line.size();
  if (in_list && last_close != kNone && last_close >= from) end = last_close;
  for (size_t comma = line.find(", ", from); comma < end; comma = line.find(", ", comma + 1)) {
    size_t name = comma + 2;
    if (name < line.size() && line[name] == ':') ++name;
    size_t name_end = name;
    while (name_end < line.size() && IsNameChar(line[name_end])) ++name_end;
    if (name_end > name && line.substr(name_end, 2) == ": ") return comma;
  }
  return end;
}

// The line with the values of sensitive metadata hidden, in the runtime's
// two forms: "name: value" (a header line, or an entry of a list in
// braces) and "key=name value=value".
std::string HiddenMetadata(std::string_view line) {
  std::string out;
  size_t copied = 0;
  auto hide = [&](size_t from, size_t end) {
    out.append(line.substr(copied, from - copied));
    out += pkg::logutil::kHiddenText;
    copied = end;
  };
  if (line.substr(0, 4) == "key=") {
    const size_t value = line.find(" value=");
    if (value != kNone && !pkg::logutil::HeaderIsNotSensitive(line.substr(4, value - 4))) {
      hide(value + 7, line.size());
    }
  }
  // The braces before the name under way, read once as the names go on.
  const size_t last_close = line.rfind('}');
  size_t braces_read = 0;
  size_t open = kNone;
  size_t close = kNone;
  for (size_t colon = line.find(": ", copied); colon != kNone; colon = line.find(": ", std::max(colon + 1, copied))) {
    size_t start = colon;
    while (start > copied && IsNameChar(line[start - 1])) --start;
    if (start == colon) continue;
    // A pseudo-header's colon: one that follows no character of a name.
    if (start > copied && line[start - 1] == ':' && (start == 1 || !IsNameChar(line[start - 2]))) --start;
    if (pkg::logutil::HeaderIsNotSensitive(line.substr(start, colon - start))) continue;
    for (; braces_read < start; ++braces_read) {
      if (line[braces_read] == '{') open = braces_read;
      if (line[braces_read] == '}') close = braces_read;
    }
    const bool in_list = open != kNone && (close == kNone || close < open);
    const size_t end = ValueEnd(line, in_list, last_close, colon + 2);
    if (end > colon + 2) hide(colon + 2, end);
  }
  out.append(line.substr(copied));
  return out;
}

// Whether a line may hold what ShownRuntimeLine changes: a dump's text
// column (a quote) or a dump that ends it, or a name that marks metadata
// sensitive; most of the runtime's lines hold none, and are shown as they are.
bool MayChange(std::string_view line) {
  if (line.find('\'') != kNone) return true;
  const size_t n = line.size();
  if (n >= 5 && IsHexDigit(line[n - 1]) && IsHexDigit(line[n - 2]) && line[n - 3] == ' ' && IsHexDigit(line[n - 4]) &&
      IsHexDigit(line[n - 5])) {
    return true;
  }
  return !pkg::logutil::HeaderIsNotSensitive(line);
}

}  // namespace

std::string ShownRuntimeLine(std::string_view message) {
  bool may_change = false;
  for (size_t at = 0; at <= message.size() && !may_change;) {
    const size_t end = std::min(message.find('\n', at), message.size());
    may_change = MayChange(message.substr(at, end - at));
    at = end + 1;
  }
  if (!may_change) return std::string(message);
  std::string out;
  out.reserve(message.size());
  for (size_t at = 0; at <= message.size();) {
    const size_t end = std::min(message.find('\n', at), message.size());
    out += HiddenMetadata(WithoutDumps(message.substr(at, end - at)));
    if (end == message.size()) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace api::log::grpcbridge
