#include "tests/support/schema_files.h"

#include <cstdio>
#include <cstdlib>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/api/operation.pb.h"

namespace oru::testing {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;

namespace {

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : " ") + i;
  return out;
}

// Names below the package: the message, its enumerations, then its nested messages in turn.
void Walk(const gp::Descriptor* m, const std::string& prefix, std::vector<std::string>& messages,
          std::vector<std::string>& enums) {
  const std::string name = prefix + m->name();
  messages.push_back(name);
  for (int i = 0; i < m->enum_type_count(); ++i) enums.push_back(name + "." + m->enum_type(i)->name());
  for (int i = 0; i < m->nested_type_count(); ++i) Walk(m->nested_type(i), name + ".", messages, enums);
}

void Expect(std::vector<std::string>& problems, const std::string& what, const std::vector<std::string>& got,
            const std::vector<std::string>& want) {
  if (got != want) problems.push_back(what + ": got [" + Join(got) + "], want [" + Join(want) + "]");
}

}  // namespace

std::vector<std::string> SweepSchemaPackage(const SchemaPackage& p) {
  std::vector<std::string> problems;
  const std::string prefix = p.package + ".";
  // Every name by itself first.
  for (const SchemaFile& f : p.files) {
    const std::string path = p.directory + f.name;
    for (const std::string& m : f.messages) {
      const gp::Descriptor* d = reg::FindMessageTypeByName(prefix + m);
      if (d == nullptr || reg::Prototype(prefix + m) == nullptr) {
        problems.push_back("no message " + m);
      } else if (d->file()->name() != path) {
        problems.push_back(m + " is in " + d->file()->name());
      }
    }
    for (const std::string& e : f.enums) {
      if (reg::FindEnumTypeByName(prefix + e) == nullptr) problems.push_back("no enumeration " + e);
    }
    if (!f.service.empty()) {
      const gp::ServiceDescriptor* s = reg::FindServiceByName(prefix + f.service);
      if (s == nullptr) {
        problems.push_back("no service " + f.service);
        continue;
      }
      std::vector<std::string> methods;
      for (int i = 0; i < s->method_count(); ++i) {
        methods.push_back(s->method(i)->name());
        if (reg::FindMethodByName("/" + s->full_name() + "/" + s->method(i)->name()) != s->method(i)) {
          problems.push_back("no method path of " + s->method(i)->full_name());
        }
      }
      Expect(problems, f.service + " methods", methods, f.methods);
    }
  }
  // Then each file, walked in declaration order.
  for (const SchemaFile& f : p.files) {
    const std::string path = p.directory + f.name;
    const gp::FileDescriptor* file = reg::FindFileByName(path);
    if (file == nullptr) {
      problems.push_back("no file " + path);
      continue;
    }
    if (file->package() != p.package) problems.push_back(path + " is in package " + file->package());
    if (file->syntax() != gp::FileDescriptor::SYNTAX_PROTO3) problems.push_back(path + " is not proto3");
    if (file->options().java_package() != p.java_package || file->options().go_package() != p.go_package) {
      problems.push_back(path + " has other file options");
    }
    std::vector<std::string> imports, messages, enums, services;
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    for (int i = 0; i < file->enum_type_count(); ++i) enums.push_back(file->enum_type(i)->name());
    for (int i = 0; i < file->message_type_count(); ++i) Walk(file->message_type(i), "", messages, enums);
    for (int i = 0; i < file->service_count(); ++i) services.push_back(file->service(i)->name());
    Expect(problems, path + " imports", imports, f.imports);
    Expect(problems, path + " messages", messages, f.messages);
    Expect(problems, path + " enumerations", enums, f.enums);
    Expect(problems, path + " services", services,
           f.service.empty() ? std::vector<std::string>{} : std::vector<std::string>{f.service});
  }
  return problems;
}

void SweepAndExit(const SchemaPackage& package) {
  std::vector<std::string> problems;
  if (!package.files.empty() &&
      gp::DescriptorPool::generated_pool()->FindFileByName(package.directory + package.files[0].name) != nullptr) {
    problems.push_back(package.files[0].name + " was registered before its first use");
  }
  for (auto& p : SweepSchemaPackage(package)) problems.push_back(std::move(p));
  std::fprintf(stderr, "problems: %zu\n", problems.size());
  for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  std::_Exit(problems.empty() ? 0 : 1);
}

std::string EnumValues(const std::string& full_name) {
  const gp::EnumDescriptor* e = reg::FindEnumTypeByName(full_name);
  if (e == nullptr) return "";
  std::string out;
  for (int i = 0; i < e->value_count(); ++i) {
    out += (i ? " " : "") + e->value(i)->name() + "=" + std::to_string(e->value(i)->number());
  }
  return out;
}

std::vector<int> FieldNumbers(const gp::Descriptor* message) {
  std::vector<int> out;
  for (int i = 0; i < message->field_count(); ++i) out.push_back(message->field(i)->number());
  return out;
}

std::vector<std::string> MaskedMessages(const SchemaPackage& package) {
  std::vector<std::string> out;
  for (const SchemaFile& f : package.files) {
    for (const std::string& m : f.messages) {
      const gp::Descriptor* d = reg::FindMessageTypeByName(package.package + "." + m);
      if (d != nullptr && pkg::logutil::HasSensitive(d)) out.push_back(m);
    }
  }
  return out;
}

int OneofCount(const SchemaPackage& package) {
  int count = 0;
  for (const SchemaFile& f : package.files) {
    for (const std::string& m : f.messages) {
      if (const gp::Descriptor* d = reg::FindMessageTypeByName(package.package + "." + m)) {
        count += d->real_oneof_decl_count();
      }
    }
  }
  return count;
}

std::vector<std::string> LongRunningMethods(const SchemaPackage& package, std::vector<std::string>& problems) {
  constexpr std::string_view kOperation = "zarvok.cloud.operation.Operation";
  std::vector<std::string> out;
  for (const SchemaFile& f : package.files) {
    if (f.service.empty()) continue;
    const gp::ServiceDescriptor* s = reg::FindServiceByName(package.package + "." + f.service);
    for (int i = 0; s != nullptr && i < s->method_count(); ++i) {
      const gp::MethodDescriptor* m = s->method(i);
      const bool answers_operation = m->output_type()->full_name() == kOperation;
      if (!m->options().HasExtension(zarvok::cloud::api::operation)) {
        if (answers_operation) problems.push_back(m->full_name() + " answers an operation without its option");
        continue;
      }
      out.push_back(f.service + "." + m->name());
      if (!answers_operation) problems.push_back(m->full_name() + " has the option but answers no operation");
      const auto& option = m->options().GetExtension(zarvok::cloud::api::operation);
      for (const std::string& type : {option.metadata(), option.response()}) {
        if (tests::testcloud::OptionType(*m, type) == nullptr) {
          problems.push_back(m->full_name() + " names the unknown type " + type);
        }
      }
    }
  }
  return out;
}

}  // namespace oru::testing
