// The tree's self-check: every method a command calls, every request field it
// fills and every update-mask path it may send exist in the schemas.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/resourcecmd/self_check.h"
#include "pkg/protoregistry/registry.h"

namespace cli::resourcecmd {

namespace {

namespace gp = google::protobuf;

// Walks the tree depth first, a command before its children, extending the path by one name per
// level: a root "a" with a child "b" gives "a" and then "a b".
void Collect(framework::Command& cmd, const std::string& prefix, std::vector<TreeUse>& out) {
  const std::string path = prefix.empty() ? cmd.Name() : prefix + " " + cmd.Name();
  // The cast yields null for a command with no runner or with one that is not Described. Such a
  // command adds no uses, but its children are still visited.
  if (auto* described = dynamic_cast<const Described*>(cmd.bind_runner.get())) {
    for (auto& use : described->Uses()) out.push_back({path, std::move(use)});
  }
  for (auto& child : cmd.SubCommands()) Collect(child, path, out);
}

// The field a dotted path names, or none: the path goes through singular
// message fields, or through one element of a repeated one written
// "name[]"; the last field is of any kind.
const gp::FieldDescriptor* FieldAt(const gp::Descriptor* type, const std::string& path) {
  // Each turn takes one segment of the path and looks it up in the message type reached so far;
  // start is the offset of the next segment.
  size_t start = 0;
  while (type != nullptr) {
    size_t dot = path.find('.', start);
    std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The size test keeps a bare "[]" from counting as a marker with an empty name before it.
    const bool element = name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0;
    if (element) name.resize(name.size() - 2);
    const gp::FieldDescriptor* f = type->FindFieldByName(name);
    // Without a further dot this is the last segment. A marker there is refused, because it must
    // lead to a field of the element: "member_deltas[]" names nothing, "member_deltas[].action"
    // does.
    if (f == nullptr || dot == std::string::npos) return element ? nullptr : f;
    // The marker and the field must agree: a repeated field needs "[]" and a singular one must not
    // have it. Maps also count as repeated in protobuf, so they are excluded separately.
    if (f->is_repeated() != element || f->is_map()) return nullptr;
    // message_type() is null for a scalar field, which ends the loop, so a path going on below a
    // string field comes out as null.
    type = f->message_type();
    start = dot + 1;
  }
  return nullptr;
}

bool IsString(const gp::FieldDescriptor* f) { return f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING; }

// Whether a row of that type can set the field (a wrong one would abort the
// command when it fills its request).
bool Fits(const gp::FieldDescriptor* f, ValueType type) {
  using C = gp::FieldDescriptor::CppType;
  const C c = f->cpp_type();
  switch (type) {
    case ValueType::kString:
      return !f->is_repeated() && IsString(f);
    case ValueType::kBool:
      return !f->is_repeated() && c == C::CPPTYPE_BOOL;
    case ValueType::kInteger:
    case ValueType::kGigabytes:
    case ValueType::kBytes:
      return !f->is_repeated() && (c == C::CPPTYPE_INT32 || c == C::CPPTYPE_INT64 || c == C::CPPTYPE_UINT32 ||
                                   c == C::CPPTYPE_UINT64);
    case ValueType::kStringMap:
      // is_map() has to be tested first, since only a map field has an entry type with a key and a
      // value to look at.
      return f->is_map() && IsString(f->message_type()->map_key()) && IsString(f->message_type()->map_value());
    case ValueType::kCommaList:
    case ValueType::kStringPerUse:
      return f->is_repeated() && !f->is_map() && IsString(f);
    case ValueType::kEnum:
    case ValueType::kEnumText:
      return !f->is_repeated() && c == C::CPPTYPE_ENUM;
    // Repetition is not tested, so a singular and a repeated enumeration field both fit.
    case ValueType::kWords:
      return c == C::CPPTYPE_ENUM;
    case ValueType::kMessageFile:
      return f->is_repeated() && !f->is_map() && f->message_type() != nullptr;
    case ValueType::kFileText:
      return !f->is_repeated() && IsString(f);
    case ValueType::kDuration:
      return !f->is_repeated() && f->message_type() != nullptr &&
             f->message_type()->full_name() == "google.protobuf.Duration";
    case ValueType::kTimestamp:
      return !f->is_repeated() && f->message_type() != nullptr &&
             f->message_type()->full_name() == "google.protobuf.Timestamp";
    case ValueType::kInt64Value:
    case ValueType::kBytesValue:
      return !f->is_repeated() && f->message_type() != nullptr &&
             f->message_type()->full_name() == "google.protobuf.Int64Value";
    case ValueType::kBoolValue:
    case ValueType::kOptionalBool:
      return !f->is_repeated() && f->message_type() != nullptr &&
             f->message_type()->full_name() == "google.protobuf.BoolValue";
    case ValueType::kTimeOfDay:
      return !f->is_repeated() && f->message_type() != nullptr &&
             f->message_type()->full_name() == "google.type.TimeOfDay";
    // The item's first field has to be a string. field(0) is the first in declaration order, not
    // the one numbered 1, and the count is tested before it is indexed.
    case ValueType::kItemList:
      return f->is_repeated() && !f->is_map() && f->message_type() != nullptr &&
             f->message_type()->field_count() >= 1 && IsString(f->message_type()->field(0));
    case ValueType::kSortedPairs:
      return f->is_repeated() && !f->is_map() && f->message_type() != nullptr &&
             f->message_type()->field_count() >= 2 && IsString(f->message_type()->field(0)) &&
             IsString(f->message_type()->field(1));
  }
  // Reached for a value type with no case above, which is then reported as not fitting. A new
  // ValueType needs its own case here.
  return false;
}

}  // namespace

std::vector<TreeUse> CollectUses(framework::Command& root) {
  std::vector<TreeUse> out;
  Collect(root, "", out);
  return out;
}

std::vector<std::string> CheckUse(const MethodUse& use) {
  std::vector<std::string> problems;
  const gp::MethodDescriptor* method = pkg::protoregistry::FindMethodByName(use.method);
  // Without the method there are no request and reply types to look in, so this is the only
  // problem returned.
  if (method == nullptr) return {"no method " + use.method};
  for (const auto& f : use.request_fields) {
    if (FieldAt(method->input_type(), f) == nullptr) problems.push_back(method->input_type()->full_name() + " has no field " + f);
  }
  for (const auto& f : use.reply_fields) {
    if (FieldAt(method->output_type(), f) == nullptr) {
      problems.push_back(method->output_type()->full_name() + " has no field " + f);
    }
  }
  for (const TypedField& row : use.typed_fields) {
    const gp::FieldDescriptor* f = FieldAt(method->input_type(), row.path);
    // A path that names no field is passed over here, as there is no type to compare. It is
    // reported through request_fields when listed there too, so one wrong path does not give two
    // problems.
    if (f != nullptr && !Fits(f, row.type)) {
      problems.push_back(method->input_type()->full_name() + ": the flag row of " + row.path +
                         " does not fit its type");
    }
  }
  // The flag is named in the message so that the row to correct can be found; whether the command
  // binds that flag is left to CheckFlagFields.
  for (const auto& [flag, path] : use.fills) {
    if (FieldAt(method->input_type(), path) == nullptr) {
      problems.push_back(method->input_type()->full_name() + " has no field " + path + " for --" + flag + " to fill");
    }
  }
  // With mask_of set, the mask paths are relative to that field of the request: mask_of "spec" and
  // path "name" are looked up as "spec.name".
  if (!use.mask_of.empty()) {
    for (const auto& [flag, path] : use.mask) {
      if (FieldAt(method->input_type(), use.mask_of + "." + path) == nullptr) {
        problems.push_back(use.method + " mask of " + use.mask_of + ": no field " + path);
      }
    }
  } else if (!use.mask.empty()) {
    // Without mask_of, the pairs become a mask table that is validated as a whole against the
    // request type, giving at most one problem.
    flags::MaskTable table(use.mask.begin(), use.mask.end());
    if (auto err = flags::ValidateMaskTable(table, method->input_type())) {
      problems.push_back(use.method + " mask: " + err->Text());
    }
  }
  return problems;
}

std::vector<std::string> CheckFlagFields(const Described& object, const pkg::cmdline::FlagSet& bound) {
  std::vector<std::string> problems;
  for (const framework::FlagField& f : object.FlagFields()) {
    // Only the flag's presence in bound is tested, so the command must have bound its flags into
    // it before this call; otherwise each of its flag fields is reported.
    if (bound.Lookup(f.flag) == nullptr) {
      problems.push_back("no flag --" + f.flag + " fills " + f.path + " of " + f.method);
    }
  }
  return problems;
}

}  // namespace cli::resourcecmd
