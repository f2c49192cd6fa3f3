// Build-time helper of the schema pipeline, run by cmake/Protos.cmake.
//   protoindex strip FILE.pb.cc   drops protoc's start-up registration from one generated file
//   protoindex unity FILE.pb.cc   only renames its file-static arrays (registration kept)
//   protoindex index OUT.cc LIST  writes the sorted full-name index over the descriptor sets in LIST
#include <google/protobuf/descriptor.pb.h>

#include "pkg/protoregistry/field_readers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using google::protobuf::DescriptorProto;
using google::protobuf::FileDescriptorProto;
using google::protobuf::FileDescriptorSet;

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *out = buffer.str();
  return true;
}

// Writes through a temporary file so that an interrupted build never leaves
// half a source behind, and leaves an unchanged file untouched so that
// nothing depending on it is rebuilt.
bool WriteFileIfChanged(const std::string& path, const std::string& content) {
  std::string old;
  if (ReadFile(path, &old) && old == content) return true;
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << content;
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// protoc's own mangling of a file name into C++ identifiers: letters and
// digits stay, every other byte becomes "_" and its lower-case hex code.
std::string FilenameIdentifier(const std::string& filename) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string result;
  for (unsigned char c : filename) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      result.push_back(static_cast<char>(c));
    } else {
      result.push_back('_');
      if (c >= 16) result.push_back(kHex[c >> 4]);
      result.push_back(kHex[c & 15]);
    }
  }
  return result;
}

// Replaces the one line that starts with `prefix`; false when there is none.
bool ReplaceLine(std::string* text, const std::string& prefix, const std::string& line) {
  size_t at = text->rfind("\n" + prefix);
  if (at == std::string::npos) return false;
  at += 1;
  size_t end = text->find('\n', at);
  if (end == std::string::npos) end = text->size();
  text->replace(at, end - at, line);
  return true;
}

// Replaces every occurrence of `from` by `to`; the number replaced.
int ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  int count = 0;
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
    ++count;
  }
  return count;
}

// Sends the file's calls of protobuf's AssignDescriptors through
// pkg/protoregistry/assign_descriptors.h, which registers a file under the
// process-wide schema lock, with a flag of the file's own for the fast path.
// False when protoc's output no longer has the expected shape, so a call
// left unlocked never goes unnoticed.
bool LockRegistration(std::string* text, const std::string& id) {
  const std::string table = "descriptor_table_" + id;
  const std::string flag = "schema_registered_" + id;
  const std::string once_line = "static ::_pbi::once_flag " + table + "_once;";
  const size_t once_at = text->find("\n" + once_line + "\n");
  const size_t include_at = text->find("\n#include ");
  if (once_at == std::string::npos || include_at == std::string::npos) return false;
  text->insert(once_at + 1 + once_line.size(), "\nstatic ::std::once_flag " + flag + ";");
  text->insert(include_at + 1, "#include \"pkg/protoregistry/assign_descriptors.h\"\n");
  const std::string wrapper = "::pkg::protoregistry::internal::AssignDescriptors(&" + flag + ",";
  ReplaceAll(text, "::_pbi::AssignDescriptors(\n", wrapper + "\n");
  ReplaceAll(text, "::PROTOBUF_NAMESPACE_ID::internal::AssignDescriptors(&" + table + ")",
             wrapper + " &" + table + ")");
  return text->find("_pbi::AssignDescriptors(") == std::string::npos &&
         text->find("internal::AssignDescriptors(&descriptor_table_") == std::string::npos;
}

