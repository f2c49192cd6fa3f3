/*
 * Gives the flag kinds their behaviour: binding to the command line, checking what was given, and
 * keeping what the fill needs. A flag is bound first, which hands the command line's set the
 * address of the flag's own value member, so the flag object has to stay in place until parsing is
 * done. Validate then checks that value against its bounds and, for some kinds, derives a parsed
 * or loaded form. The fill callback reads those members afterwards, so filling before Validate
 * would hand it missing parts or an empty file text. Errors from Validate carry the reason alone,
 * without the flag's name.
 */
#include "cli/pkg/public/zedoradeduve/endpoint/flag.h"

#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"

namespace cli::public_::zedoradeduve::endpoint {

namespace gp = google::protobuf;
namespace clierrors = framework::clierrors;

// Scans the table in its own order and returns the first match, still owned by the table. This
// FlagSet is the endpoint table, not the pkg::cmdline::FlagSet that parses arguments.
Flag* FlagSet::Find(const FlagName& name) const {
  for (Flag* f : Flags()) {
    if (f->Name() == name) return f;
  }
  return nullptr;
}

// IsSet depends on the pointer kept here: until it is found, the flag reports that it was not
// given. The secret test is copied into the command-line flag at this moment, so MarkSecretWhen
// has to come before Bind; a later call would not reach the flag already bound.
void FlagBase::Remember(pkg::cmdline::FlagSet& fs, const std::string& name) {
  flag_ = fs.Lookup(name);
  if (flag_ != nullptr && secret_) {
    flag_->secret_when = [secret = secret_](const pkg::cmdline::Flag&) { return secret(); };
  }
}

// A pattern that does not compile ends the process at construction, so Parse can rely on a usable
// expression and its errors concern the value alone.
RegexParser::RegexParser(const std::string& pattern) : re_(pattern) {
  if (!re_.ok()) {
    std::fprintf(stderr, "bad endpoint flag pattern %s: %s\n", pattern.c_str(), re_.error().c_str());
    std::abort();
  }
}

Result<std::vector<std::string>> RegexParser::Parse(const std::string& value) const {
  const int groups = re_.NumberOfCapturingGroups();
  // Slot 0 receives the whole match, hence one slot more than there are groups; the loop below
  // starts at 1 to leave it out. A pattern without groups therefore succeeds with an empty list.
  std::vector<re2::StringPiece> match(groups + 1);
  if (!re_.Match(value, 0, value.size(), RE2::UNANCHORED, match.data(), groups + 1)) {
    return clierrors::Newf("value does not match regular expression {}", re_.pattern());
  }
  std::vector<std::string> out;
  // A group that took no part has a null data pointer and becomes an empty text, which keeps later
  // groups at their index: "(x)?(b)" on "ab" gives "" and "b".
  for (int i = 1; i <= groups; ++i) out.emplace_back(match[i].data() ? std::string(match[i]) : std::string());
  return out;
}

namespace {

// The code point at `at` and its length in bytes; a byte that starts no
// valid sequence stands for itself.
std::pair<char32_t, size_t> DecodeUtf8(const std::string& s, size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  // The high bits of the lead byte give the length: 110 is two bytes, 1110 three, 11110 four.
  // Other bytes count as one, and so does a lead byte whose sequence would run past the end of the
  // text.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (at + len > s.size()) len = 1;
  if (len == 1) return {b, 1};
  // The mask drops the length marker, then each following byte adds six bits. For C3 A9 the lead
  // leaves 3, and 3 * 64 + 0x29 gives 0xE9.
  char32_t c = b & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  return {c, len};
}

}  // namespace

// Walks the text by code point, so a delimiter outside ASCII is compared whole and the bytes of a
// longer character are copied together. The escape state lasts for exactly one character; with ':'
// and two components, a\:b:c gives "a:b" and "c".
Result<std::vector<std::string>> DelimiterSplitter::Parse(const std::string& value) const {
  std::vector<std::string> out;
  std::string current;
  bool escape = false;
  for (size_t at = 0; at < value.size();) {
    auto [c, len] = DecodeUtf8(value, at);
    if (escape) {
      if (c != '\\' && c != delimiter_) {
        // The offset counts bytes from the start and points at the escaped character, not at the
        // backslash: a\x:b reports 2.
        return clierrors::Newf("unknown escaped character {} at offset {}", value.substr(at, len), at);
      }
      current.append(value, at, len);
      escape = false;
    } else if (c == '\\') {
      escape = true;
    } else if (c == delimiter_) {
      out.push_back(std::move(current));
      // A moved-from string has an unspecified content, so it is cleared before the next component
      // is collected.
      current.clear();
    } else {
      current.append(value, at, len);
    }
    at += len;
  }
  if (escape) return clierrors::Newf("unterminated backslash escape sequence at offset {}", value.size());
  // The last component has no delimiter after it and is added here, even when empty. So "a:" has
  // two components, and an empty value has one rather than none.
  out.push_back(std::move(current));
  if (static_cast<int>(out.size()) != expected_components_) {
    return clierrors::Newf("expected {} components, got {}", expected_components_, out.size());
  }
  return out;
}

namespace {

Error CheckLength(const std::string& value, const Bounds& b) {
  const auto size = static_cast<int64_t>(value.size());
  if (b.min_length != 0 && size < b.min_length) {
    return clierrors::Newf("value must not be shorter than {} characters", b.min_length);
  }
  if (b.max_length != 0 && size > b.max_length) {
    return clierrors::Newf("value must not be longer than {} characters", b.max_length);
  }
  return nullptr;
}

}  // namespace

StringFlag::StringFlag(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted,
                       TableCheck check_conflicts, StringFill fill, Bounds bounds, std::shared_ptr<Parser> parser)
    : FlagBase(std::move(name), std::move(short_name), std::move(usage), std::move(on_omitted),
               std::move(check_conflicts)),
      fill_(std::move(fill)),
      bounds_(bounds),
      parser_(std::move(parser)) {}

void StringFlag::Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
                      const std::string& usage) {
  fs.String(&value_, name, short_name, "", usage);
  Remember(fs, name);
}

