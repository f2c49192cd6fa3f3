// Request fields set and read by their dotted paths, creating the messages
// on the way.
//
//   pieces::SetString(call.request(), kind.id_field, object.ID());
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/message.h>

#include "pkg/protofield/protofield.h"

namespace cli::resourcecmd::pieces {

// The field a dotted path names, creating the messages on the way.
using pkg::protofield::ParentOf;
using pkg::protofield::SetString;
void SetInt64(google::protobuf::Message& m, const std::string& path, int64_t value);
// An enumeration field set to a value by its name.
void SetEnumByName(google::protobuf::Message& m, const std::string& path, const std::string& value);
// A map<string, string> field: replaced by `map`, or read.
void SetStringMap(google::protobuf::Message& m, const std::string& path, const std::map<std::string, std::string>& map);
std::map<std::string, std::string> GetStringMap(const google::protobuf::Message& m, const std::string& field);

// Sets the request's update_mask.
void SetUpdateMask(google::protobuf::Message& request, const google::protobuf::FieldMask& mask);

}  // namespace cli::resourcecmd::pieces
