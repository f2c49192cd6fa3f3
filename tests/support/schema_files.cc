#include "tests/support/schema_files.h"

#include <google/protobuf/descriptor.h>

#include "pkg/protoregistry/registry.h"

namespace oru::testing {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;

namespace {

std::string Below(const std::string& package, const std::string& full) { return full.substr(package.size() + 1); }

void Nested(const std::string& package, const gp::Descriptor* m, std::vector<std::string>& messages,
            std::vector<std::string>& enums) {
  for (int i = 0; i < m->enum_type_count(); ++i) enums.push_back(Below(package, m->enum_type(i)->full_name()));
  for (int i = 0; i < m->nested_type_count(); ++i) {
    messages.push_back(Below(package, m->nested_type(i)->full_name()));
    Nested(package, m->nested_type(i), messages, enums);
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return "[" + out + "]";
}

void Compare(const std::string& what, const std::vector<std::string>& got, const std::vector<std::string>& want,
             std::vector<std::string>& problems) {
  if (got != want) problems.push_back(what + ": " + Joined(got) + ", want " + Joined(want));
}

}  // namespace

std::vector<std::string> SchemaFileProblems(const std::string& package, const std::vector<SchemaFile>& files) {
  std::vector<std::string> problems;
  for (const SchemaFile& row : files) {
    // By full name first: each lookup registers what it needs.
    for (const std::string& m : row.messages) {
      const gp::Descriptor* d = reg::FindMessageTypeByName(package + "." + m);
      if (d == nullptr || reg::Prototype(package + "." + m) == nullptr) {
        problems.push_back("no message " + m);
      } else if (d->file()->name() != row.file) {
        problems.push_back(m + " is in " + d->file()->name());
      }
    }
    for (const std::string& e : row.enums) {
      const gp::EnumDescriptor* d = reg::FindEnumTypeByName(package + "." + e);
      if (d == nullptr) {
        problems.push_back("no enumeration " + e);
      } else if (d->file()->name() != row.file) {
        problems.push_back(e + " is in " + d->file()->name());
      }
    }
    for (const SchemaService& s : row.services) {
      const gp::ServiceDescriptor* d = reg::FindServiceByName(package + "." + s.name);
      if (d == nullptr || d->file()->name() != row.file) {
        problems.push_back("no service " + s.name + " in " + row.file);
        continue;
      }
      std::vector<std::string> methods;
      for (int i = 0; i < d->method_count(); ++i) {
        const gp::MethodDescriptor* m = d->method(i);
        if (m->client_streaming()) problems.push_back(m->full_name() + " streams from the client");
        methods.push_back(m->name() + (m->server_streaming() ? " stream" : ""));
      }
      Compare(s.name + " methods", methods, s.methods, problems);
    }

    const gp::FileDescriptor* f = reg::FindFileByName(row.file);
    if (f == nullptr) {
      problems.push_back("no file " + row.file);
      continue;
    }
    if (f->package() != package) problems.push_back(row.file + " is in package " + f->package());
    if (f->extension_count() != 0) problems.push_back(row.file + " declares extensions");
    std::vector<std::string> messages, enums, imports, services;
    for (int i = 0; i < f->enum_type_count(); ++i) enums.push_back(f->enum_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) messages.push_back(f->message_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) Nested(package, f->message_type(i), messages, enums);
    for (int i = 0; i < f->dependency_count(); ++i) imports.push_back(f->dependency(i)->name());
    for (int i = 0; i < f->service_count(); ++i) services.push_back(f->service(i)->name());
    std::vector<std::string> want_services;
    for (const SchemaService& s : row.services) want_services.push_back(s.name);
    Compare(row.file + " messages", messages, row.messages, problems);
    Compare(row.file + " enumerations", enums, row.enums, problems);
    Compare(row.file + " imports", imports, row.imports, problems);
    Compare(row.file + " services", services, want_services, problems);
  }
  return problems;
}

std::vector<int> FieldNumbers(const std::string& message) {
  std::vector<int> numbers;
  if (const gp::Descriptor* d = reg::FindMessageTypeByName(message)) {
    for (int i = 0; i < d->field_count(); ++i) numbers.push_back(d->field(i)->number());
  }
  return numbers;
}

}  // namespace oru::testing
