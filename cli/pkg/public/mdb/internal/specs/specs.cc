/*
 * Turns key=value specifications and command flags into protobuf messages, driven by tables of
 * rows. Bind checks a row, finds its field through the message's descriptor and declares a flag
 * value that writes into the target by reflection. The spec classes build on this: BindFlags makes
 * a fresh message and binds the rows to it, and FlagsParsed, which must follow, takes the result
 * over. MaintenanceWindowSpec adds rules between keys, checked only when Window or UpdateWindow is
 * called. Rows that do not fit their message abort the program at binding.
 */
#include "cli/pkg/public/mdb/internal/specs/specs.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <google/protobuf/descriptor.h>

#include <fmt/format.h>

#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/values.h"
#include "cli/pkg/public/mdb/internal/wrappers/wrappers.h"
#include "cli/pkg/resourcecmd/field.h"
#include "pkg/cmdline/flag_values.h"
#include "pkg/fatal/fatal.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/numbers.h"

namespace cli::public_::mdb::specs {

namespace {

namespace gp = google::protobuf;
using resourcecmd::ValueType;

// Makes an empty message of the protobuf type with this full name. The caller owns it; the
// prototype stays with the registry.
std::unique_ptr<gp::Message> NewOf(const std::string& type) {
  return std::unique_ptr<gp::Message>(pkg::protoregistry::Prototype(type)->New());
}

// The message field a dotted path names in `type`.
const gp::FieldDescriptor* TopField(const gp::Descriptor* type, const std::string& path) {
  // Without a dot, find gives npos and substr returns the whole path, so `settings.lock_timeout`
  // yields `settings` and `priority` yields itself.
  return type->FindFieldByName(path.substr(0, path.find('.')));
}

}  // namespace

RowSpecs::RowSpecs(std::string type, const std::vector<resourcecmd::Field>& rows)
    : type_(std::move(type)), rows_(rows) {}

// Each use writes into a message of its own, so a key left out of the second use does not inherit
// the first one's value. The bound flag values refer to *current_, which has to stay alive while
// they are in use.
void RowSpecs::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  current_ = NewOf(type_);
  specs::Bind(*fs, *current_, rows_);
}

// Leaves current_ null, so another BindFlags has to come before the next call. The uses are kept
// in the order they were parsed.
void RowSpecs::FlagsParsed() { specs_.push_back(std::move(current_)); }

ObjectSpec::ObjectSpec(std::string type, const std::vector<resourcecmd::Field>& rows, std::string prefix)
    : type_(std::move(type)), rows_(rows), prefix_(std::move(prefix)) {}

// The flag set is kept because FlagsParsed has to ask it which keys were given; the message alone
// cannot always tell a key set to zero from one left out.
void ObjectSpec::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs_ = fs;
  temp_ = NewOf(type_);
  specs::Bind(*fs, *temp_, rows_);
}

// Rebuilds parsed_ and paths_ from nothing, so after several uses only the last one counts. A
// given key gets its path even when its value is the default: `priority=0` in an int64 field
// without presence leaves nothing in parsed_, and only the path shows that it was given.
void ObjectSpec::FlagsParsed() {
  parsed_ = NewOf(type_);
  paths_.clear();
  const gp::Reflection* r = temp_->GetReflection();
  for (const resourcecmd::Field& row : rows_) {
    if (!fs_->Changed(row.flag)) continue;
    const std::string field = specs::FieldOf(row);
    paths_.push_back(prefix_ + field);
    // For a dotted row the unit copied is the top-level field: `settings.lock_timeout` brings over
    // `settings` as a whole.
    const gp::FieldDescriptor* f = TopField(temp_->GetDescriptor(), field);
    // Copy the one field: a message holding only it, merged in.
    std::unique_ptr<gp::Message> one(temp_->New());
    one->CopyFrom(*temp_);
    std::vector<const gp::FieldDescriptor*> all;
    // ListFields reports only fields that are set. They are collected first, so clearing fields
    // does not disturb the walk.
    r->ListFields(*one, &all);
    for (const gp::FieldDescriptor* other : all) {
      if (other != f) one->GetReflection()->ClearField(one.get(), other);
    }
    parsed_->MergeFrom(*one);
  }
}