// Unless `keep_registration`, removes the static AddDescriptorsRunner (so the
// file registers with the descriptor pool on first use instead of at start-up).
// Gives the two file-static arrays that every .pb.cc names alike a per-file
// name, so that several generated files can be compiled as one unity batch.
int Strip(const std::string& path, bool keep_registration) {
  std::string text;
  if (!ReadFile(path, &text)) {
    std::cerr << "protoindex: cannot read " << path << "\n";
    return 1;
  }
  const std::string runner = "PROTOBUF_ATTRIBUTE_INIT_PRIORITY2 static ::_pbi::AddDescriptorsRunner dynamic_init_dummy_";
  size_t at = text.find("\n" + runner);
  if (at == std::string::npos) {
    // Not seen before: protoc's output has changed, and start-up would silently
    // grow again if the build went on.
    std::cerr << "protoindex: " << path << ": no AddDescriptorsRunner line found\n";
    return 1;
  }
  size_t id_begin = at + 1 + runner.size();
  size_t id_end = text.find('(', id_begin);
  const std::string id = text.substr(id_begin, id_end - id_begin);
  if (!keep_registration) {
    ReplaceLine(&text, "// Force running AddDescriptors() at dynamic initialization time.",
                "// Registered on first use, see pkg/protoregistry.");
    ReplaceLine(&text, runner, "");
    if (!LockRegistration(&text, id)) {
      std::cerr << "protoindex: " << path << ": unexpected layout of the descriptor calls\n";
      return 1;
    }
  }

  const std::string schemas = "schemas_" + id;
  const std::string defaults = "file_default_instances_" + id;
  bool ok = true;
  if (text.find("\nstatic constexpr ::_pbi::MigrationSchema* schemas = nullptr;") != std::string::npos) {
    ok &= ReplaceLine(&text, "static constexpr ::_pbi::MigrationSchema* schemas = nullptr;",
                      "static constexpr ::_pbi::MigrationSchema* " + schemas + " = nullptr;");
    ok &= ReplaceLine(&text, "static constexpr ::_pb::Message* const* file_default_instances = nullptr;",
                      "static constexpr ::_pb::Message* const* " + defaults + " = nullptr;");
  } else {
    ok &= ReplaceLine(&text, "static const ::_pbi::MigrationSchema schemas[]",
                      "static const ::_pbi::MigrationSchema " + schemas +
                          "[] PROTOBUF_SECTION_VARIABLE(protodesc_cold) = {");
    ok &= ReplaceLine(&text, "static const ::_pb::Message* const file_default_instances[]",
                      "static const ::_pb::Message* const " + defaults + "[] = {");
  }
  ok &= ReplaceLine(&text, "    schemas, file_default_instances, ",
                    "    " + schemas + ", " + defaults + ", TableStruct_" + id + "::offsets,");
  if (!ok) {
    std::cerr << "protoindex: " << path << ": unexpected layout of the descriptor table\n";
    return 1;
  }
  if (!WriteFileIfChanged(path, text)) {
    std::cerr << "protoindex: cannot write " << path << "\n";
    return 1;
  }
  return 0;
}

// Kinds as spelled in pkg/protoregistry/name_index.h.
enum Kind { kFile, kMessage, kEnum, kService, kExtension };
constexpr const char* kKindNames[] = {"kFile", "kMessage", "kEnum", "kService", "kExtension"};

struct Entry {
  std::string name;
  Kind kind;
  std::string table;
  // For a message: the symbol of its field readers (none for a map entry,
  // for which protoc-gen-oru writes none).
  std::string readers;
  bool operator<(const Entry& other) const {
    return std::tie(name, kind) < std::tie(other.name, other.kind);
  }
};

std::string Join(const std::string& scope, const std::string& name) {
  return scope.empty() ? name : scope + "." + name;
}

void AddMessage(const DescriptorProto& message, const std::string& scope, const std::string& table,
                std::vector<Entry>* entries) {
  const std::string name = Join(scope, message.name());
  std::string readers;
  if (!message.options().map_entry()) readers = pkg::protoregistry::ReadersSymbol(name);
  entries->push_back({name, kMessage, table, readers});
  for (const auto& nested : message.nested_type()) AddMessage(nested, name, table, entries);
  for (const auto& e : message.enum_type()) entries->push_back({Join(name, e.name()), kEnum, table});
  for (const auto& x : message.extension()) entries->push_back({Join(name, x.name()), kExtension, table});
}

