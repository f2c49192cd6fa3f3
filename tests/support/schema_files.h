// A registry sweep of a family of schema files, run in a fresh process before
// anything has registered them: every message, enumeration and service is
// found by its full name through the name index, lands in the file its row
// names, and each file declares its names in order, imports its files in
// order and carries the family's package options; the family's totals close
// the sweep.
//
//   EXPECT_EXIT(SweepSchemaFilesAndExit(kFamily), ::testing::ExitedWithCode(0), "wrong: 0");
#pragma once

#include <map>
#include <string>
#include <vector>

namespace google::protobuf {
class Descriptor;
}  // namespace google::protobuf

namespace oru::testing {

struct SchemaFileRow {
  std::string path;
  std::string package;
  std::vector<std::string> imports;
  // Relative to the package: top-level messages in declaration order, then
  // the nested ones (map entries included), message by message.
  std::vector<std::string> messages;
  // Relative to the package: top-level enumerations, then the nested ones,
  // message by message.
  std::vector<std::string> enums;
  std::vector<std::string> services;
};

struct SchemaFamily {
  std::vector<SchemaFileRow> files;
  // Every file's go_package; its java_package is its package with "api."
  // after "zarvok.cloud." ("zarvok.cloud.api.mdb.mysql.v1").
  std::string go_package;
  // Totals over all files: messages count map entries.
  int messages = 0;
  int enums = 0;
  int services = 0;
  int unary_methods = 0;
  int streaming_methods = 0;
};

// The numbers of a message's fields in declaration order.
std::vector<int> FieldNumbers(const google::protobuf::Descriptor* d);

// A service's methods (by full name) in declaration order, each server stream
// marked " stream"; empty for an unknown service.
std::vector<std::string> MethodNames(const std::string& service);

// The pattern rules of the family's messages, those of map keys included:
// each text and the number of fields that state it.
std::map<std::string, int> PatternRules(const SchemaFamily& family);

// The problems found, one line each; empty when all is as the rows say.
std::vector<std::string> SweepSchemaFiles(const SchemaFamily& family);

// Runs the sweep, prints each problem and "files: F, names: N, wrong: W" to
// standard error, and exits 0 when nothing is wrong. For death tests, so the
// sweep starts in a process where none of the files is registered yet.
[[noreturn]] void SweepSchemaFilesAndExit(const SchemaFamily& family);

// Masks an operation whose metadata packs a message of `full_name` holding
// only the string field `number` = `secret`, as the payload log does, and
// exits 0 when the packed field came out as "*** hidden ***" (printing
// "masked: yes" or "masked: no"). For death tests: in a fresh process the
// masker must find the packed type through the name index.
[[noreturn]] void MaskPackedSecretAndExit(const std::string& full_name, int number, const std::string& secret);

}  // namespace oru::testing