// The length is checked before the parser runs. Without a parser the parsed list stays empty, so
// such a flag's fill has to work from the raw value.
Error StringFlag::Validate() {
  ORU_RETURN_IF_ERROR(CheckLength(value_, bounds_));
  if (parser_ != nullptr) {
    auto parsed = parser_->Parse(value_);
    if (!parsed.ok()) return clierrors::Newf("cannot parse value {}: {}", value_, parsed.error()->Text());
    parsed_values_ = std::move(*parsed);
  }
  return nullptr;
}

IndirectStringFlag::IndirectStringFlag(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted,
                                       TableCheck check_conflicts, StringFill fill,
                                       std::function<const google::protobuf::FieldDescriptor*()> fills, Bounds bounds)
    : FlagBase(std::move(name), std::move(short_name), std::move(usage), std::move(on_omitted),
               std::move(check_conflicts)),
      fill_(std::move(fill)),
      fills_(std::move(fills)),
      bounds_(bounds) {}

void IndirectStringFlag::Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
                              const std::string& usage) {
  fs.String(&file_path_, name, short_name, "", usage);
  Remember(fs, name);
}

// Replaces the path given on the command line by the file's text as the flag's value. The value is
// assigned after the last check, so a refused file leaves it as it was.
Error IndirectStringFlag::Validate() {
  auto content =
      pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), file_path_, pkg::fs::InputKind::kKeyOrCertificate);
  if (!content.ok()) {
    const auto* e = fendral::errors::As<pkg::fs::PathError>(content.error());
    // The reason comes from the most specific source at hand: the system error text when there is
    // an error number, else the path error's own reason, else the whole error text. The verb is
    // "open" when the open itself failed and "read" in other cases.
    const std::string why = !e ? content.error()->Text() : e->errnum() ? pkg::fs::ErrnoText(e->errnum()) : e->reason();
    return clierrors::Newf("cannot {} {}: {}", e && e->op() == "open" ? "open" : "read", file_path_, why);
  }
  // The flag is named above the reason (FlagError).
  const std::string what = "file '" + file_path_ + "'";
  const google::protobuf::FieldDescriptor* fills = fills_();
  ORU_RETURN_IF_ERROR(cmdcommon::CheckFileContent(what, fills, *content));
  ORU_RETURN_IF_ERROR(cmdcommon::CheckFileText(what, *content, fills));
  // The bounds apply to the content, not to the path, and a final line end counts towards the
  // length.
  ORU_RETURN_IF_ERROR(CheckLength(*content, bounds_));
  value_ = std::move(*content);
  return nullptr;
}

RepeatedStringFlag::RepeatedStringFlag(FlagName name, std::string short_name, std::string usage,
                                       TableCheck on_omitted, TableCheck check_conflicts, RepeatedFill fill,
                                       Bounds bounds, std::shared_ptr<Parser> item_parser)
    : FlagBase(std::move(name), std::move(short_name), std::move(usage), std::move(on_omitted),
               std::move(check_conflicts)),
      fill_(std::move(fill)),
      bounds_(bounds),
      item_parser_(std::move(item_parser)) {}