// Unlike paths_, this covers every row, given or not.
std::vector<std::string> ObjectSpec::AllPaths() const {
  std::vector<std::string> paths;
  for (const auto& row : rows_) paths.push_back(prefix_ + specs::FieldOf(row));
  return paths;
}

// weekly_rows_ reads the member texts_, because the parameter has already been moved from. This
// needs texts_ to be declared before weekly_rows_ in the class, as members are initialized in
// declaration order.
MaintenanceWindowSpec::MaintenanceWindowSpec(std::string window_type, bool full_stops, bool sticky_hour,
                                             MaintenanceTexts texts)
    : window_type_(std::move(window_type)),
      full_stops_(full_stops),
      texts_(std::move(texts)),
      weekly_rows_({{.flag = "hour", .type = ValueType::kInteger, .usage = texts_.hour_usage},
                    {.flag = "day", .type = ValueType::kEnum, .usage = texts_.day_usage}}),
      sticky_hour_(sticky_hour) {}

namespace {

// Finds the type of the weekly part through the window's own field, so a caller names only the
// window type. That type must have a message field called `weekly_maintenance_window`.
const gp::Descriptor* WeeklyType(const std::string& window_type) {
  return pkg::protoregistry::Prototype(window_type)
      ->GetDescriptor()
      ->FindFieldByName("weekly_maintenance_window")
      ->message_type();
}

}  // namespace

// type_ and weekly_ start afresh with each use. What must survive from one use to the next, such
// as last_hour_, is left alone here.
void MaintenanceWindowSpec::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs_ = fs;
  type_.clear();
  weekly_.reset(pkg::protoregistry::Prototype(WeeklyType(window_type_)->full_name())->New());
  fs->StringVar(&type_, "type", "", texts_.type_usage);
  specs::Bind(*fs, *weekly_, weekly_rows_);
}

// Copies the finished use into the parsed_ members, which Window reads, so that a later BindFlags
// can reset type_ and weekly_ without touching them.
void MaintenanceWindowSpec::FlagsParsed() {
  parsed_type_ = type_;
  parsed_weekly_.reset(weekly_->New());
  parsed_weekly_->CopyFrom(*weekly_);
  ++uses_;
  // These two describe the latest use only, whereas hour_given_ below stays true once any use has
  // named an hour.
  named_hour_ = fs_->Changed("hour");
  named_day_or_hour_ = fs_->Changed("day") || named_hour_;
  if (named_hour_) {
    hour_given_ = true;
    hour_use_ = uses_;
    last_hour_ = parsed_weekly_->GetReflection()->GetInt64(*parsed_weekly_,
                                                          parsed_weekly_->GetDescriptor()->FindFieldByName("hour"));
  }
}

