// A registry sweep of a family of schema files, run in a fresh process before
// anything has registered them: every message, enumeration and service is
// found by its full name through the name index, lands in the file its row
// names, every method by its gRPC path, and each proto3 file declares its
// names in order, imports its files in order and carries the family's package
// options; the family's totals close the sweep. The lookups over a family
// below (enumeration values, masked messages, oneofs, long-running methods)
// serve the tests of its schemas.
//
//   EXPECT_EXIT(SweepSchemaFilesAndExit(kFamily), ::testing::ExitedWithCode(0), "wrong: 0");
#pragma once

#include <map>
#include <optional>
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
  // The file's java_package where it is not the one its package gives (see
  // SchemaFamily::go_package).
  std::string java_package = {};
};

struct SchemaFamily {
  std::vector<SchemaFileRow> files;
  // Every file's go_package; its java_package is its package with "api."
  // after "zarvok.cloud." ("zarvok.cloud.api.mdb.mysql.v1") unless the
  // family names one (empty: the files carry none).
  std::string go_package;
  std::optional<std::string> java_package = std::nullopt;
  // Totals over all files: messages count map entries.
  int messages = 0;
  int enums = 0;
  int services = 0;
  int unary_methods = 0;
  int streaming_methods = 0;
};

// The numbers of a message's fields in declaration order.
std::vector<int> FieldNumbers(const google::protobuf::Descriptor* d);
// The members of one of a message's oneofs in declaration order, or
// {"no oneof <name>"} when it has none of that name.
std::vector<std::string> OneofMembers(const google::protobuf::Descriptor* d, const std::string& oneof);

// "name=number" of a message's fields in declaration order; empty for null.
std::vector<std::string> NumberedFields(const google::protobuf::Descriptor* d);

// The message `name` (relative to `package`); fails the test when there is none.
const google::protobuf::Descriptor* PackageMessage(const std::string& package, const std::string& name);

// What one schema file declares, nested messages, map entries and nested
// enumerations included.
struct FileCounts {
  std::string file;  // the path without ".proto"
  int enums = 0;
  int messages = 0;
  int services = 0;
};

// One line per file whose counts differ from its row ("<path>: enums 2,
// messages 5, services 1"); empty when all agree.
std::vector<std::string> CheckFileCounts(const std::vector<FileCounts>& rows);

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

// One file as a registration table counts it: message types (nested and map
// entries included), enumerations (nested included), services and the
// methods that stream both ways; and the file options a family gives per
// file (empty: the option is not set).
struct SchemaFileCount {
  std::string path;
  int messages = 0;
  int enums = 0;
  int services = 0;
  int bidi_methods = 0;
  std::string outer_class;  // java_outer_classname
  std::string go_package;
};

// The count sweep, for families whose Parts give counts rather than names: no
// file of `files` is registered before its first use; each is found through
// the name index by its file name, with the counts and options of its row;
// every message, enumeration and service it declares is found by its full
// name; and the index holds no other file below any of `dirs`. Prints each
// problem and "files: F, wrong: W" to standard error and exits 0 when nothing
// is wrong (for death tests, as above).
[[noreturn]] void SweepSchemaFileCountsAndExit(const std::vector<SchemaFileCount>& files,
                                               const std::vector<std::string>& dirs);

// Masks an operation whose metadata packs a message of `full_name` holding
// only the string field `number` = `secret`, as the payload log does, and
// exits 0 when the packed field came out as "*** hidden ***" (printing
// "masked: yes" or "masked: no"). For death tests: in a fresh process the
// masker must find the packed type through the name index.
[[noreturn]] void MaskPackedSecretAndExit(const std::string& full_name, int number, const std::string& secret);

// An enumeration's values as "NAME=number ..." in declaration order; empty
// for an unknown enumeration.
std::string EnumValues(const std::string& full_name);

// The family's messages that the log masker changes, relative to their
// package, in the order of the rows.
std::vector<std::string> MaskedMessages(const SchemaFamily& family);

// The number of oneofs the family's messages declare.
int OneofCount(const SchemaFamily& family);

// Every method with an operation option, as "Service.Method"; adds a
// problem for each that does not answer an operation, or whose metadata or
// response type does not resolve from the method's package outwards (as
// "access.SetAccessBindingsMetadata" does), and for each method that answers
// an operation without the option.
std::vector<std::string> LongRunningMethods(const SchemaFamily& family, std::vector<std::string>& problems);

}  // namespace oru::testing
