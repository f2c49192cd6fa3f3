// A small schema built at run time for the tests of the JSON and YAML output:
// one message with a field of every kind, made from text-format input.
//
//   TestSchema schema;
//   auto folder = schema.Parse("folder_id: 'b1' size: 10");
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include "pkg/protojson/printer.h"

namespace pkg::protojson::testing {

// A FileDescriptorProto in text format, which TestSchema parses and builds. "text" and "num" share
// the real oneof "kind" (index 0). "count" is a proto3 optional, so it needs a synthetic oneof of
// its own, "_count", which must be declared after the real ones. The maps "labels" and "sizes" are
// repeated fields of nested map_entry messages, whose names must be the field's name in camel case
// plus "Entry". "children" makes the message recursive. A field of a type from another file needs
// that file among the dependencies.
inline constexpr char kTestFile[] = R"pb(
  name: "test/v1/folder.proto"
  package: "test.v1"
  syntax: "proto3"
  dependency: "google/protobuf/timestamp.proto"
  dependency: "google/protobuf/duration.proto"
  dependency: "google/protobuf/wrappers.proto"
  dependency: "google/protobuf/struct.proto"
  dependency: "google/protobuf/field_mask.proto"
  dependency: "google/protobuf/any.proto"
  message_type {
    name: "Folder"
    field { name: "folder_id" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING json_name: "folderId" }
    field { name: "name" number: 2 label: LABEL_OPTIONAL type: TYPE_STRING json_name: "name" }
    field { name: "size" number: 3 label: LABEL_OPTIONAL type: TYPE_INT64 json_name: "size" }
    field { name: "status" number: 4 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".test.v1.Folder.Status" json_name: "status" }
    field { name: "created_at" number: 5 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Timestamp" json_name: "createdAt" }
    field { name: "labels" number: 6 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.v1.Folder.LabelsEntry" json_name: "labels" }
    field { name: "tags" number: 7 label: LABEL_REPEATED type: TYPE_STRING json_name: "tags" }
    field { name: "data" number: 8 label: LABEL_OPTIONAL type: TYPE_BYTES json_name: "data" }
    field { name: "count" number: 9 label: LABEL_OPTIONAL type: TYPE_INT32 json_name: "count" proto3_optional: true oneof_index: 1 }
    field { name: "ratio" number: 10 label: LABEL_OPTIONAL type: TYPE_DOUBLE json_name: "ratio" }
    field { name: "share" number: 11 label: LABEL_OPTIONAL type: TYPE_FLOAT json_name: "share" }
    field { name: "text" number: 12 label: LABEL_OPTIONAL type: TYPE_STRING json_name: "text" oneof_index: 0 }
    field { name: "num" number: 13 label: LABEL_OPTIONAL type: TYPE_INT32 json_name: "num" oneof_index: 0 }
    field { name: "ttl" number: 14 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Duration" json_name: "ttl" }
    field { name: "limit" number: 15 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Int64Value" json_name: "limit" }
    field { name: "meta" number: 16 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Struct" json_name: "meta" }
    field { name: "mask" number: 17 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.FieldMask" json_name: "mask" }
    field { name: "detail" number: 18 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Any" json_name: "detail" }
    field { name: "flag" number: 19 label: LABEL_OPTIONAL type: TYPE_BOOL json_name: "flag" }
    field { name: "big" number: 20 label: LABEL_OPTIONAL type: TYPE_UINT64 json_name: "big" }
    field { name: "children" number: 21 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.v1.Folder" json_name: "children" }
    field { name: "sizes" number: 22 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".test.v1.Folder.SizesEntry" json_name: "sizes" }
    field { name: "description" number: 23 label: LABEL_OPTIONAL type: TYPE_STRING json_name: "description" }
    nested_type {
      name: "LabelsEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING json_name: "key" }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_STRING json_name: "value" }
      options { map_entry: true }
    }
    nested_type {
      name: "SizesEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 json_name: "key" }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 json_name: "value" }
      options { map_entry: true }
    }
    enum_type {
      name: "Status"
      value { name: "STATUS_UNSPECIFIED" number: 0 }
      value { name: "ACTIVE" number: 1 }
    }
    oneof_decl { name: "kind" }
    oneof_decl { name: "_count" }
  }
)pb";

// Owns the descriptors, the factory and the prototypes that its methods hand out. Messages from
// Parse and resolvers from Resolver depend on them, so a TestSchema must outlive both.
class TestSchema {
 public:
  // The generated pool is the underlay: a name that pool_ does not hold itself is looked up there,
  // which is how the imports of kTestFile and the well-known types are found.
  TestSchema() : pool_(google::protobuf::DescriptorPool::generated_pool()) {
    // Make sure the well-known types are in the generated pool.
    google::protobuf::Timestamp::descriptor();
    // One type is named from each file that kTestFile imports, Int64Value standing for
    // wrappers.proto. BuildFile returns null when an import cannot be found, so these calls come
    // before it.
    google::protobuf::Duration::descriptor();
    google::protobuf::Int64Value::descriptor();
    google::protobuf::Struct::descriptor();
    google::protobuf::FieldMask::descriptor();
    google::protobuf::Any::descriptor();
    google::protobuf::FileDescriptorProto file;
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(kTestFile, &file));
    EXPECT_NE(pool_.BuildFile(file), nullptr);
    // Types from the generated pool now get their compiled classes, so a "created_at" value is a
    // real google::protobuf::Timestamp, while Folder stays dynamic. This is set before any
    // prototype is made, since the factory keeps those it has built.
    factory_.SetDelegateToGeneratedFactory(true);
    folder_ = pool_.FindMessageTypeByName("test.v1.Folder");
  }

  const google::protobuf::Descriptor* folder() const { return folder_; }

  // A Folder from text format.
  std::shared_ptr<google::protobuf::Message> Parse(std::string_view text) {
    // New() gives a heap message that the pointer owns, but its layout belongs to factory_:
    // release it before the schema goes.
    std::shared_ptr<google::protobuf::Message> m(factory_.GetPrototype(folder_)->New());
    google::protobuf::TextFormat::Parser parser;
    EXPECT_TRUE(parser.ParseFromString(std::string(text), m.get())) << text;
    return m;
  }

  // Resolves the test types and the generated ones.
  TypeResolver Resolver() {
    // The lambda captures `this`, and the prototypes it returns stay the factory's: callers must
    // not delete them.
    return [this](std::string_view name) -> const google::protobuf::Message* {
      // Takes a full name such as "test.v1.Folder" or "google.protobuf.Duration", without a
      // leading dot or a type URL prefix; an unknown name resolves to null.
      const auto* d = pool_.FindMessageTypeByName(std::string(name));
      return d ? factory_.GetPrototype(d) : nullptr;
    };
  }

 private:
  google::protobuf::DescriptorPool pool_;
  // Declared after pool_, which it points to, so that it is built after the pool and destroyed
  // before it. Keep this order.
  google::protobuf::DynamicMessageFactory factory_{&pool_};
  // Owned by pool_.
  const google::protobuf::Descriptor* folder_ = nullptr;
};

}  // namespace pkg::protojson::testing