// Checks the latest use and builds the window from it. A null message without an error means that
// there is no window to send: no use was parsed, or the type was empty.
fendral::errors::Result<std::unique_ptr<gp::Message>> MaintenanceWindowSpec::Window() const {
  using framework::clierrors::New;
  using framework::clierrors::Newf;
  const std::string stop = full_stops_ ? "." : "";
  if (!parsed_weekly_ || parsed_type_.empty()) return std::unique_ptr<gp::Message>();
  const gp::Descriptor* weekly = parsed_weekly_->GetDescriptor();
  const gp::Reflection* r = parsed_weekly_->GetReflection();
  // With sticky_hour_ the hour is the last one named in any use. Given hour=5 in a first use and
  // only type and day in a second, the hour is 5; without sticky_hour_ it is 0 and the weekly
  // check refuses it.
  const int64_t hour = sticky_hour_ ? last_hour_ : r->GetInt64(*parsed_weekly_, weekly->FindFieldByName("hour"));
  const int day = r->GetEnumValue(*parsed_weekly_, weekly->FindFieldByName("day"));
  auto window = NewOf(window_type_);
  const gp::Reflection* wr = window->GetReflection();
  if (parsed_type_ == "anytime") {
    // With sticky_hour_ a named hour is refused even when it is 0, and so is one from an earlier
    // use. Otherwise only values other than zero can be noticed, so hour=0 passes.
    if ((sticky_hour_ && hour_given_) || hour != 0 || day != 0) return New(texts_.anytime_error);
    // The call is made for its effect: it marks the empty `anytime` message as present in the
    // window.
    wr->MutableMessage(window.get(), window->GetDescriptor()->FindFieldByName("anytime"));
    return window;
  }
  if (parsed_type_ == "weekly") {
    // Comes before the range check, so that a missing hour gets its own message and is not
    // reported as an hour out of range.
    if (sticky_hour_ && !hour_given_) return Newf("'hour' should be specified with weekly maintenance type{}", stop);
    // hour_error is itself a format string that may place the hour; day_error below is used as it
    // stands. Hours run from 1 to 24, so 0 is refused and 24 accepted.
    if (hour < 1 || hour > 24) return New(fmt::format(fmt::runtime(texts_.hour_error), hour) + stop);
    if (day == 0) return New(texts_.day_error + stop);
    gp::Message* out =
        wr->MutableMessage(window.get(), window->GetDescriptor()->FindFieldByName("weekly_maintenance_window"));
    out->CopyFrom(*parsed_weekly_);
    // The copy carries the latest use's own hour, which is 0 if that use named none, so the
    // effective hour is written over it.
    out->GetReflection()->SetInt64(out, weekly->FindFieldByName("hour"), hour);
    return window;
  }
  return UnknownType();
}

// Stricter than Window, which would silently return null for a day or an hour without a type. Here
// that is an error, and everything else goes on to Window.
fendral::errors::Result<std::unique_ptr<gp::Message>> MaintenanceWindowSpec::UpdateWindow() const {
  // True when the hour in force comes from an earlier use and not the latest. The message then
  // says which use it came from, since the user may not see an hour in the text just given.
  const bool carried = sticky_hour_ && hour_given_ && !named_hour_;
  if (parsed_weekly_ && parsed_type_.empty() && (named_day_or_hour_ || carried)) {
    std::string text = "a maintenance window given a day or an hour needs type=weekly";
    if (carried) {
      text += fmt::format(" (its hour {} carries over from use {} of --maintenance-window)", last_hour_, hour_use_);
    }
    return framework::clierrors::New(text);
  }
  return Window();
}

// unknown_error is a format string that receives the type as the user wrote it.
fendral::errors::Error MaintenanceWindowSpec::UnknownType() const {
  return framework::clierrors::New(fmt::format(fmt::runtime(texts_.unknown_error), parsed_type_) +
                                   (full_stops_ ? "." : ""));
}

namespace {

namespace gp = google::protobuf;
using fendral::errors::Error;
using FD = gp::FieldDescriptor;
using resourcecmd::Field;
using resourcecmd::ValueType;

// A flag value that writes one field of a message.
class FieldValue : public pkg::cmdline::FlagValue {
 public:
  // Holds a reference, not a copy: the message must outlive the value and must not be replaced
  // while the value is in use.
  FieldValue(gp::Message& m, const FD* f) : m_(m), f_(f) {}

 protected:
  const gp::Reflection& r() const { return *m_.GetReflection(); }
  gp::Message& m_;
  const FD* f_;
};

class StringField : public FieldValue {
 public:
  using FieldValue::FieldValue;
  std::string String() const override { return r().GetString(m_, f_); }
  Error Set(const std::string& text) override {
    r().SetString(&m_, f_, text);
    return nullptr;
  }
  std::string Type() const override { return "string"; }
  std::vector<std::string> GivenTexts(const std::string& text) const override { return {text}; }
};

// A switch's text: in the spec's forms through the spec's own value, else
// through the command line's.
Error ParseBool(const std::string& text, bool spec_forms, bool* v) {
  // Both parsers write through v, and the callers pass a local, so a text that fails to parse
  // never reaches the message.
  if (spec_forms) return keyvalue::BoolValue(v).Set(text);
  return pkg::cmdline::BoolValue(v).Set(text);
}

class BoolField : public FieldValue, public keyvalue::NoValue {
 public:
  BoolField(gp::Message& m, const FD* f, bool spec_forms) : FieldValue(m, f), spec_forms_(spec_forms) {}
  std::string String() const override { return r().GetBool(m_, f_) ? "true" : "false"; }
  Error Set(const std::string& text) override {
    bool v = false;
    ORU_RETURN_IF_ERROR(ParseBool(text, spec_forms_, &v));
    r().SetBool(&m_, f_, v);
    return nullptr;
  }
  // A key without `=value` goes through the same parsing as the text "true".
  Error SetNoValue() override { return Set("true"); }
  std::string Type() const override { return "bool"; }

