/*
 * Walks each mask path through the request's descriptor, one dot-separated segment at a time, and
 * turns a path that fails into a violation. NewUpdateMaskCheckerFactory applies the options and
 * checks the request's first field; ValidatePaths then runs Validate on each path, which asks
 * ValidateTree whether the fields exist and, only if they do, WholeParentOf whether the path
 * reaches into a field replaced as a whole. Message types are matched against the as-a-whole list
 * by full name, so descriptors from any pool work.
 */
#include "api/pkg/pfmask/checker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "pkg/grpcstatus/status.h"

namespace api::pfmask {

using fendral::errors::Error;
using fendral::errors::Plain;
using fendral::errors::Result;
using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

namespace {

// Keeps empty segments, so the result has at least one element: "" gives {""}, and "a..b" gives
// {"a", "", "b"}. ValidateTree finds no field with an empty name and rejects such paths.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    out.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
}

// A field has a subtree when it is a singular message field.
const Descriptor* Subtree(const FieldDescriptor* f) {
  // Map fields count as repeated, so neither a list nor a map can be reached into.
  if (f->is_repeated() || f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) return nullptr;
  return f->message_type();
}

// Depth first over singular message fields; a type already on the path is
// not entered again, so self-containing schemas end.
void CollectAsWhole(const Descriptor* d, const std::string& prefix, const std::vector<std::string>& as_one,
                    std::vector<const Descriptor*>& stack, std::vector<std::string>& out) {
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    const Descriptor* sub = Subtree(f);
    if (!sub) continue;
    std::string path = prefix.empty() ? f->name() : prefix + "." + f->name();
    // Recorded before the test for a type already on the stack, so a recurring type in as_one is
    // still listed at its second level, though not entered. A type in as_one is entered too, and
    // matching fields inside it follow it in the list.
    if (std::find(as_one.begin(), as_one.end(), sub->full_name()) != as_one.end()) out.push_back(path);
    if (std::find(stack.begin(), stack.end(), sub) != stack.end()) continue;
    stack.push_back(sub);
    CollectAsWhole(sub, path, as_one, stack, out);
    // Leaves only the types of the current path on the stack, so a sibling field of the same type
    // is walked too.
    stack.pop_back();
  }
}

}  // namespace

std::string PathNotExistViolation::String() const {
  std::string out = fmt::format("'{}': there is no field '{}'", field_path, invalid_segment);
  // The prefix is empty when the first segment is the unknown one: "nme" gives "'nme': there is no
  // field 'nme'".
  if (!valid_prefix.empty()) out += fmt::format(" in '{}'", valid_prefix);
  return out;
}

std::string PathCannotBeUpdatedSeparatelyFromParent::String() const {
  return fmt::format("'{}': field can not be updated separate from '{}'", field_path, parent_path);
}

std::string InvalidUpdateMaskError::Text() const {
  std::string out = "Invalid update_mask: ";
  for (size_t i = 0; i < violations_.size(); ++i) {
    if (i) out += "; ";
    out += "invalid path " + violations_[i]->String();
  }
  return out;
}

std::optional<pkg::grpcstatus::Status> InvalidUpdateMaskError::GRPCStatus() const {
  return pkg::grpcstatus::Status{.code = pkg::grpcstatus::Code::kInvalidArgument, .message = Text()};
}

Options DefaultOptions() {
  return Options{
      .as_one =
          {
              "google.protobuf.StringValue", "google.protobuf.BytesValue",  "google.protobuf.BoolValue",
              "google.protobuf.Int32Value",  "google.protobuf.Int64Value",  "google.protobuf.UInt32Value",
              "google.protobuf.UInt64Value", "google.protobuf.DoubleValue", "google.protobuf.FloatValue",
              "google.protobuf.Timestamp",   "google.protobuf.Duration",    "google.type.TimeOfDay",
          },
      .v2_oneof_handling = false,
  };
}

