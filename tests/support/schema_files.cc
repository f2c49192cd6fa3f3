#include "tests/support/schema_files.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include "pkg/protoregistry/registry.h"

namespace oru::testing {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;

namespace {

void Walk(const gp::Descriptor* m, size_t prefix, std::vector<std::string>& enums, std::vector<std::string>& messages) {
  for (int i = 0; i < m->enum_type_count(); ++i) enums.push_back(m->enum_type(i)->full_name().substr(prefix));
  for (int i = 0; i < m->nested_type_count(); ++i) messages.push_back(m->nested_type(i)->full_name().substr(prefix));
  for (int i = 0; i < m->nested_type_count(); ++i) Walk(m->nested_type(i), prefix, enums, messages);
}

}  // namespace

void CheckSchemaFiles(const std::string& package, const std::string& dir, const std::vector<SchemaFileRow>& rows) {
  const std::string prefix = package + ".";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const gp::FileDescriptor* f = reg::FindFileByName(dir + row.file);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->package(), package);
    EXPECT_EQ(f->extension_count(), 0);

    std::vector<std::string> imports, enums, messages, services;
    for (int i = 0; i < f->dependency_count(); ++i) imports.push_back(f->dependency(i)->name());
    for (int i = 0; i < f->enum_type_count(); ++i) enums.push_back(f->enum_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) messages.push_back(f->message_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) Walk(f->message_type(i), prefix.size(), enums, messages);
    for (int i = 0; i < f->service_count(); ++i) services.push_back(f->service(i)->name());
    EXPECT_EQ(imports, row.imports);
    EXPECT_EQ(enums, row.enums);
    EXPECT_EQ(messages, row.messages);
    EXPECT_EQ(services, row.services);

    for (const auto& e : row.enums) {
      const gp::EnumDescriptor* d = reg::FindEnumTypeByName(prefix + e);
      EXPECT_TRUE(d != nullptr && d->file() == f) << e;
    }
    for (const auto& m : row.messages) {
      const gp::Descriptor* d = reg::FindMessageTypeByName(prefix + m);
      EXPECT_TRUE(d != nullptr && d->file() == f) << m;
    }
    for (const auto& s : row.services) {
      const gp::ServiceDescriptor* d = reg::FindServiceByName(prefix + s);
      EXPECT_TRUE(d != nullptr && d->file() == f) << s;
    }
  }
}

const gp::Descriptor* PackageMessage(const std::string& package, const std::string& name) {
  const gp::Descriptor* d = reg::FindMessageTypeByName(package + "." + name);
  EXPECT_NE(d, nullptr) << name;
  return d;
}

std::vector<std::string> FieldNumbers(const gp::Descriptor* d) {
  std::vector<std::string> out;
  for (int i = 0; d != nullptr && i < d->field_count(); ++i) {
    out.push_back(d->field(i)->name() + "=" + std::to_string(d->field(i)->number()));
  }
  return out;
}

}  // namespace oru::testing
