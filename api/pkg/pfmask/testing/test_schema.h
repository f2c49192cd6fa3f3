// A small schema built at run time for the flag and field-mask tests:
// enumerations of the shapes the enum flags care about, a message with a field
// of every well-known type the flag values fill, and update requests for the
// masks.
//
//   const auto& schema = api::pfmask::testing::TestSchema::Get();
//   auto options = schema.New("flagstest.Options");
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/wrappers.pb.h>

namespace api::pfmask::testing {

// A file descriptor in protobuf text format, parsed by the TestSchema constructor. Package and
// message name together give google.type.TimeOfDay, the full name DefaultOptions lists, and the
// file name has to match the dependency line in kFlagsTestFile.
inline constexpr char kTimeOfDayFile[] = R"pb(
  name: "google/type/timeofday.proto"
  package: "google.type"
  syntax: "proto3"
  message_type {
    name: "TimeOfDay"
    field { name: "hours" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 json_name: "hours" }
    field { name: "minutes" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 json_name: "minutes" }
    field { name: "seconds" number: 3 label: LABEL_OPTIONAL type: TYPE_INT32 json_name: "seconds" }
    field { name: "nanos" number: 4 label: LABEL_OPTIONAL type: TYPE_INT32 json_name: "nanos" }
  }
)pb";

