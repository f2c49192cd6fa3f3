// Table checks of a package's schema files against the descriptor pool: every
// message, enumeration and service found by its full name in its own file,
// each file's types in their flattened order, its imports and its services'
// methods in order.
//   EXPECT_EQ(SchemaFileProblems("pkg.v1", {{.file = "pkg/v1/thing.proto", .messages = {"Thing"}}}),
//             std::vector<std::string>{});
#pragma once

#include <string>
#include <vector>

namespace oru::testing {

struct SchemaService {
  std::string name;
  // In declaration order; a server-streaming method ends in " stream".
  std::vector<std::string> methods;
};

struct SchemaFile {
  std::string file;
  // Names below the package: the top-level messages in declaration order,
  // then the nested ones of each (map entries included), depth first.
  std::vector<std::string> messages;
  // The top-level enumerations, then the nested ones in the same walk.
  std::vector<std::string> enums;
  std::vector<std::string> imports;
  std::vector<SchemaService> services;
};

// One line per difference between the pool and the table; none when they agree.
std::vector<std::string> SchemaFileProblems(const std::string& package, const std::vector<SchemaFile>& files);

// The wire numbers of a message's fields in declaration order; empty when the
// message (full name) is unknown.
std::vector<int> FieldNumbers(const std::string& message);

}  // namespace oru::testing
