// The values of a command's field-flag rows: each row's flag bound, and its
// value set into the request field the row names.
#include "cli/pkg/resourcecmd/field_values.h"

#include <limits>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/resourcecmd/method_call.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "fendral/errors/wrapper.h"
#include "pkg/fatal/fatal.h"
#include "pkg/fs/named_file.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"
#include "pkg/timeutil/duration.h"
#include "sdk/pkg/grpcclient/invoker.h"

namespace cli::resourcecmd::pieces {

namespace gp = google::protobuf;
using fendral::errors::Result;

namespace {

// Binding, applying and the mask table all take a row's path from here, so they agree on the
// field. A row with flag "max-size" and no path fills max_size; a path that is given is used as it
// stands.
std::string DefaultPath(const Field& row) {
  if (!row.path.empty()) return row.path;
  std::string path = row.flag;
  for (char& c : path) {
    if (c == '-') c = '_';
  }
  return path;
}

using pkg::protofield::FieldAt;

// A duration the user writes out: the empty text is no duration and fails
// as the duration reader fails it; any other text is read as the optional
// duration reads it.
class PlainDurationValue : public pkg::cmdline::FlagValue {
 public:
  explicit PlainDurationValue(std::shared_ptr<flags::DurationValue> value) : value_(std::move(value)) {}
  Error Set(const std::string& text) override {
    if (text.empty()) return pkg::timeutil::ParseDuration(text).error();
    return value_->Set(text);
  }
  std::string String() const override { return value_->String(); }
  std::string Type() const override { return value_->Type(); }

