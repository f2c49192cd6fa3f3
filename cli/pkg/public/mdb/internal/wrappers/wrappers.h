// A flag value that fills an optional 64-bit integer field (an Int64Value
// message) only when the flag is given; left out, the field stays unset.
// Numbers take the prefixes 0x, 0o, 0b and a leading 0, and "_" between digits.
//
//   fs.Var(std::make_shared<wrappers::Int64Wrapper>(request.mutable_update_host_specs(0), "priority"), ...);
#pragma once

#include <string>

#include <google/protobuf/message.h>

#include "cli/pkg/flags/optional_values.h"

namespace cli::public_::mdb::wrappers {

// The integer parser's error unchanged on bad syntax or range, the empty
// text included; the field then keeps what it held. A later use replaces an
// earlier one. "" while unset, else the number in decimal.
class Int64Wrapper : public flags::AnyBaseInt64WrapperValue {
 public:
  // `field` names a google.protobuf.Int64Value field of `parent`, which must
  // outlive the value.
  Int64Wrapper(google::protobuf::Message* parent, const std::string& field)
      : AnyBaseInt64WrapperValue(flags::MessageSlot::Field(parent, field)) {}
};

}  // namespace cli::public_::mdb::wrappers