Result<UpdateMaskCheckerFactory> NewUpdateMaskCheckerFactory(const Descriptor* request,
                                                             const std::vector<Option>& options) {
  Options opts = DefaultOptions();
  // Options run in the given order on top of the defaults, so a later one sees what an earlier one
  // changed.
  for (const auto& option : options) option(opts);
  std::string first = request->field_count() > 0 ? request->field(0)->name() : "";
  // The size test keeps size() - 3 from wrapping around on short names. A request without fields
  // leaves first empty and fails below.
  bool ends_id = first.size() >= 3 && first.compare(first.size() - 3, 3, "_id") == 0;
  if (!ends_id && first != "id") {
    return Plain(fmt::format("first request field is '{}', but expect '.*_id' or 'id'", first));
  }
  UpdateMaskCheckerFactory f;
  // Only the pointer is kept: the descriptor's pool must outlive the checker.
  f.req_desc_ = request;
  f.removed_ = {first, "update_mask"};
  f.as_one_ = std::move(opts.as_one);
  f.v2_oneof_handling_ = opts.v2_oneof_handling;
  // Only an as-a-whole path under a removed field can fail the tree check;
  // the rest are found along each checked path, so that the types of fields
  // no path goes through (and the schema files defining them) are never
  // asked for.
  for (int i = 0; i < request->field_count(); ++i) {
    const FieldDescriptor* field = request->field(i);
    if (std::find(f.removed_.begin(), f.removed_.end(), field->name()) == f.removed_.end()) continue;
    const Descriptor* sub = Subtree(field);
    if (sub == nullptr) continue;
    std::vector<std::string> under;
    if (std::find(f.as_one_.begin(), f.as_one_.end(), sub->full_name()) != f.as_one_.end()) {
      under.push_back(field->name());
    }
    std::vector<const Descriptor*> stack = {request, sub};
    CollectAsWhole(sub, field->name(), f.as_one_, stack, under);
    for (const auto& path : under) {
      // ValidateTree refuses a first segment found in removed_, so a path collected here ends the
      // process; an update_mask field whose own type is in as_one would do it. The call reads
      // req_desc_ and removed_, which must be set by now.
      if (auto violation = f.ValidateTree(path)) {
        std::fprintf(stderr, "invalid as whole path: %s\n", violation->String().c_str());
        std::abort();
      }
    }
  }
  return f;
}

std::vector<std::string> UpdateMaskCheckerFactory::should_be_modified_as_a_whole() const {
  std::vector<std::string> paths;
  std::vector<const Descriptor*> stack = {req_desc_};
  CollectAsWhole(req_desc_, "", as_one_, stack, paths);
  return paths;
}

std::string UpdateMaskCheckerFactory::WholeParentOf(const std::string& path) const {
  std::vector<std::string> segments = Split(path);
  std::vector<const Descriptor*> stack = {req_desc_};
  std::string prefix;
  // The last segment is left out, since a whole field may itself be named: "policy.start" gives
  // "", "policy.start.hours" gives "policy.start".
  for (size_t i = 0; i + 1 < segments.size(); ++i) {
    const FieldDescriptor* f = stack.back()->FindFieldByName(segments[i]);
    const Descriptor* sub = f ? Subtree(f) : nullptr;
    if (sub == nullptr) return "";
    prefix = i == 0 ? segments[i] : prefix + "." + segments[i];
    if (std::find(as_one_.begin(), as_one_.end(), sub->full_name()) != as_one_.end()) return prefix;
    // The walk enters no type already on its way, so finds nothing below.
    if (std::find(stack.begin(), stack.end(), sub) != stack.end()) return "";
    stack.push_back(sub);
  }
  return "";
}

std::shared_ptr<const FieldPathViolation> UpdateMaskCheckerFactory::ValidateTree(const std::string& path) const {
  std::vector<std::string> segments = Split(path);
  const Descriptor* node = req_desc_;
  std::string prefix;
  for (size_t i = 0; i < segments.size(); ++i) {
    const std::string& seg = segments[i];
    const FieldDescriptor* f = node ? node->FindFieldByName(seg) : nullptr;
    // Only the top level hides these names; a nested field of the same name stays valid.
    if (f && i == 0 && std::find(removed_.begin(), removed_.end(), seg) != removed_.end()) f = nullptr;
    if (!f) {
      auto v = std::make_shared<PathNotExistViolation>();
      v->field_path = path;
      v->valid_prefix = prefix;
      v->invalid_segment = seg;
      return v;
    }
    prefix = prefix.empty() ? seg : prefix + "." + seg;
    // Null after a scalar, repeated or map field, so a further segment fails: for "labels.env",
    // "env" is reported as missing in "labels".
    node = Subtree(f);
  }
  return nullptr;
}

std::shared_ptr<const FieldPathViolation> UpdateMaskCheckerFactory::Validate(const std::string& path) const {
  // Existence comes first, so "max_connections.foo" is reported as an unknown field, not as a part
  // of max_connections.
  if (auto v = ValidateTree(path)) return v;
  if (std::string parent = WholeParentOf(path); !parent.empty()) {
    auto v = std::make_shared<PathCannotBeUpdatedSeparatelyFromParent>();
    v->field_path = path;
    v->parent_path = std::move(parent);
    return v;
  }
  return nullptr;
}

Error UpdateMaskCheckerFactory::ValidatePaths(const std::vector<std::string>& paths) const {
  Violations violations;
  for (const auto& path : paths) {
    // Checking goes on after a fault, and a faulty path given twice is reported twice.
    if (auto v = Validate(path)) violations.push_back(std::move(v));
  }
  if (violations.empty()) return nullptr;
  return std::make_shared<InvalidUpdateMaskError>(std::move(violations));
}

}  // namespace api::pfmask
