#include "api/pkg/log/grpcbridge/runtime_line.h"

#include <algorithm>

#include <fmt/format.h>

#include "api/pkg/log/escaped.h"
#include "pkg/logutil/hide.h"

namespace api::log::grpcbridge {

namespace {

// MetadataReads.
thread_local size_t g_metadata_reads = 0;

constexpr size_t kNone = std::string_view::npos;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsWordChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A character of a metadata name as the runtime prints it.
bool IsNameChar(char c) { return IsWordChar(c) || c == '-' || c == '_' || c == '.'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` holds `word` (lower case) at `at`, in any letter case.
bool HoldsAt(std::string_view text, size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// The payload log's rule for a metadata name, read in any letter case: the
// runtime prints a name as the peer spelt it.
bool NameIsSensitive(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = Lower(c);
  return !pkg::logutil::HeaderIsNotSensitive(lower);
}

// Binary metadata, whose value is bytes of any kind: its name ends in "-bin".
bool NameIsBinary(std::string_view name) { return name.size() > 4 && HoldsAt(name, name.size() - 4, "-bin"); }

std::string LeftOut(size_t bytes) {
  return bytes == 1 ? std::string("(1 byte left out)") : fmt::format("({} bytes left out)", bytes);
}

// The bytes a value stands for where the runtime escapes it: each escape
// ("\n", "\033", "\x1b") is one byte.
size_t EscapedBytes(std::string_view value) {
  size_t bytes = 0;
  for (size_t i = 0; i < value.size(); ++bytes) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      ++i;
    } else if (value[i + 1] >= '0' && value[i + 1] <= '7') {
      i += 2;
      for (int digits = 1; digits < 3 && i < value.size() && value[i] >= '0' && value[i] <= '7'; ++digits) ++i;
    } else if (value[i + 1] == 'x') {
      i += 2;
      for (int digits = 0; digits < 2 && i < value.size() && IsHexDigit(value[i]); ++digits) ++i;
    } else {
      i += 2;
    }
  }
  return bytes;
}

// A run of bytes written as two hex digits each, separated by single blanks.
struct HexRun {
  size_t bytes = 0;
  size_t end = 0;       // just past the last byte's digits
  size_t dump_end = 0;  // just past the dump it begins, or kNone
};

// The run that starts at `at`, a word's first character. It is a dump when
// its text column follows (a blank, then one character a byte in single
// quotes), as it follows every dump the runtime writes: hex words without
// one are numbers of its own ("window update 12 34").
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
  if (closing < line.size() && line[quote] == '\'' && line[closing] == '\'') run.dump_end = closing + 1;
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
    out += LeftOut(run.bytes);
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
    g_metadata_reads += name_end - comma;
    if (name_end > name && line.substr(name_end, 2) == ": ") return comma;
  }
  return end;
}

// The line with the values of sensitive metadata hidden and those of binary
// metadata left out, in the runtime's two forms: "name: value" (a header
// line, or an entry of a list in braces) and "key=name value=value". The
// value of the name at `whole_from`, a header line's own, runs to the end of
// the line.
std::string HiddenMetadata(std::string_view line, size_t whole_from = kNone) {
  std::string out;
  size_t copied = 0;
  auto replace = [&](size_t from, size_t end, std::string_view with) {
    out.append(line.substr(copied, from - copied));
    out += with;
    copied = end;
  };
  if (line.substr(0, 4) == "key=") {
    const size_t value = line.find(" value=");
    if (value != kNone && NameIsSensitive(line.substr(4, value - 4))) {
      replace(value + 7, line.size(), pkg::logutil::kHiddenText);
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
    g_metadata_reads += colon - start;
    if (start == colon) continue;
    // A pseudo-header's colon: one that follows no character of a name.
    if (start > copied && line[start - 1] == ':' && (start == 1 || !IsNameChar(line[start - 2]))) --start;
    const std::string_view name = line.substr(start, colon - start);
    const bool sensitive = NameIsSensitive(name);
    if (!sensitive && !NameIsBinary(name)) continue;
    g_metadata_reads += start - std::min(start, braces_read);
    for (; braces_read < start; ++braces_read) {
      if (line[braces_read] == '{') open = braces_read;
      if (line[braces_read] == '}') close = braces_read;
    }
    const bool in_list = open != kNone && (close == kNone || close < open);
    const size_t end = start == whole_from ? line.size() : ValueEnd(line, in_list, last_close, colon + 2);
    if (end <= colon + 2) continue;
    const std::string_view value = line.substr(colon + 2, end - colon - 2);
    replace(colon + 2, end, sensitive ? std::string(pkg::logutil::kHiddenText) : LeftOut(EscapedBytes(value)));
  }
  out.append(line.substr(copied));
  return out;
}

// Where the name of the header starts when the message is one of the
// runtime's header lines, "HTTP:<stream>:<HDR|TRL|???>:<CLI|SVR>:" and a
// blank or none before "name: value"; kNone for any other message. The
// value there is the peer's, as it sent it, to the message's end.
size_t HeaderNameAt(std::string_view message) {
  if (message.substr(0, 5) != "HTTP:") return kNone;
  size_t at = 5;
  while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
  if (at == 5 || message.size() - at < 9 || message[at] != ':') return kNone;
  const std::string_view kind = message.substr(at + 1, 3);
  const std::string_view side = message.substr(at + 5, 3);
  if ((kind != "HDR" && kind != "TRL" && kind != "???") || message[at + 4] != ':' || (side != "CLI" && side != "SVR") ||
      message[at + 8] != ':') {
    return kNone;
  }
  at += 9;
  if (at < message.size() && message[at] == ' ') ++at;
  return at;
}

// A header line as it may be written: the value's controls escaped, so the
// line ends where the runtime ends it. Binary metadata is left out whole,
// whatever its bytes are.
std::string ShownHeaderLine(std::string_view message, size_t name_at) {
  const size_t colon = message.find(": ", name_at);
  if (colon != kNone) {
    const std::string_view name = message.substr(name_at, colon - name_at);
    if (NameIsBinary(name) && !NameIsSensitive(name)) {
      return std::string(message.substr(0, colon + 2)) + LeftOut(message.size() - colon - 2);
    }
  }
  return HiddenMetadata(WithoutDumps(api::log::EscapedControls(message)), name_at);
}

// Whether the message is the runtime's log of one operation of a call's
// batch ("ops[0]: SEND_INITIAL_METADATA"), which writes each metadata entry
// the operation sends on a line of its own ("\nkey=name value=...").
bool IsBatchOperation(std::string_view message) {
  if (!message.starts_with("ops[")) return false;
  size_t at = 4;
  while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
  return at > 4 && message.substr(at, 3) == "]: ";
}

// Whether a message may hold what ShownRuntimeLine changes: a dump's text
// column (a quote), a name that marks metadata sensitive or binary in any
// letter case, or a control or byte outside ASCII; most of the runtime's
// messages hold none, and are shown as they are.
bool MayChange(std::string_view message) {
  for (size_t i = 0; i < message.size(); ++i) {
    const auto b = static_cast<unsigned char>(message[i]);
    if (b < 0x20 || b >= 0x7f) return true;
    switch (message[i]) {
      case '\'':
        return true;
      case '-':
        if (HoldsAt(message, i + 1, "bin")) return true;
        break;
      case 'a':
      case 'A':
        if (HoldsAt(message, i + 1, "uth")) return true;
        break;
      case 't':
      case 'T':
        if (HoldsAt(message, i + 1, "oken")) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

std::string ShownRuntimeLine(std::string_view message) {
  if (!MayChange(message)) return std::string(message);
  const size_t name_at = HeaderNameAt(message);
  if (name_at != kNone) return ShownHeaderLine(message, name_at);
  // The runtime's own lines are a batch operation's metadata entries; every
  // other line end in a message came with a peer's or a value's text.
  constexpr std::string_view kEntry = "\nkey=";
  const bool entries = IsBatchOperation(message);
  std::string out;
  out.reserve(message.size());
  for (size_t at = 0;;) {
    const size_t end = entries ? std::min(message.find(kEntry, at), message.size()) : message.size();
    out += HiddenMetadata(WithoutDumps(api::log::EscapedControls(message.substr(at, end - at))));
    if (end == message.size()) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

size_t MetadataReads() { return g_metadata_reads; }

}  // namespace api::log::grpcbridge