 private:
  bool spec_forms_;
};

// A google.protobuf.BoolValue, made when the key or flag is given.
class BoolWrapperField : public FieldValue, public keyvalue::NoValue {
 public:
  BoolWrapperField(gp::Message& m, const FD* f, bool spec_forms) : FieldValue(m, f), spec_forms_(spec_forms) {}
  std::string String() const override {
    // An absent wrapper shows as false, and looking at it does not create it.
    if (!r().HasField(m_, f_)) return "false";
    const gp::Message& w = r().GetMessage(m_, f_);
    return w.GetReflection()->GetBool(w, w.GetDescriptor()->FindFieldByName("value")) ? "true" : "false";
  }
  Error Set(const std::string& text) override {
    bool v = false;
    ORU_RETURN_IF_ERROR(ParseBool(text, spec_forms_, &v));
    // MutableMessage creates the wrapper even when v is false, which keeps an explicit false
    // distinct from a field never given.
    gp::Message* w = r().MutableMessage(&m_, f_);
    w->GetReflection()->SetBool(w, w->GetDescriptor()->FindFieldByName("value"), v);
    return nullptr;
  }
  Error SetNoValue() override { return Set("true"); }
  std::string Type() const override { return "bool"; }

 private:
  bool spec_forms_;
};

class ByteSizeField : public FieldValue {
 public:
  using FieldValue::FieldValue;
  std::string String() const override { return flags::FormatByteSize(r().GetInt64(m_, f_)); }
  Error Set(const std::string& text) override {
    int64_t v = 0;
    // Parsed into a local first, so the field changes only on success.
    ORU_RETURN_IF_ERROR(flags::ByteSizeValue(&v, "GB").Set(text));
    r().SetInt64(&m_, f_, v);
    return nullptr;
  }
  std::string Type() const override { return "byteSize"; }
};

class Int64Field : public FieldValue {
 public:
  using FieldValue::FieldValue;
  std::string String() const override { return std::to_string(r().GetInt64(m_, f_)); }
  Error Set(const std::string& text) override {
    // Base 0 takes the base from the prefix, so 0x10 is 16 and 10 is ten.
    ORU_ASSIGN_OR_RETURN(int64_t v, pkg::strutil::ParseInt(text, 0, 64));
    r().SetInt64(&m_, f_, v);
    return nullptr;
  }
  std::string Type() const override { return "int64"; }
};

// Used for rows that disagree with the message type, a mistake in the program's tables that no
// user input can cause.
[[noreturn]] void Die(const gp::Message& m, const Field& row) {
  pkg::fatal::Abort("property " + row.flag + ": " + m.GetDescriptor()->full_name() + " has no fitting field " +
                    FieldOf(row));
}

// A repeated message field that takes one element per item, the item in
// its first field; the first use replaces what the field held.
class ItemListField : public FieldValue {
 public:
  using FieldValue::FieldValue;
  std::string String() const override {
    std::string out = "[";
    for (int i = 0; i < r().FieldSize(m_, f_); ++i) {
      const gp::Message& item = r().GetRepeatedMessage(m_, f_, i);
      if (i) out += ",";
      // field(0) is the first field declared in the element's type. It must be a string, as both
      // reading here and writing in Set rely on it.
      out += item.GetReflection()->GetString(item, item.GetDescriptor()->field(0));
    }
    return out + "]";
  }
  Error Set(const std::string& text) override {
    // Only the first use clears the list. With [x] already in the field, a use of `a,b` gives
    // [a,b], and a further use of `c` gives [a,b,c].
    if (!changed_) r().ClearField(&m_, f_);
    changed_ = true;
    for (const std::string& item : Items(text)) {
      gp::Message* element = r().AddMessage(&m_, f_);
      element->GetReflection()->SetString(element, element->GetDescriptor()->field(0), item);
    }
    return nullptr;
  }
  std::string Type() const override { return "[val1,val2,...]"; }
  std::vector<std::string> GivenTexts(const std::string& text) const override { return Items(text); }

