// A sweep of one schema package for registry tests: every file registers the
// names it should, in declaration order, under the package, with its imports
// in order, and each name is found by its full name in that file.
//   CheckSchemaFiles("pkg.v1", "pkg/v1/", {{"thing.proto", {"pkg/v1/common.proto"}, {"Thing.Kind"}, {"Thing"}, {}}});
#pragma once

#include <string>
#include <vector>

namespace google::protobuf {
class Descriptor;
}  // namespace google::protobuf

namespace oru::testing {

struct SchemaFileRow {
  std::string file;  // relative to the package's directory
  std::vector<std::string> imports;
  // Names relative to the package, in the order protobuf registers them: the
  // file's top-level types, then each message's nested ones, message by message.
  std::vector<std::string> enums;
  std::vector<std::string> messages;  // map entries included
  std::vector<std::string> services;
};

// Checks every row; names the failing file in each failure.
void CheckSchemaFiles(const std::string& package, const std::string& dir, const std::vector<SchemaFileRow>& rows);

// The message `name` (relative to `package`); fails the test when there is none.
const google::protobuf::Descriptor* PackageMessage(const std::string& package, const std::string& name);

// "name=number" per field in declaration order, for tables of numbering.
std::vector<std::string> FieldNumbers(const google::protobuf::Descriptor* d);

}  // namespace oru::testing
