// The registry check that schema tests share: a family of schema files of one
// package and directory, each with its imports, enumerations, messages and
// service, compared with what the descriptor pool registered and looked up by
// full name.
//
//   SchemaTotals t = CheckSchemaFamily({"zarvok.cloud.x.v1", "zarvok/cloud/x/v1/", "zarvok.cloud.api.x.v1", "x",
//                                       {{"thing.proto", {"zarvok/cloud/validation.proto"}, {}, {"Thing"}, ""}}});
#pragma once

#include <string>
#include <vector>

namespace oru::testing {

struct SchemaFile {
  std::string file;                   // below the family's directory
  std::vector<std::string> imports;   // in order; "@/" stands for the family's directory
  std::vector<std::string> enums;     // relative to the package: top-level first, then nested, message by message
  std::vector<std::string> messages;  // the same order, map entries included
  std::string service;                // empty for none
};

struct SchemaFamily {
  std::string package, dir, java_package, go_package;
  std::vector<SchemaFile> files;
};

struct SchemaTotals {
  int files = 0, enums = 0, messages = 0, services = 0;
};

// Checks every file of the family with EXPECTs (names in registration order,
// each found by its full name in its own file, the file options, the
// imports) and counts what it found.
SchemaTotals CheckSchemaFamily(const SchemaFamily& family);

}  // namespace oru::testing