// Declaration order matters: the checker takes a request's first field as the resource's id, so
// cluster_id has to stay first in UpdateClusterRequest, and the other fields are listed in the
// order given here. The map_entry option makes labels a map, and protobuf requires the name
// LabelsEntry for it. Node contains itself through child, which exercises the cut-off for types
// already on the path. State has no zero value, which proto2 permits and proto3 does not. Enum
// values share the scope around their enum, so a value name can occur only once in the package.
inline constexpr char kFlagsTestFile[] = R"pb(
  name: "flagstest/flags_test.proto"
  package: "flagstest"
  syntax: "proto2"
  dependency: "google/protobuf/wrappers.proto"
  dependency: "google/protobuf/duration.proto"
  dependency: "google/protobuf/timestamp.proto"
  dependency: "google/protobuf/field_mask.proto"
  dependency: "google/type/timeofday.proto"
  enum_type {
    name: "DiskType"
    value { name: "DISK_TYPE_UNSPECIFIED" number: 0 }
    value { name: "DISK_TYPE_SSD" number: 1 }
  }
  enum_type {
    name: "Algorithm"
    value { name: "ALGORITHM_UNSPECIFIED" number: 0 }
    value { name: "RSA_4096" number: 2 }
    value { name: "RSA_2048" number: 1 }
  }
  enum_type {
    name: "Service"
    value { name: "TYPE_UNSPECIFIED" number: 0 }
    value { name: "HDFS" number: 1 }
    value { name: "YARN" number: 2 }
    value { name: "ZOOKEEPER" number: 3 }
  }
  enum_type {
    name: "State"
    value { name: "STATE_ACTIVE" number: 1 }
    value { name: "STATE_ARCHIVED" number: 2 }
  }
  enum_type {
    name: "Extra"
    value { name: "NONE" number: 0 }
    value { name: "NONE_EXTRA" number: 1 }
  }
  message_type {
    name: "Options"
    field { name: "flag" number: 1 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.BoolValue" }
    field { name: "count" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Int64Value" }
    field { name: "ratio" number: 3 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.DoubleValue" }
    field { name: "ttl" number: 4 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Duration" }
    field { name: "at" number: 5 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.type.TimeOfDay" }
    field { name: "since" number: 6 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Timestamp" }
    field { name: "disk_type" number: 7 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".flagstest.DiskType" }
  }
  message_type {
    name: "Policy"
    field { name: "preemptible" number: 1 label: LABEL_OPTIONAL type: TYPE_BOOL }
    field { name: "start" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.type.TimeOfDay" }
  }
  message_type {
    name: "UpdateClusterRequest"
    field { name: "cluster_id" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "update_mask" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.FieldMask" }
    field { name: "name" number: 3 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "labels" number: 4 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".flagstest.UpdateClusterRequest.LabelsEntry" }
    field { name: "max_connections" number: 5 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Int64Value" }
    field { name: "policy" number: 6 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".flagstest.Policy" }
    field { name: "description" number: 7 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "hosts" number: 8 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".flagstest.Policy" }
    field { name: "expires_at" number: 9 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Timestamp" }
    field { name: "parent" number: 10 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".flagstest.Node" }
    nested_type {
      name: "LabelsEntry"
      field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_STRING }
      options { map_entry: true }
    }
  }
  message_type {
    name: "Node"
    field { name: "name" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "child" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".flagstest.Node" }
    field { name: "started_at" number: 3 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.Timestamp" }
  }
  message_type {
    name: "UpdateByNameRequest"
    field { name: "name" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "update_mask" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".google.protobuf.FieldMask" }
  }
)pb";

// Owns the pool and the message factory behind the test types. A Timestamp from here has another
// descriptor object than the generated one, though the same full name, so such types are to be
// compared by name and not by pointer.
class TestSchema {
 public:
  // Built on the first call and never deleted, so descriptors and messages obtained from it stay
  // valid until the process ends. The reference is not const because New changes the factory,
  // which caches prototypes.
  static TestSchema& Get() {
    static TestSchema* schema = new TestSchema();
    return *schema;
  }

  // Takes a full name without a leading dot, such as "flagstest.Policy". An unknown name records a
  // test failure but does not stop the test: the caller gets null.
  const google::protobuf::Descriptor* Message(const std::string& name) const {
    const auto* d = pool_.FindMessageTypeByName(name);
    EXPECT_NE(d, nullptr) << name;
    return d;
  }
  const google::protobuf::EnumDescriptor* Enum(const std::string& name) const {
    const auto* d = pool_.FindEnumTypeByName(name);
    EXPECT_NE(d, nullptr) << name;
    return d;
  }
  std::unique_ptr<google::protobuf::Message> New(const std::string& name) {
    // The factory keeps the prototype; the empty message made from it belongs to the caller. It is
    // a dynamic message, to be filled by reflection and not cast to a generated class, even for
    // google.protobuf.Duration. The name has to exist in the pool.
    return std::unique_ptr<google::protobuf::Message>(factory_.GetPrototype(Message(name))->New());
  }

 private:
  // A pool of its own, with copies of the well-known files, so that the
  // test's google.type.TimeOfDay never meets a generated one.
  TestSchema() {
    // One message stands for its whole file: BoolValue brings in wrappers.proto, and with it
    // Int64Value and DoubleValue. These files come first because BuildFile resolves imports only
    // among files already in the pool.
    for (const auto* known : {google::protobuf::BoolValue::descriptor()->file(),
                              google::protobuf::Duration::descriptor()->file(),
                              google::protobuf::Timestamp::descriptor()->file(),
                              google::protobuf::FieldMask::descriptor()->file()}) {
      google::protobuf::FileDescriptorProto file;
      // Goes through the proto form, since a descriptor belongs to the pool that built it and
      // cannot be put into another.
      known->CopyTo(&file);
      EXPECT_NE(pool_.BuildFile(file), nullptr);
    }
    // kTimeOfDayFile goes before kFlagsTestFile, which imports it; in the other order BuildFile
    // would return null.
    for (const char* text : {kTimeOfDayFile, kFlagsTestFile}) {
      google::protobuf::FileDescriptorProto file;
      // The texts are checked only at run time: a syntax error fails here, an unknown type name in
      // BuildFile.
      EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &file));
      EXPECT_NE(pool_.BuildFile(file), nullptr);
    }
  }

  // Declared before factory_, so it is destroyed after it; the factory's prototypes refer to its
  // descriptors.
  google::protobuf::DescriptorPool pool_;
  google::protobuf::DynamicMessageFactory factory_{&pool_};
};

}  // namespace api::pfmask::testing