 private:
  std::shared_ptr<flags::DurationValue> value_;
};

}  // namespace

// Gives each row a slot and binds its flag to write there; Check and Apply later read the slots
// back. The flag set keeps a check that captures this, and fs_ keeps the flag set's address, so
// this object must stay in place while the flag set can still run its checks, and the flag set
// must outlive later calls to Apply.
void FieldValues::BindFlags(pkg::cmdline::FlagSet& fs, const std::string& method,
                            const std::function<void(size_t row)>& before_row) {
  fs_ = &fs;
  method_ = method;
  slots_.clear();
  fs.AddCheck([this] { return Check(); });
  for (const Field& row : rows_) {
    // One slot is pushed at the end of each pass, so the size here is the index of the row about
    // to be bound.
    if (before_row) before_row(slots_.size());
    // The flags keep raw pointers into the slot. It lives on the heap so that slots_ can grow
    // without moving it.
    auto slot = std::make_unique<Slot>();
    Slot* s = slot.get();
    // Each type picks the slot member its flag writes, and the switch in Apply reads the same
    // member. The two must change together: kMessageFile, for one, keeps its path in text, while
    // kSortedPairs keeps its pairs in map.
    switch (row.type) {
      case ValueType::kString:
      case ValueType::kEnumText:
        fs.String(&s->text, row.flag, "", row.def, row.usage);
        break;
      case ValueType::kBool:
        fs.Bool(&s->flag, row.flag, "", row.def == "true", row.usage);
        break;
      case ValueType::kInteger:
        fs.Int64(&s->number, row.flag, "", row.def.empty() ? 0 : std::stoll(row.def), row.usage);
        break;
      case ValueType::kGigabytes:
        // The default is a plain count of bytes, although a bare number typed by the user counts
        // GB. Text that is not a number makes std::stoull throw while the flags are being bound.
        fs.Var(flags::NewByteSizeValue(row.def.empty() ? 0 : std::stoull(row.def), "GB", &s->number), row.flag, "",
               row.usage);
        break;
      case ValueType::kBytes:
        fs.Var(flags::NewByteSizeValue(0, "", &s->number), row.flag, "", row.usage);
        break;
      case ValueType::kTimestamp:
        flags::TimestampVar(fs, flags::MessageSlot::Of(&s->timestamp), row.flag, nullptr, row.usage,
                            row.future ? flags::FutureMode() : flags::TimestampOptions{});
        break;
      case ValueType::kStringMap:
        flags::StringMapVar(fs, &s->map, row.flag, {}, row.usage);
        break;
      case ValueType::kCommaList:
      case ValueType::kItemList:
        fs.StringSlice(&s->list, row.flag, "", {}, row.usage);
        break;
      case ValueType::kWords: {
        // The shape of the request field decides the flag: a repeated field takes a list, a
        // singular one a single text. Apply makes the same test to choose between list and text. A
        // path that leads to no field also binds a single text, so such a row can still be read by
        // the command itself.
        const gp::FieldDescriptor* f = FieldAt(MethodOrDie(method)->input_type(), DefaultPath(row));
        if (f != nullptr && f->is_repeated()) {
          fs.StringSlice(&s->list, row.flag, "", {}, row.usage);
        } else {
          fs.String(&s->text, row.flag, "", row.def, row.usage);
        }
        break;
      }
      case ValueType::kStringPerUse:
        fs.StringArray(&s->list, row.flag, "", {}, row.usage);
        break;
      case ValueType::kMessageFile:
      case ValueType::kFileText:
        fs.String(&s->text, row.flag, "", "", row.usage);
        break;
      case ValueType::kSortedPairs:
        flags::StringMapVar(fs, &s->map, row.flag, {}, row.usage);
        break;
      case ValueType::kBoolValue:
        fs.Bool(&s->flag, row.flag, "", row.def == "true", row.usage);
        break;
      case ValueType::kOptionalBool:
        flags::BoolWrapperVar(fs, flags::MessageSlot::Of(&s->bool_value), row.flag, nullptr, row.usage);
        break;
      case ValueType::kInt64Value:
        if (row.any_base) {
          fs.Var(std::make_shared<flags::AnyBaseInt64WrapperValue>(flags::MessageSlot::Of(&s->int64_value)), row.flag,
                 "", row.usage);
        } else {
          // Without a default the pointer passed on is null, which keeps "no default" distinct
          // from a default of 0.
          std::optional<gp::Int64Value> def;
          if (!row.def.empty()) def.emplace().set_value(std::stoll(row.def));
          flags::Int64WrapperVar(fs, flags::MessageSlot::Of(&s->int64_value), row.flag, def ? &*def : nullptr,
                                 row.usage);
        }
        break;
      case ValueType::kBytesValue:
        flags::ByteSizeWrappedVar(fs, flags::MessageSlot::Of(&s->int64_value), row.flag, nullptr, row.usage);
        break;
      case ValueType::kTimeOfDay:
        flags::TimeOfDayVar(fs, flags::MessageSlot::Of(&s->time_of_day), row.flag, nullptr, row.usage);
        break;
      case ValueType::kEnum: {
        const gp::Descriptor* request = MethodOrDie(method)->input_type();
        const gp::FieldDescriptor* f = FieldAt(request, DefaultPath(row));
        // A wrong path or default name is a mistake in the row table and not in what the user
        // typed, so it ends the program at binding instead of coming back as an error.
        if (f == nullptr || f->enum_type() == nullptr) {
          pkg::fatal::Abort("resource command: " + request->full_name() + ": no enum field " + DefaultPath(row));
        }
        int def = 0;
        if (!row.def.empty()) {
          const gp::EnumValueDescriptor* v = f->enum_type()->FindValueByName(row.def);
          if (v == nullptr)
            pkg::fatal::Abort("resource command: " + f->full_name() + " has no enumeration value " + row.def);
          def = v->number();
        }
        flags::CommandLineFlags flags(fs);
        // The enumeration flag works through these two functions, which hold the slot's raw
        // pointer and keep the value as its number.
        flags::EnumTarget target{f->enum_type(), [s] { return s->enum_value; }, [s](int n) { s->enum_value = n; }};
        if (row.trimmed) {
          flags::TrimmedEnumVar(flags, std::move(target), row.flag, def, row.usage,
                                row.bare_usage ? flags::IgnoreValuesInUsage() : flags::EnumOptions{});
        } else {
          flags::EnumVar(flags, std::move(target), row.flag, def, row.usage,
                         row.bare_usage ? flags::IgnoreValuesInUsage() : flags::EnumOptions{});
        }
        break;
      }
      case ValueType::kDuration: {
        std::optional<gp::Duration> def;
        if (!row.def.empty()) {
          Result<int64_t> ns = pkg::timeutil::ParseDuration(row.def);
          if (!ns.ok()) pkg::fatal::Abort("resource command: --" + row.flag + ": bad default " + row.def);
          def.emplace();
          // Splits nanoseconds into the two parts of a Duration: 1500000000 becomes 1 second and
          // 500000000 nanos. Integer division truncates toward zero, so -1500000000 becomes -1 and
          // -500000000, with both parts of the same sign as Duration requires.
          def->set_seconds(*ns / 1000000000);
          def->set_nanos(static_cast<int32_t>(*ns % 1000000000));
        }
        auto value = flags::NewDurationValue(flags::MessageSlot::Of(&s->duration), def ? &*def : nullptr);
        if (row.empty_unset) {
          fs.Var(std::move(value), row.flag, "", row.usage);
        } else {
          fs.Var(std::make_shared<PlainDurationValue>(std::move(value)), row.flag, "", row.usage);
        }
        break;
      }
    }
    // Lookup finds the flag only once the switch above has bound it, so the marks come after it.
    if (row.secret) fs.Lookup(row.flag)->secret = true;
    // Words and lists of names are text whatever field they end in (an
    // enumeration's, or none for a row the kind reads itself).
    if (row.type == ValueType::kWords || row.type == ValueType::kEnumText || row.type == ValueType::kCommaList) {
      pkg::cmdline::MarkText(*fs.Lookup(row.flag));
    }
    slots_.push_back(std::move(slot));
  }
}

namespace {

// A message field set to the slot's value, or cleared when it holds none.
template <class M>
void SetOrClear(gp::Message& parent, const gp::FieldDescriptor* f, const std::optional<M>& value) {
  // Clearing matters when the request already holds a value: an empty slot has to remove it, and
  // not leave it or send an empty message.
  if (value) {
    parent.GetReflection()->MutableMessage(&parent, f)->CopyFrom(*value);
  } else {
    parent.GetReflection()->ClearField(&parent, f);
  }
}

}  // namespace

// Fills a throwaway request, so a bad value is reported before the command runs. Before BindFlags
// there is no method and nothing to check. Files named by rows are read here already; their
// content stays in the slots for the Apply that fills the real request.
Error FieldValues::Check() const {
  if (method_.empty()) return {};
  std::unique_ptr<gp::Message> request(
      pkg::protoregistry::Prototype(MethodOrDie(method_)->input_type()->full_name())->New());
  gp::Message* target = request.get();
  if (!into_.element.empty()) {
    const gp::FieldDescriptor* f = request->GetDescriptor()->FindFieldByName(into_.element);
    if (f == nullptr || f->message_type() == nullptr) return {};
    // The new element belongs to request, so the rows fill it in place and CheckRequest below sees
    // it as part of the whole message.
    target = request->GetReflection()->AddMessage(request.get(), f);
  }
  for (const Field& row : rows_) {
    // One path that the target lacks skips the check for all rows, since Apply expects to find the
    // field of each row it sets. Rows that only name a mask path set no field and are not looked
    // up.
    if (!row.mask_only && FieldAt(target->GetDescriptor(), DefaultPath(row)) == nullptr) return {};
  }
  ORU_RETURN_IF_ERROR(Apply(*target));
  return sdk::grpcclient::CheckRequest(*request);
}

// Slots are paired with rows by index, so BindFlags has to come first. The first error ends the
// call, and fields set before it stay set in the request.
Error FieldValues::Apply(gp::Message& request) const {
  const bool every_row = into_.every_row;
  // The rows checked first, then the others, each part in row order: the
  // first failing row is the one reported.
  std::vector<size_t> order;
  // With rows A, B and C of which only B is checked first, the order becomes 1, 0, 2. This changes
  // which error is met first, not how the flags are listed.
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].checked_first) order.push_back(i);
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].checked_first) order.push_back(i);
  }
  for (const size_t i : order) {
    const Field& row = rows_[i];
    const Slot& s = *slots_[i];
    const std::string path = DefaultPath(row);
    if (row.mask_only) continue;
    if (!every_row && fs_ != nullptr && row.def.empty() && !fs_->Changed(row.flag)) {
      // The lookup takes a single field name, so a dotted path such as "a.b" finds nothing and
      // counts as a field inside a message. A plain scalar or a repeated field has no presence and
      // goes on to be set, to its zero or empty value when the flag was not given.
      const gp::FieldDescriptor* top = request.GetDescriptor()->FindFieldByName(path);
      if (top == nullptr || top->has_presence()) continue;
    }
    const gp::FieldDescriptor* f = nullptr;
    // Comes after the skip above, because reaching a nested field can create the messages on the
    // way to it.
    gp::Message* parent = ParentOf(request, path, &f);
    const gp::Reflection* r = parent->GetReflection();
    switch (row.type) {
      case ValueType::kString:
        r->SetString(parent, f, s.text);
        break;
      case ValueType::kBool:
        r->SetBool(parent, f, s.flag);
        break;
      case ValueType::kInteger:
      case ValueType::kGigabytes:
      case ValueType::kBytes:
        // The slot holds an int64 whatever the field's width, so narrower and unsigned fields need
        // a range test before the cast. 3000000000 is refused for an int32 field but fits a uint32
        // one, whose limit is 4294967295; without the test the cast would change the number
        // silently.
        switch (f->cpp_type()) {
          case gp::FieldDescriptor::CPPTYPE_INT64:
            r->SetInt64(parent, f, s.number);
            break;
          case gp::FieldDescriptor::CPPTYPE_INT32:
            if (s.number < std::numeric_limits<int32_t>::min() || s.number > std::numeric_limits<int32_t>::max()) {
              return framework::clierrors::Newf("--{}: value {} is out of range", row.flag, s.number);
            }
            r->SetInt32(parent, f, static_cast<int32_t>(s.number));
            break;
          case gp::FieldDescriptor::CPPTYPE_UINT32:
            if (s.number < 0 || s.number > int64_t{std::numeric_limits<uint32_t>::max()}) {
              return framework::clierrors::Newf("--{}: value {} is out of range", row.flag, s.number);
            }
            r->SetUInt32(parent, f, static_cast<uint32_t>(s.number));
            break;
          case gp::FieldDescriptor::CPPTYPE_UINT64:
            if (s.number < 0) return framework::clierrors::Newf("--{}: value {} is out of range", row.flag, s.number);
            r->SetUInt64(parent, f, static_cast<uint64_t>(s.number));
            break;
          default:
            pkg::fatal::Abort("resource command: " + f->full_name() + " is not an integer field");
        }
        break;
      case ValueType::kStringMap:
        SetStringMap(*parent, f->name(), s.map);
        break;
      case ValueType::kCommaList:
      case ValueType::kStringPerUse:
        // Clearing first makes the list replace what the request held, so applying the rows twice
        // does not double the values.
        r->ClearField(parent, f);
        for (const auto& v : s.list) r->AddString(parent, f, v);
        break;
      case ValueType::kEnum:
        r->SetEnumValue(parent, f, s.enum_value);
        break;
      case ValueType::kFileText: {
        // An empty path sets nothing, so a field of a oneof stays unchosen.
        if (s.text.empty() && !(row.read_empty && fs_ != nullptr && fs_->Changed(row.flag))) break;
        // The content is kept only after its check has passed, so a file that failed is read again
        // next time. Once kept, later calls use the same bytes even if the file has changed on
        // disk.
        if (!s.read) {
          auto read = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), s.text, row.file_kind);
          if (!read.ok()) {
            if (row.file_error.empty()) return read.error();
            return framework::clierrors::WithMessage(read.error(), row.file_error);
          }
          // A text field takes only UTF-8; bytes take anything their field takes.
          const cmdcommon::FlagFile file{.flag = row.flag, .path = s.text, .fills = f};
          if (f->type() == google::protobuf::FieldDescriptor::TYPE_STRING) {
            ORU_RETURN_IF_ERROR(cmdcommon::CheckFlagFileText(file, *read));
          } else {
            ORU_RETURN_IF_ERROR(cmdcommon::CheckFileContent(cmdcommon::FlagFileName(file), f, *read));
          }
          s.read = std::move(*read);
        }
        r->SetString(parent, f, *s.read);
        break;
      }
      case ValueType::kMessageFile: {
        // The prototype comes from the request's own message factory, so the loaded items have the
        // type the field takes. They are kept in wire form, which can be parsed into the elements
        // of any later request.
        const gp::Message& prototype = *r->GetMessageFactory()->GetPrototype(f->message_type());
        if (!s.loaded) {
          ORU_ASSIGN_OR_RETURN(auto items, cmdcommon::LoadMessageList(s.text, prototype));
          s.loaded.emplace();
          for (const auto& item : items) s.loaded->push_back(item->SerializeAsString());
        }
        r->ClearField(parent, f);
        for (const std::string& wire : *s.loaded) r->AddMessage(parent, f)->ParseFromString(wire);
        break;
      }
      case ValueType::kDuration:
        // Only a duration that was set to zero needs this branch; an empty slot is cleared by
        // SetOrClear as well. Without zero_unset, zero is sent as a Duration that is present.
        if (row.zero_unset && s.duration && s.duration->seconds() == 0 && s.duration->nanos() == 0) {
          r->ClearField(parent, f);
        } else {
          SetOrClear(*parent, f, s.duration);
        }
        break;
      case ValueType::kTimestamp:
        SetOrClear(*parent, f, s.timestamp);
        break;
      case ValueType::kInt64Value:
      case ValueType::kBytesValue:
        SetOrClear(*parent, f, s.int64_value);
        break;
      case ValueType::kTimeOfDay:
        SetOrClear(*parent, f, s.time_of_day);
        break;
      case ValueType::kOptionalBool:
        SetOrClear(*parent, f, s.bool_value);
        break;
      case ValueType::kBoolValue: {
        // The wrapper is set for false too, so an explicit false reaches the request as a present
        // value and not as an absent field.
        gp::BoolValue value;
        value.set_value(s.flag);
        r->MutableMessage(parent, f)->CopyFrom(value);
        break;
      }
      case ValueType::kEnumText: {
        std::string name = pkg::strutil::ToUpper(s.text);
        const gp::EnumValueDescriptor* v = f->enum_type()->FindValueByName(name);
        // Number 0 is the unspecified value and is refused even when spelled correctly. Empty text
        // matches no name and fails here too. The error shows the text as typed, not the
        // upper-cased name.
        if (v == nullptr || v->number() == 0) {
          return framework::clierrors::Newf("Invalid --{} value \"{}\"", row.flag, s.text);
        }
        r->SetEnumValue(parent, f, v->number());
        break;
      }
      case ValueType::kWords: {
        // Turns one word into its enumeration number; the first matching entry wins. Each name in
        // the table has to exist in the field's enumeration, since the number is taken straight
        // from the lookup. Unless the table is exact, its words must be upper case, or the
        // upper-cased input can never match them.
        const auto value = [&row, f](const std::string& word) -> Result<int> {
          std::string upper = word;
          if (!row.words->exact) {
            upper = pkg::strutil::ToUpper(upper);
          }
          for (const auto& [w, name] : row.words->words) {
            if (w == upper) return f->enum_type()->FindValueByName(name)->number();
          }
          if (row.words->unknown_unspecified) return 0;
          // The pattern comes from the table at run time, so fmt cannot check it at compile time;
          // a malformed one throws here.
          return fendral::errors::New(fmt::format(fmt::runtime(row.words->error), word, WordNames(*row.words)));
        };
        if (!f->is_repeated()) {
          ORU_ASSIGN_OR_RETURN(int v, value(s.text));
          r->SetEnumValue(parent, f, v);
          break;
        }
        // All words are converted before the field is touched, so a list with one good and one
        // unknown word fails and leaves the field as it was.
        std::vector<int> values;
        for (const auto& word : s.list) {
          ORU_ASSIGN_OR_RETURN(int v, value(word));
          values.push_back(v);
        }
        r->ClearField(parent, f);
        for (int v : values) r->AddEnumValue(parent, f, v);
        break;
      }
      case ValueType::kItemList:
        r->ClearField(parent, f);
        for (const auto& v : s.list) {
          gp::Message* item = r->AddMessage(parent, f);
          // field(0) is the first field in declaration order, whatever its number, and it has to
          // be a string.
          item->GetReflection()->SetString(item, item->GetDescriptor()->field(0), v);
        }
        break;
      case ValueType::kSortedPairs:
        r->ClearField(parent, f);
        for (const auto& [key, value] : s.map) {  // a std::map: sorted by key
          gp::Message* item = r->AddMessage(parent, f);
          item->GetReflection()->SetString(item, item->GetDescriptor()->field(0), key);
          item->GetReflection()->SetString(item, item->GetDescriptor()->field(1), value);
        }
        break;
    }
  }
  return {};
}