void RepeatedStringFlag::Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
                              const std::string& usage) {
  fs.StringArray(&value_, name, short_name, {}, usage);
  Remember(fs, name);
}

// The number of items is checked before any single item, so a list that is too long is reported as
// such even when its items are also bad. Item numbers in the messages start at 0.
Error RepeatedStringFlag::Validate() {
  const auto items = static_cast<int64_t>(value_.size());
  if (bounds_.min_items != 0 && items < bounds_.min_items) {
    return clierrors::Newf("at least {} items must be specified", bounds_.min_items);
  }
  if (bounds_.max_items != 0 && items > bounds_.max_items) {
    return clierrors::Newf("at most {} items must be specified", bounds_.max_items);
  }
  // Cleared so that a second call does not append to the first one's result. With an item parser,
  // entry i of the parsed list belongs to value i; without one the list stays empty.
  parsed_values_.clear();
  for (size_t i = 0; i < value_.size(); ++i) {
    const auto size = static_cast<int64_t>(value_[i].size());
    if (bounds_.min_item_length != 0 && size < bounds_.min_item_length) {
      return clierrors::Newf("value #{} is shorter than {} characters", i, bounds_.min_item_length);
    }
    if (bounds_.max_item_length != 0 && size > bounds_.max_item_length) {
      return clierrors::Newf("value #{} is longer than {} characters", i, bounds_.max_item_length);
    }
    if (item_parser_ != nullptr) {
      auto parsed = item_parser_->Parse(value_[i]);
      if (!parsed.ok()) {
        return clierrors::Newf("cannot parse value #{} ({}): {}", i, value_[i], parsed.error()->Text());
      }
      parsed_values_.push_back(std::move(*parsed));
    }
  }
  return nullptr;
}

Int64Flag::Int64Flag(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted,
                     TableCheck check_conflicts, Int64Fill fill, Bounds bounds)
    : FlagBase(std::move(name), std::move(short_name), std::move(usage), std::move(on_omitted),
               std::move(check_conflicts)),
      fill_(std::move(fill)),
      bounds_(bounds) {}

void Int64Flag::Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
                     const std::string& usage) {
  fs.Int64(&value_, name, short_name, 0, usage);
  Remember(fs, name);
}

// Both limits are inclusive: with 1 and 65535, the value 0 fails the first test and 65535 passes
// the second. A bound of 0 is skipped, so negative values pass when no minimum is set.
Error Int64Flag::Validate() {
  if (bounds_.min_value != 0 && value_ < bounds_.min_value) {
    return clierrors::Newf("value must not be smaller than {}", bounds_.min_value);
  }
  if (bounds_.max_value != 0 && value_ > bounds_.max_value) {
    return clierrors::Newf("value must not be greater than {}", bounds_.max_value);
  }
  return nullptr;
}

BoolFlag::BoolFlag(FlagName name, std::string short_name, std::string usage, TableCheck on_omitted,
                   TableCheck check_conflicts, BoolFill fill)
    : FlagBase(std::move(name), std::move(short_name), std::move(usage), std::move(on_omitted),
               std::move(check_conflicts)),
      fill_(std::move(fill)) {}

void BoolFlag::Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
                    const std::string& usage) {
  // The default false cannot be told from a given false by the value; IsSet reads the flag's
  // changed mark instead, so --name=false counts as given.
  fs.Bool(&value_, name, short_name, false, usage);
  Remember(fs, name);
}

std::string CanonizeSchemaObjectType(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '-') c = '_';
    // The cast to unsigned char is required: tolower is undefined for negative values, which a
    // plain char can hold for bytes above 0x7F.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool SetEnumFieldByName(gp::Message& message, const std::string& field, int number) {
  const gp::FieldDescriptor* f = message.GetDescriptor()->FindFieldByName(field);
  // Reflection treats a setter used on a field of the wrong type or on a repeated field as a fatal
  // error, so both are ruled out before the call, along with an unknown name.
  if (f == nullptr || f->type() != gp::FieldDescriptor::TYPE_ENUM || f->is_repeated()) return false;
  message.GetReflection()->SetEnumValue(&message, f, number);
  return true;
}

std::vector<std::string> ListMessageFields(const gp::Descriptor* descriptor) {
  std::vector<std::string> out;
  // The index is the field's position in the message, not its field number, so gaps in the
  // numbering do not matter.
  for (int i = 0; i < descriptor->field_count(); ++i) out.push_back(descriptor->field(i)->name());
  return out;
}

}  // namespace cli::public_::zedoradeduve::endpoint
