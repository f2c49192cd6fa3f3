/*
 * Decides which fields a validator visits, writes their paths and collects what it finds wrong
 * with them. A walk starts at MaskedField::Root and goes down through Field, OneOf, Key and Index;
 * a null step means the mask leaves that field out, so callers test it before use. Each step
 * points to its parent, and path text is put together only when String or Violations::Details asks
 * for it. UniqueChecker stands apart: it turns each list element into a string key and looks for a
 * repeat.
 */
#include "pkg/genutil/masked_field.h"

#include <cmath>
#include <cstring>

#include <google/protobuf/any.pb.h>

#include "google/rpc/error_details.pb.h"
#include "google/rpc/status.pb.h"

namespace pkg::genutil {

std::shared_ptr<const Mask> Mask::FromPaths(const std::vector<std::string>& paths) {
  auto mask = std::make_shared<Mask>();
  for (const std::string& path : paths) {
    // Each path is walked from the top, one name a round. For "config_spec.resources" the dot is
    // at 11, so config_spec is added first and resources below it; the second round finds no dot
    // and empties rest, which ends the loop. Paths with a common start share its nodes, since Add
    // returns a node that is there already.
    Mask* node = mask.get();
    std::string_view rest = path;
    while (!rest.empty()) {
      size_t dot = rest.find('.');
      node = &node->Add(rest.substr(0, dot));
      rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
  }
  return mask;
}

bool Mask::Check(std::string_view name) const {
  auto it = nodes_.find(name);
  return it != nodes_.end() && it->second != nullptr;
}

std::shared_ptr<const Mask> Mask::Field(std::string_view name) const {
  auto it = nodes_.find(name);
  return it == nodes_.end() ? nullptr : it->second;
}

Mask& Mask::Add(std::string_view name) {
  auto& node = nodes_[std::string(name)];
  // operator[] leaves a null pointer for a new name, and Check takes null for absent, so it is
  // filled at once.
  if (!node) node = std::make_shared<Mask>();
  return *node;
}

MaskedField::MaskedField(Ptr parent, std::shared_ptr<const Mask> mask, std::string name, std::string key,
                         std::optional<int64_t> index)
    : parent_(std::move(parent)),
      mask_(std::move(mask)),
      name_(std::move(name)),
      key_(std::move(key)),
      index_(index) {}

MaskedField::Ptr MaskedField::Root(std::shared_ptr<const Mask> mask) {
  return std::make_shared<const MaskedField>(nullptr, std::move(mask), "", "", std::nullopt);
}

MaskedField::Ptr MaskedField::Field(std::string_view name) const {
  std::shared_ptr<const Mask> below;
  // With no mask or an empty one, below stays null and the whole subtree is open. The last name of
  // a mask path has an empty node, so it opens everything under it in the same way.
  if (mask_ && !mask_->empty()) {
    if (!mask_->Check(name)) return nullptr;
    below = mask_->Field(name);
  }
  return std::make_shared<const MaskedField>(shared_from_this(), std::move(below), std::string(name), "",
                                             std::nullopt);
}

MaskedField::Ptr MaskedField::OneOf(std::string_view oneof_name, const std::vector<std::string>& option_names) const {
  if (mask_ && !mask_->empty()) {
    bool named = false;
    for (const std::string& option : option_names) named = named || mask_->Check(option);
    if (!named) return nullptr;
  }
  return std::make_shared<const MaskedField>(shared_from_this(), nullptr, std::string(oneof_name), "",
                                             std::nullopt);
}

MaskedField::Ptr MaskedField::Key(std::string key) const {
  // Built on parent_ and not on this step, so the key adds no level to the path: labels under spec
  // becomes "spec.labels[env]".
  return std::make_shared<const MaskedField>(parent_, nullptr, name_, std::move(key), std::nullopt);
}

MaskedField::Ptr MaskedField::Index(int64_t index) const {
  return std::make_shared<const MaskedField>(parent_, nullptr, name_, "", index);
}

void MaskedField::Write(std::string& out) const {
  // The recursion writes the outermost name first. The root is skipped, as it would put a dot
  // before a top-level field.
  if (parent_ && !parent_->IsRoot()) {
    parent_->Write(out);
    out += '.';
  }
  out += name_;
  // Tests whether an index was set, not its value, so element 0 is written as "[0]".
  if (index_) {
    out += '[' + std::to_string(*index_) + ']';
  } else if (!key_.empty()) {
    out += '[' + key_ + ']';
  }
}

std::string MaskedField::String() const {
  std::string out;
  Write(out);
  return out;
}

void Violations::Add(MaskedField::Ptr field, std::string message) {
  details_.push_back({std::move(message), std::move(field)});
}

std::vector<Violations::FieldViolation> Violations::Details() const {
  std::vector<FieldViolation> out;
  out.reserve(details_.size());
  for (const Detail& d : details_) out.push_back({d.field ? d.field->String() : "", d.message});
  return out;
}

fendral::errors::Error Violations::Err(grpcstatus::Code code, std::string_view prefix) const {
  if (details_.empty() || code == grpcstatus::Code::kOk) return nullptr;
  // One violation under "Validation error" gives "Validation error:", a line break, then
  // "operation_id: Field is required".
  std::string text(prefix);
  text += ':';
  google::rpc::BadRequest bad_request;
  for (const FieldViolation& v : Details()) {
    text += '\n' + v.field + ": " + v.description;
    auto* fv = bad_request.add_field_violations();
    fv->set_field(v.field);
    fv->set_description(v.description);
  }
  google::rpc::Status status;
  status.set_code(static_cast<int>(code));
  status.set_message(text);
  status.add_details()->PackFrom(bad_request);
  // The text is moved only here, after set_message has taken its copy for the serialised status.
  return grpcstatus::Error(grpcstatus::Status{code, std::move(text), status.SerializeAsString()});
}

fendral::errors::Error Violations::ValidationError() const {
  return Err(grpcstatus::Code::kInvalidArgument, "Validation error");
}

void UniqueChecker::Remember(std::string key) {
  // One repeat settles the answer for good, so later keys are not stored.
  if (!unique_) return;
  if (!seen_.insert(std::move(key)).second) unique_ = false;
}

// The leading letter keeps the kinds apart in the one set: a signed 1 is "i1", an unsigned 1 is
// "u1" and the string "1" is "s1".
void UniqueChecker::Add(int64_t value) { Remember("i" + std::to_string(value)); }
void UniqueChecker::Add(uint64_t value) { Remember("u" + std::to_string(value)); }

void UniqueChecker::Add(double value) {
  if (!unique_ || std::isnan(value)) return;  // NaN equals nothing, itself included
  if (value == 0) value = 0;                  // -0 and 0 are equal
  // The key is the value's bytes, not its decimal text, so close values are not merged by
  // rounding. This is also why -0 has to become 0 first: their bytes differ.
  char bits[sizeof value];
  std::memcpy(bits, &value, sizeof value);
  Remember("d" + std::string(bits, sizeof bits));
}

void UniqueChecker::Add(const google::protobuf::Message& value) {
  std::string bytes;
  if (!value.SerializeToString(&bytes)) bytes.clear();
  Remember("m" + bytes);
}

}  // namespace pkg::genutil
