/*
 * Turns the text of a zone file into a list of records, stopping at the first fault.
 * ReadZoneRecords runs a Reader over the text: SplitLines cuts it into lines, EntrySplitter
 * gathers their words into entries, and each entry goes to Directive or Record. Directives set the
 * origin and default TTL for later records, and a record passes on its owner and TTL, so entries
 * must be handled in file order. Record rebuilds its entry as one complete line for ldns and turns
 * the parsed result back into text. Lines are views into the input, while records own their
 * strings.
 */
#include "cli/pkg/public/dns/bindfile/zone_reader.h"

#include <memory>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/dns/bindfile/text.h"
#include "pkg/ldnsutil/ldns.h"
#include "pkg/strutil/case.h"

namespace cli::public_::dns::bindfile {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

namespace clierrors = framework::clierrors;

// What is wrong with a record the record parser refused, in plain words;
// the parser tells most faults of the data apart no further than "the data".
const char* RecordProblem(ldns_status status) {
  // A status without a case of its own falls to the general text, so the result is never null.
  switch (status) {
    case LDNS_STATUS_SYNTAX_RDATA_ERR:
      return "the record data cannot be read";
    case LDNS_STATUS_SYNTAX_SUPERFLUOUS_TEXT_ERR:
      return "more text after the record data";
    case LDNS_STATUS_SYNTAX_TTL_ERR:
      return "the TTL cannot be read";
    case LDNS_STATUS_SYNTAX_DNAME_ERR:
    case LDNS_STATUS_EMPTY_LABEL:
      return "a name of the record cannot be read";
    case LDNS_STATUS_LABEL_OVERFLOW:
      return "a label of a name is longer than 63 characters";
    case LDNS_STATUS_DOMAINNAME_OVERFLOW:
      return "a name is longer than 255 characters";
    case LDNS_STATUS_SYNTAX_INTEGER_OVERFLOW:
      return "a number of the record data is too large";
    case LDNS_STATUS_SYNTAX_BAD_ESCAPE:
    case LDNS_STATUS_DDD_OVERFLOW:
      return "a backslash escape is malformed";
    default:
      return "the record cannot be read";
  }
}

using pkg::ldnsutil::RdfPtr;
using pkg::ldnsutil::RrPtr;

// One entry of the file: its words (quoted strings and escapes kept as
// written, parentheses gone), its comments and where it starts.
struct Entry {
  // A word is never empty, since EntrySplitter stores one only after a character went into it;
  // Read and Record rely on this when they look at a word's first character.
  std::vector<std::string> words;
  std::vector<std::string> comments;
  bool blank_owner = false;
  int line = 0;
};

// Splits lines into entries; parentheses continue an entry over lines.
class EntrySplitter {
 public:
  explicit EntrySplitter(const std::string& path) : path_(path) {}

  // Adds one line; a complete entry is appended to `out`.
  Error Add(const Line& line, std::vector<Entry>& out) {
    std::string_view s = line.text;
    // Only a line outside parentheses starts a new entry; inside them entry_ keeps the start line
    // and blank_owner of its first line, so the indentation of a continuation line has no meaning.
    if (depth_ == 0) {
      entry_ = Entry{.blank_owner = !s.empty() && (s[0] == ' ' || s[0] == '\t'), .line = line.number};
    }
    std::string word;
    bool in_word = false;
    auto end_word = [&] {
      if (in_word) entry_.words.push_back(std::move(word));
      word.clear();
      in_word = false;
    };
    for (size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (c == ' ' || c == '\t') {
        end_word();
      } else if (c == ';') {
        end_word();
        entry_.comments.emplace_back(s.substr(i));
        break;
      } else if (c == '(') {
        end_word();
        ++depth_;
      } else if (c == ')') {
        end_word();
        if (depth_ == 0) return LineError(path_, line.number, "unbalanced parentheses");
        --depth_;
      } else if (c == '\\') {
        in_word = true;
        word += c;
        // The character after a backslash is taken along unread, so "\;" starts no comment. The
        // later digits of "\032" arrive as plain text and join the same word.
        if (i + 1 < s.size()) word += s[++i];
      } else if (c == '"') {
        in_word = true;
        word += c;
        size_t j = i + 1;
        for (; j < s.size() && s[j] != '"'; ++j) {
          // Adds the backslash here and the escaped character below, so an escaped quote does not
          // end the string. The string must close on its own line, even inside parentheses.
          if (s[j] == '\\' && j + 1 < s.size()) word += s[j++];
          word += s[j];
        }
        if (j >= s.size()) return LineError(path_, line.number, "missing closing quote");
        word += '"';
        i = j;
      } else {
        in_word = true;
        size_t end = s.find_first_of(" \t;()\\\"", i);
        if (end == std::string_view::npos) end = s.size();
        word.append(s.substr(i, end - i));
        // The loop's ++i then lands on the delimiter that ended the run.
        i = end - 1;
      }
    }
    end_word();
    // A line with no words yields no entry, so a comment standing alone is dropped. A call adds at
    // most one entry, on the line where the depth is back to zero.
    if (depth_ == 0 && !entry_.words.empty()) out.push_back(std::move(entry_));
    return nullptr;
  }

