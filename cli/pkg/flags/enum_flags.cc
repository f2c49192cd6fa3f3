/*
 * Connects command-line flags to protobuf enumerations through targets, which are sets of
 * callbacks that read and write the bound variable by number. EnumInfos copies the names and
 * numbers from the descriptor and translates between them and what the user types. EnumValue and
 * EnumListValue combine a target with such a table, and the Var functions store the default and
 * register the value. A wrong binding or an unknown stored number aborts the program, whereas bad
 * user input comes back as an error.
 */
#include "cli/pkg/flags/enum_flags.h"

#include <algorithm>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fatal/fatal.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::flags {

using fendral::errors::Error;
using google::protobuf::FieldDescriptor;
namespace clierrors = cli::framework::clierrors;

namespace {

std::string Join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

}  // namespace

EnumTarget EnumTarget::Field(google::protobuf::Message* message, std::string_view field_name) {
  const FieldDescriptor* f = message->GetDescriptor()->FindFieldByName(std::string(field_name));
  if (!f || f->is_repeated() || f->cpp_type() != FieldDescriptor::CPPTYPE_ENUM) {
    pkg::fatal::Abort(fmt::format("an enum flag needs a single enumeration field: {} of {} is not one", field_name,
                                  message->GetDescriptor()->full_name()));
  }
  // The callbacks hold the raw message pointer, so the message must outlive the target and any
  // flag made from it.
  return {f->enum_type(), [message, f] { return message->GetReflection()->GetEnumValue(*message, f); },
          [message, f](int n) { message->GetReflection()->SetEnumValue(message, f, n); }};
}

EnumListTarget EnumListTarget::Of(google::protobuf::RepeatedField<int>* var,
                                  const google::protobuf::EnumDescriptor* type) {
  return {type, [var] { return static_cast<size_t>(var->size()); },
          [var](size_t i) { return var->Get(static_cast<int>(i)); }, [var] { var->Clear(); },
          [var](int n) { var->Add(n); }};
}

