// A flat settings family: one table of settings, each with its kind, its value
// rule and its field number in every message of the family, from which one
// .proto file per message is written. Used by the settingsgen tool:
//
//   Family f;
//   std::string error;
//   if (!ParseFamily(table_text, "host.table", &f, &error)) ...
//   for (const GeneratedFile& g : Generate(f)) write g.name, g.content
#pragma once

#include <map>
#include <string>
#include <vector>

namespace settingsgen {

// One value of an enumeration kind; `only` names the messages (by file stem)
// that declare it, all of them when empty.
struct EnumValue {
  std::string name;
  int number = 0;
  std::vector<std::string> only;
};

struct EnumKind {
  std::string name;
  std::vector<EnumValue> values;
};

// One message of the family and the file that holds it.
struct Column {
  std::string stem;       // file name without ".proto"
  std::string message;    // settings message
  std::string companion;  // the message that carries three of it, or empty
  std::vector<std::string> enums;  // declared enumeration kinds, in order
};

// A setting: kind is a wrapper ("Int64Value", "DoubleValue", "BoolValue"),
// "string", an enumeration kind, or "repeated:" and an enumeration kind.
struct Setting {
  std::string name;
  std::string kind;
  std::string value_rule;    // the (zarvok.cloud.value) text, empty for none
  std::vector<int> numbers;  // per column, 0 where the message lacks it
};

struct CompanionField {
  std::string name;
  int number = 0;
  std::vector<std::string> required_in;  // stems whose companion requires it
};

struct Family {
  std::string source;  // the table's file name, for the header
  std::string package;
  std::vector<std::string> imports;
  std::vector<std::string> options;  // "optimize_for = CODE_SIZE"
  std::string value_option = "zarvok.cloud.value";        // the rule's field option
  std::string required_option = "zarvok.cloud.required";  // the presence rule's option
  std::string about;                 // description; "{message}" is replaced
  std::string companion_about;
  std::vector<Column> columns;
  std::map<std::string, EnumKind> kinds;
  std::vector<Setting> settings;
  std::vector<CompanionField> companion_fields;
};

struct GeneratedFile {
  std::string name;  // "<stem>.proto"
  std::string content;
};

// Parses a table; false with a message naming the line on any error.
bool ParseFamily(const std::string& text, const std::string& source, Family* out, std::string* error);

// Checks what the table must hold for the files to compile: numbers unique and
// positive per message, every enumeration a field uses declared by its message.
bool CheckFamily(const Family& f, std::string* error);

std::vector<GeneratedFile> Generate(const Family& f);

}  // namespace settingsgen