void AddFile(const FileDescriptorProto& file, std::vector<Entry>* entries) {
  const std::string table = "descriptor_table_" + FilenameIdentifier(file.name());
  const std::string& package = file.package();
  entries->push_back({file.name(), kFile, table});
  for (const auto& m : file.message_type()) AddMessage(m, package, table, entries);
  for (const auto& e : file.enum_type()) entries->push_back({Join(package, e.name()), kEnum, table});
  for (const auto& s : file.service()) entries->push_back({Join(package, s.name()), kService, table});
  for (const auto& x : file.extension()) entries->push_back({Join(package, x.name()), kExtension, table});
}

// Full names are protobuf identifiers and file names are paths; neither needs
// more than backslash and quote escaping inside a C++ literal.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

int Index(const std::string& out_path, const std::string& list_path) {
  std::string list;
  if (!ReadFile(list_path, &list)) {
    std::cerr << "protoindex: cannot read " << list_path << "\n";
    return 1;
  }
  std::vector<Entry> entries;
  std::istringstream lines(list);
  std::string path;
  int files = 0;
  while (std::getline(lines, path)) {
    if (path.empty()) continue;
    std::string data;
    FileDescriptorSet set;
    if (!ReadFile(path, &data) || !set.ParseFromString(data)) {
      std::cerr << "protoindex: cannot read descriptor set " << path << "\n";
      return 1;
    }
    for (const auto& file : set.file()) {
      AddFile(file, &entries);
      ++files;
    }
  }
  std::sort(entries.begin(), entries.end());
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].name == entries[i - 1].name && entries[i].kind == entries[i - 1].kind) {
      std::cerr << "protoindex: " << entries[i].name << " is defined twice\n";
      return 1;
    }
  }

  std::set<std::string> tables;
  for (const auto& e : entries) tables.insert(e.table);
  std::ostringstream out;
  out << "// Generated by protoindex from " << files << " schema files. DO NOT EDIT.\n"
      << "#include \"pkg/protoregistry/field_readers.h\"\n"
      << "#include \"pkg/protoregistry/name_index.h\"\n\n";
  for (const auto& t : tables) {
    out << "extern const ::google::protobuf::internal::DescriptorTable " << t << ";\n";
  }
  for (const auto& e : entries) {
    if (!e.readers.empty()) out << "extern const ::pkg::protoregistry::MessageReaders " << e.readers << ";\n";
  }
  out << "\nnamespace pkg::protoregistry::internal {\n";
  if (entries.empty()) {
    out << "\nstd::span<const IndexEntry> NameIndex() { return {}; }\n";
    out << "\nstd::span<const ::google::protobuf::internal::DescriptorTable* const> FileTables() { return {}; }\n";
  } else {
    out << "namespace {\n\nconstinit const IndexEntry kEntries[] = {\n";
    for (const auto& e : entries) {
      out << "    {" << Quote(e.name) << ", Kind::" << kKindNames[e.kind] << ", &::" << e.table;
      if (!e.readers.empty()) out << ", &::" << e.readers;
      out << "},\n";
    }
    out << "};\n\nconstinit const ::google::protobuf::internal::DescriptorTable* const kTables[] = {\n";
    for (const auto& t : tables) out << "    &::" << t << ",\n";
    out << "};\n\n}  // namespace\n\nstd::span<const IndexEntry> NameIndex() { return kEntries; }\n"
        << "\nstd::span<const ::google::protobuf::internal::DescriptorTable* const> FileTables() { return kTables; }\n";
  }
  out << "\n}  // namespace pkg::protoregistry::internal\n";
  if (!WriteFileIfChanged(out_path, out.str())) {
    std::cerr << "protoindex: cannot write " << out_path << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "strip") return Strip(args[1], false);
  if (args.size() == 2 && args[0] == "unity") return Strip(args[1], true);
  if (args.size() == 3 && args[0] == "index") return Index(args[1], args[2]);
  std::cerr << "usage: protoindex strip FILE.pb.cc\n"
               "       protoindex unity FILE.pb.cc\n"
               "       protoindex index OUT.cc DESCRIPTOR_SET_LIST\n";
  return 2;
}