  // To be called after the last line; the fault is told at the line where the open entry began.
  Error Finish() const { return depth_ == 0 ? nullptr : LineError(path_, entry_.line, "missing closing parenthesis"); }

 private:
  const std::string& path_;
  Entry entry_;
  int depth_ = 0;
};

// A TTL with the units w, d, h, m and s in either case ("1W2d", "3h"), or a
// plain number of seconds.
std::optional<uint32_t> ParseTTL(std::string_view s) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  // The units add up, so "1W2d" is 604800 + 2 * 86400 = 777600.
  uint64_t total = 0;
  uint64_t number = 0;
  bool digits = false;
  bool units = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      digits = true;
      // Checked at each digit, so number cannot wrap and number * unit fits in 64 bits.
      if (number > 0xFFFFFFFFu) return std::nullopt;
      continue;
    }
    uint64_t unit = 0;
    switch (c | 0x20) {
      case 'w': unit = 604800; break;
      case 'd': unit = 86400; break;
      case 'h': unit = 3600; break;
      case 'm': unit = 60; break;
      case 's': unit = 1; break;
      default: return std::nullopt;
    }
    if (!digits) return std::nullopt;
    total += number * unit;
    number = 0;
    digits = false;
    units = true;
  }
  if (digits && units) return std::nullopt;  // "1h30": a trailing number needs its unit
  total += number;
  if (total > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<uint32_t>(total);
}

using pkg::strutil::ToUpper;

// Whether the name ends in a dot that no backslash escapes.
bool IsAbsolute(const std::string& name) {
  if (name.empty() || name.back() != '.') return false;
  size_t backslashes = 0;
  // An odd count of backslashes means that the last one escapes the dot: "a\." is relative, "a\\."
  // is absolute.
  for (size_t i = name.size() - 1; i > 0 && name[i - 1] == '\\'; --i) ++backslashes;
  return backslashes % 2 == 0;
}

std::string Complete(const std::string& name, const std::string& origin) {
  if (name == "@") return origin;
  if (IsAbsolute(name)) return name;
  return origin == "." ? name + "." : name + "." + origin;
}

// A domain name from its wire labels: special characters escaped, bytes that
// form valid UTF-8 kept raw, every other byte as \DDD.
std::string NamePresentation(const ldns_rdf* name) {
  const uint8_t* data = ldns_rdf_data(name);
  size_t size = ldns_rdf_size(name);
  std::string out;
  size_t pos = 0;
  while (pos < size && data[pos] != 0) {
    size_t len = data[pos++];
    if (pos + len > size) break;
    std::string_view label(reinterpret_cast<const char*>(data + pos), len);
    for (size_t i = 0; i < label.size();) {
      unsigned char c = label[i];
      if (c >= 0x80) {
        size_t n = Utf8SequenceLength(label, i);
        if (n > 0) {
          out.append(label.substr(i, n));
          i += n;
          continue;
        }
      }
      if (c == '.' || c == ';' || c == '(' || c == ')' || c == '\\' || c == '"') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c > 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        // A blank becomes "\032" and a lone byte 0xC3 "\195"; the fixed three digits keep a digit
        // that follows in the label apart from the escape.
        out += fmt::format("\\{:03d}", c);
      }
      ++i;
    }
    out += '.';
    pos += len;
  }
  return out.empty() ? "." : out;
}