// Rows that only name a mask path are included: a "no-labels" row with path "labels" maps to
// labels, the same path as its partner. Unmasked rows are left out, so their flags have no entry.
std::map<std::string, std::string> FieldValues::MaskTable() const {
  std::map<std::string, std::string> table;
  for (const Field& row : rows_) {
    if (!row.unmasked) table[row.flag] = row.mask.empty() ? DefaultPath(row) : row.mask;
  }
  return table;
}

// Keeps row order, and a path that two rows fill appears twice.
std::vector<std::string> FieldValues::Paths() const {
  std::vector<std::string> paths;
  for (const Field& row : rows_) {
    if (!row.mask_only) paths.push_back(DefaultPath(row));
  }
  return paths;
}

std::vector<std::string> FieldValues::Switches() const {
  std::vector<std::string> out;
  for (const Field& row : rows_) {
    if (row.mask_only && row.type == ValueType::kBool) out.push_back(row.flag);
  }
  return out;
}

// Leaves out the same rows as Paths and keeps the same order, so entries at equal positions
// describe the same row.
std::vector<TypedField> FieldValues::Typed() const {
  std::vector<TypedField> out;
  for (const Field& row : rows_) {
    if (!row.mask_only) out.push_back({DefaultPath(row), row.type, row.flag});
  }
  return out;
}

}  // namespace cli::resourcecmd::pieces