 private:
  // The items of one use: split at every comma, blanks and tabs trimmed.
  static std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    // Runs once more than there are commas: "a, b" gives "a" and "b", "a," gives "a" and an empty
    // item, and an empty text gives one empty item.
    while (true) {
      const size_t comma = text.find(',', start);
      std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      item.erase(0, item.find_first_not_of(" \t"));
      // For an item of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
      // erase leaves it empty.
      item.erase(item.find_last_not_of(" \t") + 1);
      items.push_back(std::move(item));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return items;
  }
  bool changed_ = false;
};

// A value whose field sits in a message field of `root`, made on first use.
class NestedValue : public pkg::cmdline::FlagValue {
 public:
  // Builds the same path in a scratch message and makes a value there. Type and default can then
  // be shown without creating anything in root_, and a wrong last name in the path aborts already
  // at binding.
  NestedValue(gp::Message& root, std::vector<const FD*> chain,
              std::function<std::shared_ptr<pkg::cmdline::FlagValue>(gp::Message&)> make)
      : root_(root), chain_(std::move(chain)), make_(std::move(make)) {
    gp::Message* probe = root_.New();
    gp::Message* m = probe;
    for (const FD* f : chain_) m = m->GetReflection()->MutableMessage(m, f);
    inner_probe_ = make_(*m);
    probe_.reset(probe);
  }
  // Before the first Set the scratch value answers with the default; afterwards the real one does.
  std::string String() const override { return inner_ ? inner_->String() : inner_probe_->String(); }
  Error Set(const std::string& text) override { return Inner()->Set(text); }
  std::string Type() const override { return inner_probe_->Type(); }
  std::vector<std::string> GivenTexts(const std::string& text) const override { return inner_probe_->GivenTexts(text); }

