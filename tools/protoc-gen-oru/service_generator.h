// Generates the SDK client of one service: a thin class with one method per
// RPC into the call layer, a list iterator per paged or single-call list
// method, and the accessor of its client group. An RPC whose method options
// set skip_generate gets neither method nor iterator.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/printer.h>

#include "tools/protoc-gen-oru/group_generator.h"

namespace oru::gen {

// The C++ namespace of a proto package ("a::b::v1").
std::string CppNamespace(const std::string& package);

// Whether the method's tools option (zarvok.cloud.api.tools.method) sets
// skip_generate.
bool SkipGenerate(const google::protobuf::MethodDescriptor* method);

class ServiceGenerator {
 public:
  // `group` is the service's place among the client groups.
  ServiceGenerator(const google::protobuf::ServiceDescriptor* service, const GroupPlace& group);

  // The C++ namespace of the service's package ("a::b::v1").
  std::string Namespace() const { return vars_.at("ns"); }
  void GenerateForwardDeclarations(google::protobuf::io::Printer* p) const;
  void GenerateDeclarations(google::protobuf::io::Printer* p) const;
  void GenerateDefinitions(google::protobuf::io::Printer* p) const;
  // The header of the service's client group; empty outside every group.
  const std::string& GroupHeaderToInclude() const { return group_header_; }
  // The group accessor's definition, outside every namespace; nothing outside
  // a group.
  void GenerateGroupAccessor(google::protobuf::io::Printer* p) const;

 private:
  using Vars = std::map<std::string, std::string>;
  Vars MethodVars(const google::protobuf::MethodDescriptor* method) const;
  // The iterator of a list method, or nothing (empty map) when it has none.
  Vars IteratorVars(const google::protobuf::MethodDescriptor* method) const;
  void GenerateIteratorDeclaration(google::protobuf::io::Printer* p, const Vars& vars) const;
  void GenerateIteratorDefinition(google::protobuf::io::Printer* p, const Vars& vars) const;

  const google::protobuf::ServiceDescriptor* service_;
  // The RPCs that get client methods, in declaration order.
  std::vector<const google::protobuf::MethodDescriptor*> methods_;
  Vars vars_;
  std::string group_header_;
};

}  // namespace oru::gen
