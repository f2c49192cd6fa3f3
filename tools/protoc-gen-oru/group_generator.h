// Generates an SDK client group (sdk/gen/client_groups.h): a header with the
// group's class, its endpoint id and one accessor per service, which protoc
// writes from one run over the group's schema files. The accessors are only
// declared there; each is defined beside its service's client (see
// ServiceGenerator), so the group's header names no schema and stays cheap to
// include.
//
//   protoc --oru_out=group=compute:OUT zarvok/cloud/compute/v1/*.proto
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/descriptor.h>

#include "sdk/gen/client_groups.h"

namespace oru::gen {

// "sdk/gen/<dir>/<last part of dir, "-" as "_">.h".
std::string GroupHeader(std::string_view dir);
// "sdk::gen::" and the dir's parts without "-".
std::string GroupNamespace(std::string_view dir);

// A service's place in a group: the row (nullptr outside every group) and
// the accessor's name.
struct GroupPlace {
  const sdk::gen::ClientGroupRow* row = nullptr;
  std::string accessor;
};

// False with `error` set when two rows claim the service alike.
bool PlaceOf(const google::protobuf::ServiceDescriptor* service, GroupPlace* place, std::string* error);

class GroupGenerator {
 public:
  GroupGenerator(const sdk::gen::ClientGroupRow& row, std::vector<const google::protobuf::ServiceDescriptor*> services);
  bool Generate(google::protobuf::compiler::GeneratorContext* context, std::string* error) const;

 private:
  const sdk::gen::ClientGroupRow& row_;
  std::vector<const google::protobuf::ServiceDescriptor*> services_;
};

}  // namespace oru::gen
