// The sweep of a schema package for registry tests: every file, message,
// enumeration, service and method looked up by its own name (each lookup
// registering what it needs), then every file walked for its declaration
// order, imports and options. Run it in a fresh process (a death test), so
// that the lookups, not earlier tests, register the files.
//
//   EXPECT_EXIT(oru::testing::SweepAndExit(kPackage), ::testing::ExitedWithCode(0), "problems: 0");
#pragma once

#include <string>
#include <vector>

namespace google::protobuf {
class Descriptor;
}

namespace oru::testing {

struct SchemaFile {
  std::string name;                  // below the package's directory: "node.proto"
  std::vector<std::string> imports;  // full paths, in order
  // Below the package, nested ones after their parent ("Node.Spec"), map
  // entries included, in declaration order.
  std::vector<std::string> messages;
  // Below the package: the file's own first, then those of each message in
  // the order of `messages`.
  std::vector<std::string> enums;
  std::string service;               // empty for none
  std::vector<std::string> methods;  // in order
};

struct SchemaPackage {
  std::string package;       // "zarvok.cloud.k8s.v1"
  std::string directory;     // "zarvok/cloud/k8s/v1/"
  std::string java_package;  // the two file options every file carries
  std::string go_package;
  std::vector<SchemaFile> files;  // in registration order
};

// What differs from the description; empty when nothing does.
std::vector<std::string> SweepSchemaPackage(const SchemaPackage& package);

// Checks that the package's first file is not registered yet, sweeps, prints
// "problems: N" and each problem to standard error, and exits 0 when there
// are none.
[[noreturn]] void SweepAndExit(const SchemaPackage& package);

// An enumeration's values as "NAME=number ..." in declaration order; empty
// for an unknown enumeration.
std::string EnumValues(const std::string& full_name);

// A message's field numbers in declaration order.
std::vector<int> FieldNumbers(const google::protobuf::Descriptor* message);

// The package's messages that the log masker changes, in the order of the
// description.
std::vector<std::string> MaskedMessages(const SchemaPackage& package);

// The number of oneofs the package's messages declare.
int OneofCount(const SchemaPackage& package);

// Every method with an operation option, as "Service.Method"; adds a
// problem for each that does not answer an operation, or whose metadata or
// response type does not resolve from the method's package outwards (as
// "access.SetAccessBindingsMetadata" does), and for each method that answers
// an operation without the option.
std::vector<std::string> LongRunningMethods(const SchemaPackage& package, std::vector<std::string>& problems);

}  // namespace oru::testing
