/*
 * Fills and reads an Int64Value field of any message by reflection, with the field checked once at
 * construction.
 */
#include "cli/pkg/public/mdb/internal/wrappers/wrappers.h"

#include <cstdio>
#include <cstdlib>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/wrappers.pb.h>

#include "pkg/strutil/numbers.h"

namespace cli::public_::mdb::wrappers {

Int64Wrapper::Int64Wrapper(google::protobuf::Message* parent, const std::string& field)
    : parent_(parent), field_(parent->GetDescriptor()->FindFieldByName(field)) {
  if (field_ == nullptr || field_->message_type() == nullptr ||
      field_->message_type()->full_name() != google::protobuf::Int64Value::descriptor()->full_name()) {
    std::fprintf(stderr, "Int64Wrapper over %s.%s, which is no Int64Value field\n",
                 parent->GetDescriptor()->full_name().c_str(), field.c_str());
    std::abort();
  }
}

fendral::errors::Error Int64Wrapper::Set(const std::string& text) {
  // Parsing comes first, so a bad text returns before the parent is touched.
  ORU_ASSIGN_OR_RETURN(int64_t v, pkg::strutil::ParseInt(text, 0, 64));
  google::protobuf::Int64Value value;
  value.set_value(v);
  // Going through bytes works whatever class implements the submessage. A value of 0 serializes to
  // nothing, but MutableMessage still marks the field present, so a given 0 differs from unset.
  parent_->GetReflection()->MutableMessage(parent_, field_)->ParseFromString(value.SerializeAsString());
  return nullptr;
}

std::string Int64Wrapper::String() const {
  const auto* r = parent_->GetReflection();
  if (!r->HasField(*parent_, field_)) return "";
  google::protobuf::Int64Value value;
  value.ParseFromString(r->GetMessage(*parent_, field_).SerializeAsString());
  return std::to_string(value.value());
}

}  // namespace cli::public_::mdb::wrappers