// The record's data as ldns presents it: the presentation of each field,
// one blank between them, without ldns's comments.
std::string DataPresentation(const ldns_rr* rr, ldns_buffer* buffer) {
  // One buffer serves all records of a read, so the previous text is cleared first; the position
  // after writing is the length of the new text.
  ldns_buffer_clear(buffer);
  for (size_t i = 0; i < ldns_rr_rd_count(rr); ++i) {
    if (i > 0) ldns_buffer_write_u8(buffer, ' ');
    ldns_rdf2buffer_str(buffer, ldns_rr_rdf(rr, i));
  }
  return std::string(reinterpret_cast<const char*>(ldns_buffer_begin(buffer)), ldns_buffer_position(buffer));
}

std::string JoinComments(const std::vector<std::string>& comments) {
  std::string out;
  for (const auto& c : comments) {
    // The whole run of leading semicolons goes and the blank after it stays: ";; a" gives " a".
    size_t start = c.find_first_not_of(';');
    if (!out.empty()) out += ' ';
    out += start == std::string::npos ? std::string() : c.substr(start);
  }
  return out;
}

// Holds the state that passes from entry to entry. Read does not reset the owner or the TTLs, so
// one Reader serves one read.
class Reader {
 public:
  Reader(const std::string& path, std::string origin) : path_(path), origin_(std::move(origin)) {}

  Result<std::vector<ZoneRecord>> Read(std::string_view text) {
    origin_rdf_.reset(ldns_dname_new_frm_str(origin_.c_str()));
    if (!origin_rdf_) return clierrors::Newf("{}: invalid origin {}", path_, origin_);
    ORU_ASSIGN_OR_RETURN(std::vector<Line> lines, SplitLines(path_, text));
    std::vector<Entry> entries;
    EntrySplitter splitter(path_);
    std::vector<ZoneRecord> records;
    records.reserve(lines.size());
    for (const Line& line : lines) {
      ORU_RETURN_IF_ERROR(splitter.Add(line, entries));
      for (const Entry& e : entries) {
        // A blank before the "$" makes the entry an ordinary record, not a directive.
        if (!e.blank_owner && e.words[0][0] == '$') {
          ORU_RETURN_IF_ERROR(Directive(e));
          continue;
        }
        ORU_ASSIGN_OR_RETURN(ZoneRecord r, Record(e));
        records.push_back(std::move(r));
      }
      entries.clear();
    }
    ORU_RETURN_IF_ERROR(splitter.Finish());
    return records;
  }

 private:
  Error Directive(const Entry& e) {
    std::string name = ToUpper(e.words[0]);
    if (name == "$INCLUDE") return LineError(path_, e.line, "$INCLUDE is not supported");
    if (name != "$ORIGIN" && name != "$TTL") return LineError(path_, e.line, "unknown directive " + e.words[0]);
    if (e.words.size() != 2) return LineError(path_, e.line, name + " takes one value");
    if (name == "$TTL") {
      auto ttl = ParseTTL(e.words[1]);
      if (!ttl) return LineError(path_, e.line, "invalid TTL " + e.words[1]);
      default_ttl_ = *ttl;
      return nullptr;
    }
    // A relative value builds on the current origin: "$ORIGIN sub" under "zone.test." gives
    // "sub.zone.test.".
    std::string origin = Complete(e.words[1], origin_);
    RdfPtr rdf(ldns_dname_new_frm_str(origin.c_str()));
    if (!rdf) return LineError(path_, e.line, "invalid origin " + e.words[1]);
    // Text and parsed form change together, and only once the name has parsed: Complete uses the
    // text, ldns the parsed form for relative names in the data.
    origin_ = std::move(origin);
    origin_rdf_ = std::move(rdf);
    return nullptr;
  }

