/*
 * Edits the elements of a repeated message field by name, through reflection. NamedList keeps no
 * copy: it points into the holder, so a change made through it is at once a change to the stored
 * resource. Find, Add, Update and Remove all look names up through IndexOf, and Update hands the
 * field work to MergeByMask.
 */
#include "tests/testcloud/named_parts.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>
#include <google/protobuf/util/field_mask_util.h>

#include "tests/testcloud/fields.h"

namespace tests::testcloud {

namespace gp = google::protobuf;
using gp::util::FieldMaskUtil;

// Only an exact path counts: a mask of "listeners.name" does not name "listeners".
bool MaskNames(const gp::Message& request, std::string_view field) {
  const std::vector<std::string> paths = MaskPaths(request);
  for (const std::string& p : paths) {
    if (p == field) return true;
  }
  return paths.empty();
}

grpc::Status MergeByMask(const gp::Message& from, const std::vector<std::string>& paths, gp::Message* to) {
  if (paths.empty()) {
    to->CopyFrom(from);
    return grpc::Status::OK;
  }
  gp::FieldMask mask;
  for (const std::string& path : paths) {
    // All the paths are checked before the merge starts, which is what leaves `to` untouched when
    // one of them is bad.
    if (!FieldMaskUtil::GetFieldDescriptors(to->GetDescriptor(), path, nullptr)) {
      return {grpc::StatusCode::INVALID_ARGUMENT,
              "no field " + path + " in " + to->GetDescriptor()->name()};
    }
    mask.add_paths(path);
  }
  FieldMaskUtil::MergeOptions options;
  // By default a merge would combine submessages and append to lists; with both options a masked
  // field ends up equal to the one in `from`.
  options.set_replace_message_fields(true);
  options.set_replace_repeated_fields(true);
  FieldMaskUtil::MergeMessageTo(from, mask, options, to);
  return grpc::Status::OK;
}

NamedList::NamedList(gp::Message* holder, std::string_view field, std::string what, std::string key)
    : holder_(holder), what_(std::move(what)), key_(std::move(key)) {
  if (holder_ == nullptr) return;
  field_ = holder_->GetDescriptor()->FindFieldByName(std::string(field));
  if (field_ == nullptr || !field_->is_repeated() || field_->message_type() == nullptr) {
    // A missing or unsuitable field is folded into the null holder case, so the other methods have
    // a single condition to test.
    holder_ = nullptr;
    field_ = nullptr;
  }
}

// Scans in list order and gives the first match. A null holder gives -1, which is why Find and
// Remove need no check of their own.
int NamedList::IndexOf(const std::string& name) const {
  if (holder_ == nullptr) return -1;
  const auto* r = holder_->GetReflection();
  for (int i = 0; i < r->FieldSize(*holder_, field_); ++i) {
    if (StringField(r->GetRepeatedMessage(*holder_, field_, i), key_) == name) return i;
  }
  return -1;
}

gp::Message* NamedList::Find(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : holder_->GetReflection()->MutableRepeatedMessage(holder_, field_, i);
}

std::vector<const gp::Message*> NamedList::All() const {
  std::vector<const gp::Message*> out;
  for (int i = 0; holder_ != nullptr && i < holder_->GetReflection()->FieldSize(*holder_, field_); ++i) {
    out.push_back(&holder_->GetReflection()->GetRepeatedMessage(*holder_, field_, i));
  }
  return out;
}

grpc::Status NamedList::NotFound(const std::string& name) const {
  return {grpc::StatusCode::NOT_FOUND, what_ + " " + name + " not found"};
}

grpc::Status NamedList::Add(const gp::Message& element) {
  const std::string name = StringField(element, key_);
  if (name.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "the " + what_ + " has no " + key_};
  if (holder_ == nullptr) return {grpc::StatusCode::INTERNAL, "nothing here holds a " + what_};
  if (IndexOf(name) >= 0) return {grpc::StatusCode::ALREADY_EXISTS, what_ + " " + name + " already exists"};
  holder_->GetReflection()->AddMessage(holder_, field_)->CopyFrom(element);
  return grpc::Status::OK;
}

// Cannot rename an element: it is found by the key in `given`, so copying that key writes the
// value it already has.
grpc::Status NamedList::Update(const gp::Message& given, const std::vector<std::string>& paths) {
  const std::string name = StringField(given, key_);
  gp::Message* stored = Find(name);
  if (stored == nullptr) return NotFound(name);
  return MergeByMask(given, paths, stored);
}

grpc::Status NamedList::Remove(const std::string& name) {
  int i = IndexOf(name);
  if (i < 0) return NotFound(name);
  const auto* r = holder_->GetReflection();
  // Reflection can only drop the last element, so the removed one is swapped to the end. Removing
  // b from a, b, c, d goes through a, c, b, d to a, c, d, b, and the last is dropped.
  for (int j = i; j + 1 < r->FieldSize(*holder_, field_); ++j) r->SwapElements(holder_, field_, j, j + 1);
  r->RemoveLast(holder_, field_);
  return grpc::Status::OK;
}

}  // namespace tests::testcloud