 private:
  // Creates the messages along chain_ in root_ on the first Set. MutableMessage returns a message
  // that already exists, so `settings.a` and `settings.b` write into the same `settings`.
  pkg::cmdline::FlagValue* Inner() {
    if (!inner_) {
      gp::Message* m = &root_;
      for (const FD* f : chain_) m = m->GetReflection()->MutableMessage(m, f);
      inner_ = make_(*m);
    }
    return inner_.get();
  }
  gp::Message& root_;
  std::vector<const FD*> chain_;
  std::function<std::shared_ptr<pkg::cmdline::FlagValue>(gp::Message&)> make_;
  // Owns the message that inner_probe_ refers to, so the two have to live equally long.
  std::unique_ptr<gp::Message> probe_;
  std::shared_ptr<pkg::cmdline::FlagValue> inner_probe_;
  std::shared_ptr<pkg::cmdline::FlagValue> inner_;
};

std::shared_ptr<pkg::cmdline::FlagValue> ValueOf(gp::Message& m, const Field& row, bool spec_forms);

// Matches the row's type with the field's C++ type before making the value, because protobuf
// reflection treats a call of the wrong type as a fatal error. `name` is a single field name;
// ValueOf has already resolved any dots.
std::shared_ptr<pkg::cmdline::FlagValue> FieldValueOf(gp::Message& m, const Field& row, const std::string& name,
                                                      bool spec_forms) {
  const FD* f = m.GetDescriptor()->FindFieldByName(name);
  // Only an item list may write a repeated field; the other values use the singular reflection
  // calls.
  if (f == nullptr || (f->is_repeated() && row.type != ValueType::kItemList)) Die(m, row);
  switch (row.type) {
    case ValueType::kString:
      if (f->cpp_type() != FD::CPPTYPE_STRING) Die(m, row);
      return std::make_shared<StringField>(m, f);
    case ValueType::kBool:
      if (f->cpp_type() != FD::CPPTYPE_BOOL) Die(m, row);
      return std::make_shared<BoolField>(m, f, spec_forms);
    case ValueType::kInteger:
      if (f->cpp_type() != FD::CPPTYPE_INT64) Die(m, row);
      return std::make_shared<Int64Field>(m, f);
    case ValueType::kInt64Value:
      return std::make_shared<wrappers::Int64Wrapper>(&m, f->name());
    case ValueType::kBoolValue:
      if (f->message_type() == nullptr || f->message_type()->full_name() != "google.protobuf.BoolValue") Die(m, row);
      return std::make_shared<BoolWrapperField>(m, f, spec_forms);
    case ValueType::kEnum: {
      if (f->cpp_type() != FD::CPPTYPE_ENUM) Die(m, row);
      // Both lambdas capture m by reference, so the enum value depends on the message's lifetime
      // just as the FieldValue classes do.
      flags::EnumTarget target{f->enum_type(), [&m, f] { return m.GetReflection()->GetEnumValue(m, f); },
                               [&m, f](int n) { m.GetReflection()->SetEnumValue(&m, f, n); }};
      return std::make_shared<flags::EnumValue>(std::move(target), row.trimmed);
    }
    case ValueType::kItemList:
      if (!f->is_repeated() || f->message_type() == nullptr) Die(m, row);
      return std::make_shared<ItemListField>(m, f);
    case ValueType::kGigabytes:
      if (f->cpp_type() != FD::CPPTYPE_INT64) Die(m, row);
      return std::make_shared<ByteSizeField>(m, f);
    default:
      break;
  }
  Die(m, row);
}

// Aborts on a row this binding does not take (see the header).
void CheckRow(const Field& row) {
  // kInt64Value is taken only together with any_base, and the last condition below refuses
  // any_base on every other type.
  const bool typed = row.type == ValueType::kString || row.type == ValueType::kBool ||
                     row.type == ValueType::kInteger || row.type == ValueType::kEnum ||
                     row.type == ValueType::kItemList || row.type == ValueType::kBoolValue ||
                     row.type == ValueType::kGigabytes || (row.type == ValueType::kInt64Value && row.any_base);
  // Options that this binding would not act on are refused, so that a row does not silently lose
  // part of its meaning.
  const bool plain = row.mask.empty() && row.def.empty() && !row.future && !row.unmasked && !row.bare_usage &&
                     row.file_error.empty() && !row.mask_only && row.words == nullptr && !row.zero_unset &&
                     !row.checked_first && (!row.any_base || row.type == ValueType::kInt64Value);
  if (!typed || !plain) {
    pkg::fatal::Abort("property " + row.flag + ": a value type or an option that keys and their flags do not take");
  }
}

// A path without a dot binds directly. Otherwise the messages before the last dot form the chain,
// and the name after it is the field to write.
std::shared_ptr<pkg::cmdline::FlagValue> ValueOf(gp::Message& m, const Field& row, bool spec_forms) {
  const std::string path = FieldOf(row);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return FieldValueOf(m, row, path, spec_forms);
  std::vector<const FD*> chain;
  const gp::Descriptor* type = m.GetDescriptor();
  size_t start = 0;
  // For `a.b.c` the last dot is at 3: start goes 0, 2, 4 and the chain becomes a, b. Each step
  // must be a singular message field, since the next name is looked up in its type.
  while (start < dot) {
    const size_t next = path.find('.', start);
    const FD* f = type->FindFieldByName(path.substr(start, next - start));
    if (f == nullptr || f->message_type() == nullptr || f->is_repeated()) Die(m, row);
    chain.push_back(f);
    type = f->message_type();
    start = next + 1;
  }
  const std::string last = path.substr(dot + 1);
  // row and last are captured by copy, because the lambda is kept and runs again at the first Set,
  // when the caller's row may be gone.
  return std::make_shared<NestedValue>(m, std::move(chain), [row, last, spec_forms](gp::Message& parent) {
    return FieldValueOf(parent, row, last, spec_forms);
  });
}

}  // namespace

