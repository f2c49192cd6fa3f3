// A flag value that fills an optional 64-bit integer field (an Int64Value
// message) only when the flag is given; left out, the field stays unset.
// Numbers take the prefixes 0x, 0o, 0b and a leading 0, and "_" between digits.
//
//   fs.Var(std::make_shared<wrappers::Int64Wrapper>(request.mutable_update_host_specs(0), "priority"), ...);
#pragma once

#include <string>

#include <google/protobuf/message.h>

#include "pkg/cmdline/flag.h"

namespace cli::public_::mdb::wrappers {

class Int64Wrapper : public pkg::cmdline::FlagValue {
 public:
  // `field` names a google.protobuf.Int64Value field of `parent`, which must
  // outlive the value.
  Int64Wrapper(google::protobuf::Message* parent, const std::string& field);

  // The integer parser's error unchanged on bad syntax or range; the field then keeps
  // what it held. A later use replaces an earlier one.
  fendral::errors::Error Set(const std::string& text) override;
  std::string Type() const override { return "int64"; }
  // "" while unset, else the number in decimal.
  std::string String() const override;

 private:
  google::protobuf::Message* parent_;
  const google::protobuf::FieldDescriptor* field_;
};

}  // namespace cli::public_::mdb::wrappers