  Result<ZoneRecord> Record(const Entry& e) {
    size_t i = 0;
    if (e.blank_owner) {
      if (owner_.empty()) return LineError(path_, e.line, "no previous owner name");
    } else {
      // Stored already completed, so a later $ORIGIN does not alter the owner that blank-owner
      // entries inherit.
      owner_ = Complete(e.words[i++], origin_);
    }
    std::optional<uint32_t> ttl;
    std::string klass;
    // TTL and class may each appear once, in either order: "300 IN A" and "IN 300 A" read alike.
    // The first word that is neither is taken as the type.
    for (int n = 0; n < 2 && i < e.words.size(); ++n) {
      const std::string& w = e.words[i];
      if (!ttl && w[0] >= '0' && w[0] <= '9') {
        ttl = ParseTTL(w);
        if (!ttl) return LineError(path_, e.line, "invalid TTL " + w);
      } else if (klass.empty() && ldns_get_rr_class_by_name(w.c_str()) != 0 && ToUpper(w) != "ANY") {
        klass = w;
      } else {
        break;
      }
      ++i;
    }
    if (i >= e.words.size()) return LineError(path_, e.line, "missing record type");
    const std::string& type = e.words[i++];
    if (TypeByName(ToUpper(type)) == 0) return LineError(path_, e.line, "unknown record type " + type);
    // The record's own TTL wins, then $TTL, then the last TTL a record stated. After "$TTL 3600" a
    // record without one gets 3600 even if the record above it says 300.
    if (ttl) {
      last_ttl_ = ttl;
    } else if (default_ttl_) {
      ttl = default_ttl_;
    } else if (last_ttl_) {
      ttl = last_ttl_;
    } else {
      return LineError(path_, e.line, "no TTL for the record and no $TTL before it");
    }
    std::string line;
    line.append(owner_).append(" ").append(std::to_string(*ttl)).append(" ");
    line.append(klass.empty() ? "IN" : klass).append(" ").append(type);
    for (; i < e.words.size(); ++i) line.append(" ").append(e.words[i]);
    ldns_rr* parsed = nullptr;
    ldns_status status = ldns_rr_new_frm_str(&parsed, line.c_str(), *ttl, origin_rdf_.get(), nullptr);
    // Takes ownership before the status is looked at, so the returns below free the record.
    RrPtr rr(parsed);
    if (status != LDNS_STATUS_OK) return LineError(path_, e.line, RecordProblem(status));
    if (ldns_rr_get_type(rr.get()) == 0) return LineError(path_, e.line, "record type 0 is not allowed");
    ZoneRecord r{
        .owner = NamePresentation(ldns_rr_owner(rr.get())),
        .type = static_cast<uint16_t>(ldns_rr_get_type(rr.get())),
        .type_name = TypeName(ldns_rr_get_type(rr.get())),
        .ttl = ldns_rr_ttl(rr.get()),
        .data = DataPresentation(rr.get(), buffer_.get()),
        .comment = JoinComments(e.comments),
        .line = e.line,
    };
    return r;
  }

  const std::string& TypeName(ldns_rr_type type) {
    // Adds an empty string for a type met for the first time, so ldns is asked once per type. The
    // text ldns returns is allocated and must be freed here.
    auto [it, inserted] = type_names_.try_emplace(type);
    if (inserted) {
      char* name = ldns_rr_type2str(type);
      it->second = name ? name : "";
      free(name);
    }
    return it->second;
  }

  const std::string& path_;
  std::string origin_;
  RdfPtr origin_rdf_;
  std::unordered_map<int, std::string> type_names_;
  std::unique_ptr<ldns_buffer, decltype(&ldns_buffer_free)> buffer_{ldns_buffer_new(256), &ldns_buffer_free};
  std::string owner_;
  std::optional<uint32_t> default_ttl_;
  std::optional<uint32_t> last_ttl_;
};

}  // namespace

Error LineError(const std::string& path, int line, const std::string& reason) {
  return clierrors::Newf("{}:{}: {}", path, line, reason);
}

Result<std::vector<Line>> SplitLines(const std::string& path, std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    // Measured before the carriage return is cut, so that byte counts too; exactly 65536 bytes
    // still pass.
    if (end - pos > kMaxLineLength) return LineError(path, number, "line longer than 65536 bytes");
    std::string_view line = text.substr(pos, end - pos);
    // A carriage return goes only if a line feed follows; on a last line without one it stays in
    // the text.
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(Line{line, number});
    // Steps over the line feed, so "a\nb\n" gives two lines and no empty third.
    pos = end + 1;
  }
  return lines;
}

uint16_t TypeByName(const std::string& name) { return ldns_get_rr_type_by_name(name.c_str()); }

Result<std::vector<ZoneRecord>> ReadZoneRecords(const std::string& path, std::string_view text,
                                                const std::string& origin) {
  // The Reader keeps a reference to path, which holds because it lives only for this expression.
  return Reader(path, origin).Read(text);
}

}  // namespace cli::public_::dns::bindfile