// An explicit path wins, dots included. Otherwise the flag name is used with dashes turned into
// underscores: `replication-source` becomes `replication_source`.
std::string FieldOf(const Field& row) {
  if (!row.path.empty()) return row.path;
  std::string field = row.flag;
  for (char& c : field) {
    if (c == '-') c = '_';
  }
  return field;
}

namespace {

// The field a row fills in a message of `type`; null for none.
const FD* RowField(const gp::Descriptor* type, const Field& row) {
  return pkg::protofield::FieldAt(type, FieldOf(row));
}

// A row's value is a secret when the row says so or its field is one the
// logs mask.
bool SecretRow(const gp::Message& target, const Field& row) {
  return row.secret || pkg::logutil::BindsSecret(RowField(target.GetDescriptor(), row));
}

// The usage of a row; an enumeration's lists its values.
std::string UsageOf(const gp::Descriptor* type, const Field& row) {
  if (row.type != ValueType::kEnum) return row.usage;
  const FD* f = RowField(type, row);
  if (f == nullptr || f->enum_type() == nullptr) return row.usage;
  // The list is appended without a separator, so any space between the two has to come from the
  // texts themselves.
  return row.usage + flags::EnumInfos(f->enum_type()).ValuesText();
}

}  // namespace

namespace {

// A key shown as its row's value is (its type, its default) that fails with
// its reason whenever it is given.
class RefusedValue : public pkg::cmdline::FlagValue, public keyvalue::NoValue {
 public:
  RefusedValue(std::shared_ptr<pkg::cmdline::FlagValue> shown, std::string reason)
      : shown_(std::move(shown)), reason_(std::move(reason)) {}
  // Goes through SetNoValue, so `key=value` and a bare key fail with the same reason.
  Error Set(const std::string&) override { return SetNoValue(); }
  Error SetNoValue() override { return fendral::errors::Plain(reason_); }
  std::string String() const override { return shown_->String(); }
  std::string Type() const override { return shown_->Type(); }

 private:
  std::shared_ptr<pkg::cmdline::FlagValue> shown_;
  std::string reason_;
};

}  // namespace

// Declares the rows as keys of a specification. `refused` pairs a flag name with the reason for
// refusing it; such a key is still declared, and fails only when it is given.
void Bind(keyvalue::FlagSet& fs, gp::Message& target, const std::vector<Field>& rows,
          const std::vector<std::pair<std::string, std::string>>& refused) {
  for (const Field& row : rows) {
    CheckRow(row);
    // The real value is made for a refused key too: it supplies the type and default on show, and
    // the row is still checked against the message.
    std::shared_ptr<pkg::cmdline::FlagValue> value = ValueOf(target, row, /*spec_forms=*/true);
    auto it = std::find_if(refused.begin(), refused.end(), [&](const auto& r) { return r.first == row.flag; });
    if (it != refused.end()) value = std::make_shared<RefusedValue>(std::move(value), it->second);
    fs.Var(std::move(value), row.flag, UsageOf(target.GetDescriptor(), row));
    if (SecretRow(target, row)) (void)fs.MarkSecret(row.flag);
  }
}

// The command-line counterpart: the same checks and values, but with the command line's boolean
// forms and no refused keys.
void Bind(pkg::cmdline::FlagSet& fs, gp::Message& target, const std::vector<Field>& rows) {
  for (const Field& row : rows) {
    CheckRow(row);
    pkg::cmdline::Flag* flag =
        fs.Var(ValueOf(target, row, /*spec_forms=*/false), row.flag, "", UsageOf(target.GetDescriptor(), row));
    if (SecretRow(target, row)) flag->secret = true;
  }
}

// Returns changed copies and leaves the caller's rows alone. The prefix must bring its own dot:
// `user_spec.` and the flag `lock-timeout` give `user_spec.lock_timeout`, while the flag name
// stays the same.
std::vector<Field> Fields(const std::vector<Field>& rows, const std::string& prefix) {
  std::vector<Field> fields;
  for (Field row : rows) {
    CheckRow(row);
    row.path = prefix + FieldOf(row);
    fields.push_back(std::move(row));
  }
  return fields;
}

}  // namespace cli::public_::mdb::specs
