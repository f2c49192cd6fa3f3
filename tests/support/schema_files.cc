#include "tests/support/schema_files.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include "pkg/protoregistry/registry.h"

namespace oru::testing {

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;
using Names = std::vector<std::string>;

// Names relative to the package, in the order protobuf registers them.
void Walk(const std::string& prefix, const pb::Descriptor* m, Names& enums, Names& messages) {
  for (int i = 0; i < m->enum_type_count(); ++i) enums.push_back(m->enum_type(i)->full_name().substr(prefix.size()));
  for (int i = 0; i < m->nested_type_count(); ++i) {
    messages.push_back(m->nested_type(i)->full_name().substr(prefix.size()));
  }
  for (int i = 0; i < m->nested_type_count(); ++i) Walk(prefix, m->nested_type(i), enums, messages);
}

}  // namespace

SchemaTotals CheckSchemaFamily(const SchemaFamily& family) {
  SchemaTotals t;
  const std::string prefix = family.package + ".";
  for (const auto& row : family.files) {
    SCOPED_TRACE(family.dir + row.file);
    const pb::FileDescriptor* f = reg::FindFileByName(family.dir + row.file);
    EXPECT_NE(f, nullptr);
    if (f == nullptr) continue;
    ++t.files;
    EXPECT_EQ(f->package(), family.package);
    EXPECT_EQ(f->options().java_package(), family.java_package);
    EXPECT_EQ(f->options().go_package(), family.go_package);
    EXPECT_EQ(f->extension_count(), 0);

    Names imports;
    for (int i = 0; i < f->dependency_count(); ++i) {
      std::string name = f->dependency(i)->name();
      if (name.starts_with(family.dir)) name = "@/" + name.substr(family.dir.size());
      imports.push_back(name);
    }
    EXPECT_EQ(imports, row.imports);

    Names enums, messages;
    for (int i = 0; i < f->enum_type_count(); ++i) enums.push_back(f->enum_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) messages.push_back(f->message_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) Walk(prefix, f->message_type(i), enums, messages);
    EXPECT_EQ(enums, row.enums);
    EXPECT_EQ(messages, row.messages);
    for (const auto& e : row.enums) EXPECT_NE(reg::FindEnumTypeByName(prefix + e), nullptr) << e;
    for (const auto& m : row.messages) {
      const pb::Descriptor* d = reg::FindMessageTypeByName(prefix + m);
      EXPECT_NE(d, nullptr) << m;
      if (d != nullptr) EXPECT_EQ(d->file(), f) << m;
    }
    t.enums += static_cast<int>(row.enums.size());
    t.messages += static_cast<int>(row.messages.size());
    EXPECT_EQ(f->service_count(), row.service.empty() ? 0 : 1);
    if (!row.service.empty()) {
      EXPECT_EQ(reg::FindServiceByName(prefix + row.service), f->service(0));
      ++t.services;
    }
  }
  return t;
}

}  // namespace oru::testing