std::string EnumUserForm(std::string_view name) {
  std::string out(name);
  // The cast matters: passing a negative char to tolower is undefined behaviour.
  for (char& c : out) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Underscores pass through unchanged, so "rsa-2048" and "Rsa_2048" both become RSA_2048. The
// lookup that follows is exact and relies on upper-case schema names.
std::string EnumNameFromUser(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

EnumInfos::EnumInfos(const google::protobuf::EnumDescriptor* descriptor) {
  for (int i = 0; i < descriptor->value_count(); ++i) {
    const auto* v = descriptor->value(i);
    infos_.push_back({v->name(), "", v->number()});
  }
  // Names that share a number keep their declaration order, so the first one declared is the one
  // AliasOrName shows.
  std::stable_sort(infos_.begin(), infos_.end(), [](const Info& a, const Info& b) { return a.number < b.number; });
}

// The common prefix starts as the whole first name and shrinks against each name in turn.
// DISK_TYPE_UNSPECIFIED and DISK_TYPE_SSD share 10 characters, which leaves the alias SSD. The cut
// ignores word boundaries: ACTIVE and ARCHIVED become CTIVE and RCHIVED.
void EnumInfos::SetAliasWithoutCommonPrefix() {
  size_t prefix = 0;
  if (infos_.size() >= 2) {
    size_t shortest = infos_[0].name.size();
    prefix = infos_[0].name.size();
    for (const auto& info : infos_) {
      shortest = std::min(shortest, info.name.size());
      size_t k = 0;
      while (k < prefix && k < info.name.size() && info.name[k] == infos_[0].name[k]) ++k;
      prefix = k;
    }
    // If one name is itself the prefix, its alias would be empty, and empty means no alias
    // elsewhere, so no value gets one.
    if (prefix >= shortest) prefix = 0;
  }
  if (prefix == 0) return;
  for (auto& info : infos_) info.alias = info.name.substr(prefix);
}

std::optional<int> EnumInfos::Number(std::string_view text) const {
  // Missing aliases are stored as empty strings, so without this check empty text would match the
  // first value that has none.
  if (text.empty()) return std::nullopt;
  for (const auto& info : infos_) {
    if (info.name == text || info.alias == text) return info.number;
  }
  return std::nullopt;
}

std::optional<std::string> EnumInfos::AliasOrName(int number) const {
  for (const auto& info : infos_) {
    if (info.number == number) return info.alias.empty() ? info.name : info.alias;
  }
  return std::nullopt;
}

void EnumInfos::UserStrings(std::vector<std::string>* names, std::vector<std::string>* aliases) const {
  for (const auto& info : infos_) {
    std::string user = EnumUserForm(info.name);
    // Left out of help by name, not by number; Number still accepts such a value.
    if (user.find("unspecified") != std::string::npos) continue;
    names->push_back("'" + user + "'");
    if (!info.alias.empty()) aliases->push_back("'" + EnumUserForm(info.alias) + "'");
  }
}

std::string EnumInfos::ValuesText() const {
  std::vector<std::string> names, aliases;
  UserStrings(&names, &aliases);
  std::string out = " Values:";
  for (const auto& n : names) out += " " + n + ",";
  if (out.back() == ',') out.pop_back();
  return out;
}

// The descriptor is read from target_ because the parameter has already been moved from; this
// needs target_ to be declared before infos_.
EnumValue::EnumValue(EnumTarget target, bool aliases) : target_(std::move(target)), infos_(target_.descriptor) {
  if (aliases) infos_.SetAliasWithoutCommonPrefix();
}

std::string EnumValue::String() const {
  int n = target_.get();
  // Zero prints as empty text, which Set turns back into zero.
  if (n == 0) return "";
  auto name = infos_.AliasOrName(n);
  if (!name) pkg::fatal::Abort(fmt::format("unexpected enum number set: {}", n));
  return EnumUserForm(*name);
}

Error EnumValue::Set(const std::string& text) {
  if (text.empty()) {
    target_.set(0);
    return nullptr;
  }
  if (auto n = infos_.Number(EnumNameFromUser(text))) {
    target_.set(*n);
    return nullptr;
  }
  std::vector<std::string> names, aliases;
  infos_.UserStrings(&names, &aliases);
  std::string values = "[" + Join(names, ", ") + "]";
  if (!aliases.empty()) values = fmt::format("{}, aliases: [{}]", values, Join(aliases, ", "));
  return clierrors::Newf("Unexpected enum value, possible values: {}.\nAny case and underscores are allowed.", values);
}

// Aliases are never set up here, so list items must be full names.
EnumListValue::EnumListValue(EnumListTarget target) : target_(std::move(target)), infos_(target_.descriptor) {}

std::string EnumListValue::String() const {
  std::vector<std::string> items;
  for (size_t i = 0; i < target_.size(); ++i) {
    int n = target_.at(i);
    auto name = infos_.AliasOrName(n);
    if (!name) pkg::fatal::Abort(fmt::format("unexpected value: {}", n));
    items.push_back("'" + EnumUserForm(*name) + "'");
  }
  return "[" + Join(items, ", ") + "]";
}

Error EnumListValue::Set(const std::string& text) {
  // The first call drops the default and later calls append, so repeated flags add up. This
  // happens before parsing, so even a failed first call empties the target.
  if (!set_) {
    set_ = true;
    target_.reset();
  }
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    // Pieces are not trimmed: "hdfs, yarn" fails at " yarn". Empty text is one empty piece and
    // fails as well, so it cannot clear the list.
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    auto n = infos_.Number(EnumNameFromUser(item));
    if (!n) return clierrors::Quotingf("Unexpected enum value {}", pkg::strutil::Input(text));
    if (*n == 0) return clierrors::Quotingf("Unspecified enum value '{}' is not allowed", pkg::strutil::Input(text));
    // Pieces are stored as they are read, so those before a bad one stay in the target after the
    // error.
    target_.append(*n);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return nullptr;
}

namespace {

void BindEnum(SetVar& fs, EnumTarget target, std::string_view name, int def, bool aliases, std::string_view usage,
              EnumOptions options) {
  // Must come before the target is moved into the value; the flag's default text then shows `def`.
  target.set(def);
  auto value = std::make_shared<EnumValue>(std::move(target), aliases);
  std::string text(usage);
  // Read the table before `value` is moved into Var.
  if (!options.ignore_values_in_usage) text += value->infos().ValuesText();
  fs.Var(std::move(value), name, text);
}

}  // namespace

void EnumVar(SetVar& fs, EnumTarget target, std::string_view name, int def, std::string_view usage,
             EnumOptions options) {
  BindEnum(fs, std::move(target), name, def, false, usage, options);
}

void TrimmedEnumVar(SetVar& fs, EnumTarget target, std::string_view name, int def, std::string_view usage,
                    EnumOptions options) {
  BindEnum(fs, std::move(target), name, def, true, usage, options);
}

void EnumListVar(SetVar& fs, EnumListTarget target, std::string_view name, const std::vector<int>* def,
                 std::string_view usage) {
  if (def) {
    target.reset();
    // Defaults go straight to the target and not through Set, so set_ stays false and the first
    // occurrence on the command line replaces them.
    for (int n : *def) target.append(n);
  }
  fs.Var(std::make_shared<EnumListValue>(std::move(target)), name, usage);
}

}  // namespace cli::flags
