// The protoc plugin's file generator: for a .proto with services it writes
// one .oru.pb.h/.oru.pb.cc pair with a client per service; a file without
// services, or whose services are all in sdk::gen::kServicesWithoutClient,
// gets nothing. With the parameter group=DIR it writes instead the header of
// that client group, from the services of the files given. With the parameter
// readers it also writes every message type's field readers into the message
// code that --cpp_out writes in the same run (readers_generator.h).
//
//   protoc --plugin=protoc-gen-oru=... --oru_out=OUT x.proto
//   protoc --cpp_out=OUT --plugin=protoc-gen-oru=... --oru_out=readers:OUT x.proto
//   protoc --plugin=protoc-gen-oru=... --oru_out=group=compute:OUT a.proto b.proto
#pragma once

#include <string>
#include <vector>

#include <google/protobuf/compiler/code_generator.h>

namespace oru::gen {

// The plugin's parameters ("key=value,..."); an unknown key is an error.
struct Parameters {
  // Prefix for the include of the message header ("" = same layout).
  std::string include_prefix;
  // The dir of the client group to write (sdk::gen::kClientGroups).
  std::string group;
  // Whether to write the field readers into protoc's message code.
  bool readers = false;
};

// Parses `text`; false with `error` set for an unknown key or a bad pair.
bool ParseParameters(const std::string& text, Parameters* out, std::string* error);

class Generator : public google::protobuf::compiler::CodeGenerator {
 public:
  bool Generate(const google::protobuf::FileDescriptor* file, const std::string& parameter,
                google::protobuf::compiler::GeneratorContext* context, std::string* error) const override;
  bool GenerateAll(const std::vector<const google::protobuf::FileDescriptor*>& files, const std::string& parameter,
                   google::protobuf::compiler::GeneratorContext* context, std::string* error) const override;
  uint64_t GetSupportedFeatures() const override { return FEATURE_PROTO3_OPTIONAL; }
};

}  // namespace oru::gen
