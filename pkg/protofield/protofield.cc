/*
 * Finds protobuf fields by dotted path and merges messages across descriptor pools, through
 * descriptors and reflection. ParentOf walks a live message, creating what it passes through, and
 * SetString writes to the field it finds; FieldAt walks types alone and changes nothing. A wrong
 * path aborts, except in FieldAt, while bad UTF-8 in a merge comes back as an error.
 */
#include "pkg/protofield/protofield.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "pkg/fatal/fatal.h"
#include "pkg/genutil/utf8.h"

namespace pkg::protofield {

namespace gp = google::protobuf;

gp::Message* ParentOf(gp::Message& m, std::string_view path, const gp::FieldDescriptor** field) {
  gp::Message* parent = &m;
  size_t start = 0;
  while (true) {
    const size_t dot = path.find('.', start);
    // For "config_spec.version" the first dot is at 11, so this takes "config_spec" and the next
    // name starts at 12; with no dot left it takes the rest.
    const std::string name(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    const gp::FieldDescriptor* f = parent->GetDescriptor()->FindFieldByName(name);
    if (f == nullptr)
      pkg::fatal::Abort("field path " + std::string(path) + ": " + parent->GetDescriptor()->full_name() +
                        " has no field " + name);
    if (dot == std::string_view::npos) {
      *field = f;
      return parent;
    }
    if (f->message_type() == nullptr || f->is_repeated())
      pkg::fatal::Abort("field path " + std::string(path) + ": " + f->full_name() + " is not a message field");
    parent = parent->GetReflection()->MutableMessage(parent, f);
    start = dot + 1;
  }
}

const gp::FieldDescriptor* FieldAt(const gp::Descriptor* type, std::string_view path) {
  size_t start = 0;
  while (type != nullptr) {
    const size_t dot = path.find('.', start);
    const gp::FieldDescriptor* f =
        type->FindFieldByName(std::string(path.substr(start, dot == std::string_view::npos ? dot : dot - start)));
    if (f == nullptr || dot == std::string_view::npos) return f;
    // A scalar has no message type, so a name after one ends the loop with null. A repeated
    // message field may be passed through here, unlike in ParentOf.
    type = f->message_type();
    start = dot + 1;
  }
  return nullptr;
}

void SetString(gp::Message& m, std::string_view path, const std::string& value) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = ParentOf(m, path, &f);
  // Bytes fields share this C++ type with string fields and are accepted too.
  if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING || f->is_repeated()) {
    pkg::fatal::Abort("field path " + std::string(path) + ": " + f->full_name() + " is not a string field");
  }
  parent->GetReflection()->SetString(parent, f, value);
}

fendral::errors::Error MergeAcross(const gp::Message& from, gp::Message* to) {
  if (from.GetDescriptor()->full_name() != to->GetDescriptor()->full_name()) {
    pkg::fatal::Abort("a " + from.GetDescriptor()->full_name() + " merged into a " + to->GetDescriptor()->full_name());
  }
  if (fendral::errors::Error err = pkg::genutil::CheckUTF8(from)) return err;
  // MergeFrom needs both messages to share one descriptor, which equal names do not prove: each
  // pool has its own.
  if (from.GetDescriptor() == to->GetDescriptor()) {
    to->MergeFrom(from);
    return nullptr;
  }
  if (!to->MergeFromString(from.SerializeAsString())) {
    pkg::fatal::Abort("a " + from.GetDescriptor()->full_name() + " does not read back from its wire form");
  }
  return nullptr;
}

}  // namespace pkg::protofield
