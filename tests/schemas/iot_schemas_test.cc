// The IoT schemas: registries, devices and brokers with their certificates,
// passwords, aliases and exports, the data services and the MQTT-side
// records: every file found by name on first use, the rules the services
// state, what the log masks, and the clients and resolvers against the test
// cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/logutil/hide_message.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "tests/testcloud/certs.h"
#include "tests/testcloud/iot_handlers.h"
#include "iot/cli_details.pb.h"
#include "iot/message_to_vantrel.pb.h"
#include "zarvok/cloud/iot/broker/v1/broker_data_service.oru.pb.h"
#include "zarvok/cloud/iot/broker/v1/broker_service.oru.pb.h"
#include "zarvok/cloud/iot/devices/v1/device_data_service.oru.pb.h"
#include "zarvok/cloud/iot/devices/v1/device_service.oru.pb.h"
#include "zarvok/cloud/iot/devices/v1/registry_data_service.oru.pb.h"
#include "zarvok/cloud/iot/devices/v1/registry_service.oru.pb.h"

namespace {

namespace devices = ::zarvok::cloud::iot::devices::v1;
namespace broker = ::zarvok::cloud::iot::broker::v1;
using fendral::errors::TextOf;
using oru::testing::MakeRow;
using oru::testing::Unpacked;

// Five imports shared by the service files of devices, registries and brokers. The data service
// files need just annotations and validation, so they carry their own two-entry lists.
const std::vector<std::string> kOperationImports = {
    "google/api/annotations.proto", "google/protobuf/field_mask.proto", "zarvok/cloud/validation.proto",
    "zarvok/cloud/api/operation.proto", "zarvok/cloud/operation/operation.proto"};

// Works on a copy of kOperationImports, so the shared constant stays unchanged between calls. The
// result has seven entries: the five common ones, then the file that holds the resource's own
// messages, then the options file.
std::vector<std::string> ServiceImports(const std::string& resource_file) {
  std::vector<std::string> imports = kOperationImports;
  imports.push_back(resource_file);
  imports.push_back("oru/options.proto");
  return imports;
}

// Describes what the devices package must contain, as data for the sweep, the long-running check
// and the masking check below. The names and the totals are written separately, so adding a
// message means changing its file's list, the total here and the count in the sweep test's
// expected output. Nested types are named through their parent, as in Device.Status. Each map
// field adds an Entry message of its own: topic_aliases gives Device.TopicAliasesEntry.
oru::testing::SchemaFamily DevicesFamily() {
  const std::string dir = "zarvok/cloud/iot/devices/v1/";
  const std::string package = "zarvok.cloud.iot.devices.v1";
  const std::vector<std::string> data_imports = {"google/api/annotations.proto", "zarvok/cloud/validation.proto"};
  return {
      .files =
          {
              {dir + "device.proto",
               package,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/api/tools/options.proto", "oru/options.proto"},
               {"Device", "DeviceCertificate", "DevicePassword", "DeviceMonitoringData", "Device.TopicAliasesEntry"},
               {"DeviceView", "Device.Status"},
               {}},
              {dir + "device_data_service.proto",
               package,
               data_imports,
               {"PublishDeviceDataRequest", "PublishDeviceDataResponse"},
               {},
               {"DeviceDataService"}},
              {dir + "device_service.proto",
               package,
               ServiceImports(dir + "device.proto"),
               {"GetDeviceRequest",
                "GetByNameDeviceRequest",
                "ListDevicesRequest",
                "ListDevicesResponse",
                "CreateDeviceRequest",
                "CreateDeviceMetadata",
                "UpdateDeviceRequest",
                "UpdateDeviceMetadata",
                "DeleteDeviceRequest",
                "DeleteDeviceMetadata",
                "ListDeviceCertificatesRequest",
                "ListDeviceCertificatesResponse",
                "AddDeviceCertificateRequest",
                "AddDeviceCertificateMetadata",
                "DeleteDeviceCertificateRequest",
                "DeleteDeviceCertificateMetadata",
                "ListDevicePasswordsRequest",
                "ListDevicePasswordsResponse",
                "AddDevicePasswordRequest",
                "AddDevicePasswordMetadata",
                "DeleteDevicePasswordRequest",
                "DeleteDevicePasswordMetadata",
                "ListDeviceOperationsRequest",
                "ListDeviceOperationsResponse",
                "CreateDeviceRequest.TopicAliasesEntry",
                "CreateDeviceRequest.Certificate",
                "UpdateDeviceRequest.TopicAliasesEntry"},
               {},
               {"DeviceService"}},
              {dir + "registry.proto",
               package,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/logging/v1/log_entry.proto",
                "zarvok/cloud/validation.proto", "oru/options.proto"},
               {"Registry", "RegistryCertificate", "DeviceAlias", "RegistryPassword", "DataStreamExport",
                "LogOptions", "Registry.LabelsEntry"},
               {"Registry.Status"},
               {}},
              {dir + "registry_data_service.proto",
               package,
               data_imports,
               {"PublishRegistryDataRequest", "PublishRegistryDataResponse"},
               {},
               {"RegistryDataService"}},
              {dir + "registry_service.proto",
               package,
               ServiceImports(dir + "registry.proto"),
               {"GetRegistryRequest",
                "GetByNameRegistryRequest",
                "ListRegistriesRequest",
                "ListRegistriesResponse",
                "CreateRegistryRequest",
                "CreateRegistryMetadata",
                "UpdateRegistryRequest",
                "UpdateRegistryMetadata",
                "DeleteRegistryRequest",
                "DeleteRegistryMetadata",
                "ListRegistryCertificatesRequest",
                "ListRegistryCertificatesResponse",
                "AddRegistryCertificateRequest",
                "AddRegistryCertificateMetadata",
                "DeleteRegistryCertificateRequest",
                "DeleteRegistryCertificateMetadata",
                "ListRegistryPasswordsRequest",
                "ListRegistryPasswordsResponse",
                "AddRegistryPasswordRequest",
                "AddRegistryPasswordMetadata",
                "DeleteRegistryPasswordRequest",
                "DeleteRegistryPasswordMetadata",
                "ListDeviceTopicAliasesRequest",
                "ListDeviceTopicAliasesResponse",
                "ListRegistryOperationsRequest",
                "ListRegistryOperationsResponse",
                "AddDataStreamExportRequest",
                "AddDataStreamExportMetadata",
                "DeleteDataStreamExportRequest",
                "DeleteDataStreamExportMetadata",
                "ListDataStreamExportsRequest",
                "ListDataStreamExportsResponse",
                "CreateRegistryRequest.LabelsEntry",
                "CreateRegistryRequest.Certificate",
                "UpdateRegistryRequest.LabelsEntry"},
               {},
               {"RegistryService"}},
          },
      .go_package = "devices",
      .messages = 5 + 2 + 27 + 7 + 2 + 35,
      .enums = 3,
      .services = 4,
      .unary_methods = 13 + 1 + 17 + 1,
      .streaming_methods = 0,
  };
}

// Same layout as the devices family, with three files. The 33 messages are 5 for the broker
// records, 2 for the data service and 26 for the broker service. LogOptions appears here as well
// as in the registry file; the two are distinct types, because the package is part of a message's
// full name. There is no lookup by name here, so the broker service has 12 methods where the
// device service has 13.
oru::testing::SchemaFamily BrokerFamily() {
  const std::string dir = "zarvok/cloud/iot/broker/v1/";
  const std::string package = "zarvok.cloud.iot.broker.v1";
  return {
      .files =
          {
              {dir + "broker.proto",
               package,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/logging/v1/log_entry.proto",
                "zarvok/cloud/validation.proto", "oru/options.proto"},
               {"Broker", "BrokerCertificate", "BrokerPassword", "LogOptions", "Broker.LabelsEntry"},
               {"Broker.Status"},
               {}},
              {dir + "broker_data_service.proto",
               package,
               {"google/api/annotations.proto", "zarvok/cloud/validation.proto"},
               {"PublishBrokerDataRequest", "PublishBrokerDataResponse"},
               {},
               {"BrokerDataService"}},
              {dir + "broker_service.proto",
               package,
               ServiceImports(dir + "broker.proto"),
               {"GetBrokerRequest",
                "ListBrokersRequest",
                "ListBrokersResponse",
                "CreateBrokerRequest",
                "CreateBrokerMetadata",
                "UpdateBrokerRequest",
                "UpdateBrokerMetadata",
                "DeleteBrokerRequest",
                "DeleteBrokerMetadata",
                "ListBrokerCertificatesRequest",
                "ListBrokerCertificatesResponse",
                "AddBrokerCertificateRequest",
                "AddBrokerCertificateMetadata",
                "DeleteBrokerCertificateRequest",
                "DeleteBrokerCertificateMetadata",
                "ListBrokerPasswordsRequest",
                "ListBrokerPasswordsResponse",
                "AddBrokerPasswordRequest",
                "AddBrokerPasswordMetadata",
                "DeleteBrokerPasswordRequest",
                "DeleteBrokerPasswordMetadata",
                "ListBrokerOperationsRequest",
                "ListBrokerOperationsResponse",
                "CreateBrokerRequest.LabelsEntry",
                "CreateBrokerRequest.Certificate",
                "UpdateBrokerRequest.LabelsEntry"},
               {},
               {"BrokerService"}},
          },
      .go_package = "broker",
      .messages = 5 + 2 + 26,
      .enums = 1,
      .services = 2,
      .unary_methods = 12 + 1,
      .streaming_methods = 0,
  };
}

// These two files declare no services, so the service and method totals are left out of the
// initializer. The protobuf package is mqtt although the files live under iot and their Go package
// is iot, so descriptor lookups and C++ types use the mqtt name. The Java package is set to empty
// explicitly, while the other two families leave that member at its default.
oru::testing::SchemaFamily MqttFamily() {
  return {
      .files =
          {
              {"iot/cli_details.proto", "mqtt", {}, {"CliDetails"}, {}, {}},
              {"iot/message_to_vantrel.proto",
               "mqtt",
               {"google/protobuf/timestamp.proto"},
               {"MessageToVantrel", "MessageToVantrelPerm", "MessageToVantrelMon"},
               {"TopicType", "TopicEntity", "MQTTNamespace"},
               {}},
          },
      .go_package = "iot",
      .java_package = "",
      .messages = 4,
      .enums = 3,
  };
}

// Registration on first use can only be seen in a process that has not touched these descriptors
// yet, so each sweep runs in a child that exits when done. The suite name ends in DeathTest, which
// makes GoogleTest run it ahead of the ordinary suites.
TEST(IotSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style starts the test binary afresh for the child instead of continuing from a
  // plain fork. A forked child would inherit whatever the parent had already registered, and the
  // lookups would no longer be first ones.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is matched against what the child writes to stderr, in addition to the exit code.
  // The 85 names are 78 messages, 3 enums and 4 services.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(DevicesFamily()), ::testing::ExitedWithCode(0),
              "files: 6, names: 85, wrong: 0");
  // 33 messages, 1 enum and 2 services make the 36 names.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(BrokerFamily()), ::testing::ExitedWithCode(0),
              "files: 3, names: 36, wrong: 0");
  // 4 messages and 3 enums make the 7 names; there are no services to add.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(MqttFamily()), ::testing::ExitedWithCode(0),
              "files: 2, names: 7, wrong: 0");
}

// Pins down numbers that are part of the wire format. A renamed or renumbered value can still
// compile, yet clients built from the earlier schema would read it differently.
TEST(IotSchemas, EnumerationsOneofsAndOperations) {
  // Zero is BASIC here, not an unspecified value, so a request that leaves the view unset asks for
  // the basic one.
  EXPECT_EQ(oru::testing::EnumValues("zarvok.cloud.iot.devices.v1.DeviceView"), "BASIC=0 FULL=1");
  EXPECT_EQ(oru::testing::EnumValues("zarvok.cloud.iot.broker.v1.Broker.Status"),
            "STATUS_UNSPECIFIED=0 CREATING=1 ACTIVE=2 DELETING=3");
  EXPECT_EQ(oru::testing::EnumValues("mqtt.TopicType"),
            "TOPIC_TYPE_UNSPECIFIED=0 EVENTS=1 COMMANDS=2 STATE=3 CONFIG=4 MONITORING=5 BASIC_INGEST=6");
  // The numbers of the shared fields differ between the two message records.
  EXPECT_EQ(oru::testing::FieldNumbers(mqtt::MessageToVantrelPerm::descriptor()),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(mqtt::MessageToVantrelPerm::descriptor()->FindFieldByName("dup")->number(), 9);
  EXPECT_EQ(mqtt::MessageToVantrel::descriptor()->FindFieldByName("dup")->number(), 1);
  // Number 2 is skipped in both certificate requests. Closing the gap would change the tag of the
  // field numbered 3, and existing clients would send data under a number the service no longer
  // expects.
  EXPECT_EQ(oru::testing::FieldNumbers(devices::AddRegistryCertificateRequest::descriptor()),
            (std::vector<int>{1, 3}));
  EXPECT_EQ(oru::testing::FieldNumbers(broker::AddBrokerCertificateRequest::descriptor()), (std::vector<int>{1, 3}));
  // Number 3 is the gap in this request.
  EXPECT_EQ(oru::testing::FieldNumbers(devices::AddDataStreamExportRequest::descriptor()),
            (std::vector<int>{1, 2, 4, 5, 6, 7}));
  // A oneof holds at most one member, so setting a log group clears the folder and the other way
  // round. The rule cases below rely on this when they set a single destination.
  EXPECT_EQ(oru::testing::OneofMembers(devices::LogOptions::descriptor(), "destination"),
            (std::vector<std::string>{"log_group_id", "folder_id"}));
  // The oneof itself is called id, and that is the path the validation message uses when neither
  // member is set.
  EXPECT_EQ(oru::testing::OneofMembers(devices::ListDevicesRequest::descriptor(), "id"),
            (std::vector<std::string>{"registry_id", "folder_id"}));

  // Both calls append to the same list, and it is checked once after them, so a problem in either
  // family fails the test.
  std::vector<std::string> problems;
  // The 16 agree with the Metadata messages listed in the family: seven in the device service and
  // nine in the registry service, whose two extra ones belong to adding and deleting exports.
  EXPECT_EQ(oru::testing::LongRunningMethods(DevicesFamily(), problems).size(), 8u + 8u);
  // Seven again: create, update and delete, plus add and delete for certificates and for
  // passwords.
  EXPECT_EQ(oru::testing::LongRunningMethods(BrokerFamily(), problems).size(), 7u);
  EXPECT_EQ(problems, std::vector<std::string>{});

  // An announcement with no trace id is an empty payload; with one, the tag,
  // the length and the id's bytes.
  mqtt::CliDetails details;
  EXPECT_EQ(details.SerializeAsString(), "");
  details.set_trace_id("trace-1");
  // The tag byte is field number 1 shifted left by three, plus wire type 2 for length-delimited
  // data: 8 + 2 = 10, or 0x0a. The next byte is the length, 7 for trace-1. The hex escape ends
  // there because t is not a hex digit; an id starting with a letter from a to f would be
  // swallowed by the escape.
  EXPECT_EQ(details.SerializeAsString(), std::string("\x0a\x07trace-1"));
}

// Each row gives a title, a request or reply, the exact messages expected from validation and, in
// one row, a field mask that narrows what is checked. An empty list means the message must pass.
// The messages are compared with their paths, so the wording and the order matter as much as the
// verdict.
TEST(IotSchemas, Rules) {
  // The destination pattern allows one leading letter and up to 63 more characters, so "g" plus
  // this string is exactly the longest value that passes.
  const std::string letters63(63, 'a');
  oru::testing::RunRuleCases({
      {"log destinations: 64 characters pass, an empty one passes",
       MakeRow<devices::CreateRegistryRequest>([&](auto& r) {
         r.set_folder_id("folder-1");
         r.set_name("registry-1");
         // 1 + 63 = 64 characters, the upper edge of the pattern. The folder and the name are
         // filled in so that no other rule can speak up.
         r.mutable_log_options()->set_log_group_id("g" + letters63);
       }),
       {}},
      {"a log group of 65 characters, in the create request",
       MakeRow<devices::CreateRegistryRequest>([&](auto& r) {
         r.set_folder_id("folder-1");
         r.set_name("registry-1");
         // One character more, 65 in total. The rule sits on a nested message, so the reported
         // path runs through log_options.
         r.mutable_log_options()->set_log_group_id("g" + letters63 + "a");
       }),
       {"log_options.log_group_id: Field does not match the pattern /([a-zA-Z][-a-zA-Z0-9_.]{0,63})?/"}},
      {"a log folder starting with a digit, in a broker list reply",
       MakeRow<broker::ListBrokersResponse>([](auto& r) {
         // The same rule holds inside a reply, where the path also gives the index of the repeated
         // element. The value fails on its first character, which must be a letter.
         r.add_brokers()->mutable_log_options()->set_folder_id("1abc");
       }),
       {"brokers[0].log_options.folder_id: Field does not match the pattern /([a-zA-Z][-a-zA-Z0-9_.]{0,63})?/"}},
      {"an empty folder choice is a choice, and passes", MakeRow<devices::Registry>([](auto& r) {
         // Assigning an empty string to a oneof member still selects it, unlike an ordinary proto3
         // string, where empty and unset look the same. The value then passes because the whole
         // pattern group is optional.
         r.mutable_log_options()->set_folder_id("");
       }),
       {}},
      {"a mask that names no destination checks none", MakeRow<devices::Registry>([](auto& r) {
         // The space would break the pattern, but the mask names min_level alone, so the
         // destination is left unchecked and nothing is reported.
         r.mutable_log_options()->set_folder_id("a b");
       }),
       {},
       {"log_options.min_level"}},
      {"the registry create request in its order", MakeRow<devices::CreateRegistryRequest>([](auto& r) {
         // The folder is left unset and only the name and the labels are filled in, yet the
         // missing folder comes first in the expected list. One bad field does not stop the check:
         // three separate messages are expected.
         r.set_name("my registry");
         // Keys k0 to k64 make 65 entries, one over the limit of 64. The keys and the value are
         // well formed, so the count is the one thing wrong with the labels.
         for (int i = 0; i < 65; ++i) (*r.mutable_labels())["k" + std::to_string(i)] = "v";
       }),
       {"folder_id: Field is required", "name: Field does not match the pattern /[a-zA-Z0-9_-]*/",
        "labels: Number of elements must be less than or equal to 64"}},
      {"label keys and values", MakeRow<broker::UpdateBrokerRequest>([](auto& r) {
         // The capital letters break both label patterns. A bad key is reported with the key in
         // brackets, while a bad value is reported under the plain field name.
         r.set_broker_id("broker-1");
         (*r.mutable_labels())["Env"] = "Prod";
       }),
       {"labels[Env]: Field does not match the pattern /[a-z][-_0-9a-z]*/",
        "labels: Field does not match the pattern /[-_0-9a-z]*/"}},
      {"an empty label key", MakeRow<devices::UpdateRegistryRequest>([](auto& r) {
         // An empty key breaks two key rules at once, length and pattern, and both are reported.
         // With no key text to show, the path has no brackets, so the pattern in the message is
         // what tells a key problem from a value problem here.
         r.set_registry_id("registry-1");
         (*r.mutable_labels())[""] = "v";
       }),
       {"labels: Length must be in the range of 1 to 63",
        "labels: Field does not match the pattern /[a-z][-_0-9a-z]*/"}},
      {"an empty password is too short", MakeRow<devices::AddRegistryPasswordRequest>([](auto& r) {
         // The password is never set and reads as an empty string of length 0. The length rule
         // catches it, so the message is about the minimum of 14 and not about a required field.
         r.set_registry_id("registry-1");
       }),
       {"password: Length must be greater than or equal to 14"}},
      {"a device password of 13 characters", MakeRow<devices::AddDevicePasswordRequest>([](auto& r) {
         r.set_device_id("device-1");
         // 13 is one short of the minimum.
         r.set_password(std::string(13, 'p'));
       }),
       {"password: Length must be greater than or equal to 14"}},
      {"a broker password of 14 characters", MakeRow<broker::AddBrokerPasswordRequest>([](auto& r) {
         r.set_broker_id("broker-1");
         // 14 is the shortest password that passes.
         r.set_password(std::string(14, 'p'));
       }),
       {}},
      {"the device list: page size, then the choice", MakeRow<devices::ListDevicesRequest>([](auto& r) {
         // 2000 is above the range, and neither registry nor folder is chosen. The field's message
         // is expected before the one for the oneof.
         r.set_page_size(2000);
       }),
       {"page_size: Value must be in the range of 0 to 1000", "id: One of the options must be selected"}},
      {"a negative page size", MakeRow<devices::ListRegistriesRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // Page size is a signed number, so the lower bound matters too. The folder is set here to
         // keep the range message alone.
         r.set_page_size(-1);
       }),
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"a device name of two-byte letters is counted in characters",
       MakeRow<devices::GetByNameDeviceRequest>([](auto& r) {
         r.set_registry_id("registry-1");
         std::string name;
         // Each pass appends one letter encoded as two UTF-8 bytes, giving 50 characters in 100
         // bytes. The letters are outside the ASCII pattern, so that message is expected, but no
         // length message may join it.
         for (int i = 0; i < 50; ++i) name += "\xc3\xa9";
         r.set_device_name(name);
       }),
       {"device_name: Field does not match the pattern /[a-zA-Z0-9_-]*/"}},
      {"publish data and topic at and past their bounds", MakeRow<devices::PublishRegistryDataRequest>([](auto& r) {
         // The three values are each one past their limit: 51 against 50, 1025 against 1024 and
         // 262145 against 262144, which is 256 * 1024. All three are reported, in the order of the
         // id, the topic and the data.
         r.set_registry_id(std::string(51, 'r'));
         r.set_topic(std::string(1025, 't'));
         r.set_data(std::string(262145, 'd'));
       }),
       {"registry_id: Length must be less than or equal to 50", "topic: Length must be less than or equal to 1024",
        "data: Length must be less than or equal to 262144"}},
      {"the export request", MakeRow<devices::AddDataStreamExportRequest>([](auto& r) {
         // The space breaks the name's pattern, and the three fields left empty are each reported
         // as required.
         r.set_registry_id("registry-1");
         r.set_name("export 1");
       }),
       {"name: Field does not match the pattern /[a-zA-Z0-9_-]*/", "database: Field is required",
        "stream: Field is required", "service_account_id: Field is required"}},
      {"an update may leave the name empty", MakeRow<devices::UpdateDeviceRequest>([](auto& r) {
         // Just the device id is set. The empty name brings neither a required message nor a
         // pattern one, so an update can change other fields without repeating the name.
         r.set_device_id("device-1");
       }),
       {}},
  });
}

// Checks masking from two sides: which message types the schemas mark as holding something to
// hide, and what HideSensitive does to real messages.
TEST(IotSchemas, MaskedFields) {
  // The names follow the order of the files and messages in the family above, so moving a message
  // there can change this list. Wrappers such as the create requests and the certificate list
  // replies are listed beside the certificate messages themselves.
  EXPECT_EQ(oru::testing::MaskedMessages(DevicesFamily()),
            (std::vector<std::string>{"DeviceCertificate", "CreateDeviceRequest", "ListDeviceCertificatesResponse",
                                      "AddDeviceCertificateRequest", "AddDevicePasswordRequest",
                                      "ListDeviceOperationsResponse", "CreateDeviceRequest.Certificate",
                                      "RegistryCertificate", "CreateRegistryRequest",
                                      "ListRegistryCertificatesResponse", "AddRegistryCertificateRequest",
                                      "AddRegistryPasswordRequest", "ListRegistryOperationsResponse",
                                      "CreateRegistryRequest.Certificate"}));
  EXPECT_EQ(oru::testing::MaskedMessages(BrokerFamily()),
            (std::vector<std::string>{"BrokerCertificate", "CreateBrokerRequest", "ListBrokerCertificatesResponse",
                                      "AddBrokerCertificateRequest", "AddBrokerPasswordRequest",
                                      "ListBrokerOperationsResponse", "CreateBrokerRequest.Certificate"}));

  // One certificate with data and one without, so the same call shows both outcomes.
  devices::CreateRegistryRequest create;
  create.add_certificates()->set_certificate_data("-----BEGIN CERTIFICATE-----");
  create.add_certificates();
  create.set_password("password-of-the-registry");
  // The message is changed in place. Code that still needs the real values after logging has to
  // hand in a copy.
  pkg::logutil::HideSensitive(&create);
  EXPECT_EQ(create.certificates(0).certificate_data(), "*** hidden ***");
  // An empty field stays empty instead of being replaced, so the log still shows that no value was
  // given.
  EXPECT_EQ(create.certificates(1).certificate_data(), "");
  EXPECT_EQ(create.password(), "*** hidden ***");
  // The same holds for a password at the top level: left unset, it does not turn into the hidden
  // marker.
  broker::CreateBrokerRequest no_password;
  no_password.add_certificates()->set_certificate_data("x");
  pkg::logutil::HideSensitive(&no_password);
  EXPECT_EQ(no_password.password(), "");
  // Published data is logged as it is.
  devices::PublishDeviceDataRequest publish;
  publish.set_data("payload");
  pkg::logutil::HideSensitive(&publish);
  EXPECT_EQ(publish.data(), "payload");
}

// Adds the IoT handlers to the base fixture's test cloud, so the clients made from the SDK have
// registry, device and broker services to call.
class IotClientsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    // The base has to go first: the next line installs the handlers into the cloud that the base
    // fixture provides.
    CloudClientsTest::SetUp();
    iot_ = tests::testcloud::IotHandlers::Install(*cloud_);
  }
  // Kept after installation so that a test can look at the handlers' stored state, such as
  // passwords, that it does not read through the API.
  std::shared_ptr<tests::testcloud::IotHandlers> iot_;
};

// A registry made with a certificate and a password, a device in it found by
// name across the folder's registries, its aliases listed by the registry,
// and an export added and listed.
TEST_F(IotClientsTest, RegistriesAndDevices) {
  // These are compile-time checks, so a changed service id stops the build instead of failing a
  // run. Registries and devices share one id, and their two data services share another.
  static_assert(devices::RegistryServiceClient::kServiceId == std::string_view("iot-devices"));
  static_assert(devices::DeviceServiceClient::kServiceId == std::string_view("iot-devices"));
  static_assert(devices::RegistryDataServiceClient::kServiceId == std::string_view("iot-data"));
  static_assert(devices::DeviceDataServiceClient::kServiceId == std::string_view("iot-data"));
  // Held in a variable because the fingerprint is later computed from the same text that was sent.
  const std::string pem = tests::testcloud::MakeTestCertificates().ca_pem;
  auto registries = sdk_->ServiceClient<devices::RegistryServiceClient>();
  devices::CreateRegistryRequest create;
  create.set_folder_id("folder-1");
  create.set_name("registry-1");
  create.add_certificates()->set_certificate_data(pem);
  create.set_password("password-of-registry-1");
  // Create returns an operation, not the registry. The resource is unpacked from the operation's
  // response once the call is known to have succeeded.
  auto created = registries.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto registry = Unpacked<devices::Registry>(created->response());
  // Tries the SDK resolver and the command line one with the same name and folder; both must
  // arrive at the id the service assigned.
  ExpectResolved("registry-1", registry.id(), "folder-1", sdk::sdkresolvers::DeviceRegistryResolver,
                 cli::resolver::DeviceRegistryArgResolver);

  devices::ListRegistryCertificatesRequest certs;
  certs.set_registry_id(registry.id());
  // Asks for up to five certificates although one exists, so the iterator has to stop by itself
  // when the results run out.
  auto listed = registries.RegistryCertificatesIterator(ctx_, certs).Take(5);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  // A fatal assertion, because the next lines index the first element.
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].fingerprint(), tests::testcloud::CertificateFingerprint(pem));
  EXPECT_EQ((*listed)[0].fingerprint().size(), 40u);
  // The cloud records calls by full method path. One call shows that the iterator did not ask for
  // a further page after the first reply.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.iot.devices.v1.RegistryService/ListCertificates").size(), 1u);
  devices::ListRegistryPasswordsRequest passwords;
  passwords.set_registry_id(registry.id());
  auto kept = registries.ListPasswords(ctx_, passwords);
  ASSERT_TRUE(kept.ok()) << TextOf(kept.error());
  ASSERT_EQ(kept->passwords_size(), 1);
  // The list reply is checked for its count alone. The password text is read from the handlers'
  // own store, which proves that the value sent with the create request arrived there.
  EXPECT_EQ(iot_->Secrets(tests::testcloud::IotHandlers::kRegistries, registry.id()),
            std::vector<std::string>{"password-of-registry-1"});

  auto device_client = sdk_->ServiceClient<devices::DeviceServiceClient>();
  devices::CreateDeviceRequest device;
  // A device is tied to its registry and is given no folder of its own, yet the resolver check
  // below looks it up by folder.
  device.set_registry_id(registry.id());
  device.set_name("device-1");
  (*device.mutable_topic_aliases())["temp"] = "$devices/device-1/events/temp";
  auto made = device_client.Create(ctx_, device);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  const auto stored = Unpacked<devices::Device>(made->response());
  ExpectResolved("device-1", stored.id(), "folder-1", sdk::sdkresolvers::DeviceResolver,
                 cli::resolver::DeviceArgResolver);
  devices::GetByNameDeviceRequest by_name;
  by_name.set_registry_id(registry.id());
  by_name.set_device_name("device-1");
  EXPECT_EQ(device_client.GetByName(ctx_, by_name)->id(), stored.id());

  // The alias was set on the device but is listed through the registry client. The reply names the
  // owning device and carries the map's value, the full topic, as the prefix.
  devices::ListDeviceTopicAliasesRequest aliases;
  aliases.set_registry_id(registry.id());
  auto all = registries.ListDeviceTopicAliases(ctx_, aliases);
  ASSERT_TRUE(all.ok()) << TextOf(all.error());
  ASSERT_EQ(all->aliases_size(), 1);
  EXPECT_EQ(all->aliases(0).device_id(), stored.id());
  EXPECT_EQ(all->aliases(0).topic_prefix(), "$devices/device-1/events/temp");

  devices::AddDataStreamExportRequest add;
  add.set_registry_id(registry.id());
  add.set_name("export-1");
  add.set_database("/db-1");
  add.set_stream("stream-1");
  add.set_service_account_id("sa-1");
  auto exported = registries.AddDataStreamExport(ctx_, add);
  ASSERT_TRUE(exported.ok()) << TextOf(exported.error());
  // The export's id is taken from the operation's metadata and then compared with the id in the
  // list, so both must speak of the same export.
  const auto exp = Unpacked<devices::AddDataStreamExportMetadata>(exported->metadata());
  devices::ListDataStreamExportsRequest exports;
  exports.set_registry_id(registry.id());
  auto exports_listed = registries.ListDataStreamExports(ctx_, exports);
  ASSERT_EQ(exports_listed->data_stream_exports_size(), 1);
  EXPECT_EQ(exports_listed->data_stream_exports(0).id(), exp.data_stream_export_id());
  EXPECT_EQ(exports_listed->data_stream_exports(0).stream(), "stream-1");

  devices::PublishRegistryDataRequest publish;
  publish.set_registry_id(registry.id());
  // The topic contains the id the service assigned, so it can be built only after the registry
  // exists. The data is left unset, and publishing must still succeed.
  publish.set_topic("$registries/" + registry.id() + "/events");
  EXPECT_TRUE(sdk_->ServiceClient<devices::RegistryDataServiceClient>().Publish(ctx_, publish).ok());

  // Without a folder there is nothing to look a name up in.
  EXPECT_EQ(oru::testing::ResolvedId(*sdk_, sdk::sdkresolvers::DeviceResolver("device-1", {})),
            "error: can't resolve device without folder id specified");
}

// A broker's certificates added and deleted by fingerprint, and a
// certificate that is none refused.
TEST_F(IotClientsTest, Brokers) {
  // Unlike registries and devices, brokers have a service id to themselves, and so does their data
  // service.
  static_assert(broker::BrokerServiceClient::kServiceId == std::string_view("iot-broker"));
  static_assert(broker::BrokerDataServiceClient::kServiceId == std::string_view("broker-data"));
  auto brokers = sdk_->ServiceClient<broker::BrokerServiceClient>();
  broker::CreateBrokerRequest create;
  create.set_folder_id("folder-1");
  create.set_name("broker-1");
  auto created = brokers.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto b = Unpacked<broker::Broker>(created->response());
  ExpectResolved("broker-1", b.id(), "folder-1", sdk::sdkresolvers::BrokerResolver, cli::resolver::BrokerArgResolver);

  const std::string pem = tests::testcloud::MakeTestCertificates().server_cert_pem;
  broker::AddBrokerCertificateRequest add;
  // This request is used twice, first with a real certificate and then with plain text, so the
  // certificate data is the one difference between the accepted and the refused call.
  add.set_broker_id(b.id());
  add.set_certificate_data(pem);
  auto added = brokers.AddCertificate(ctx_, add);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  // The operation splits its results: the fingerprint is in the metadata, the stored certificate
  // in the response.
  const auto md = Unpacked<broker::AddBrokerCertificateMetadata>(added->metadata());
  EXPECT_EQ(md.fingerprint(), tests::testcloud::CertificateFingerprint(pem));
  EXPECT_EQ(Unpacked<broker::BrokerCertificate>(added->response()).certificate_data(), pem);
  add.set_certificate_data("not a certificate");
  EXPECT_FALSE(brokers.AddCertificate(ctx_, add).ok());

  broker::DeleteBrokerCertificateRequest del;
  // The fingerprint is the key for deletion. It comes from the service's own metadata, and the
  // same request is sent again further down.
  del.set_broker_id(b.id());
  del.set_fingerprint(md.fingerprint());
  ASSERT_TRUE(brokers.DeleteCertificate(ctx_, del).ok());
  broker::ListBrokerCertificatesRequest list;
  list.set_broker_id(b.id());
  // Zero also shows that the refused text was not stored along the way.
  EXPECT_EQ(brokers.ListCertificates(ctx_, list)->certificates_size(), 0);
  // Deleting is not idempotent: a fingerprint that is already gone gives an error.
  EXPECT_FALSE(brokers.DeleteCertificate(ctx_, del).ok());

  broker::PublishBrokerDataRequest publish;
  publish.set_broker_id(b.id());
  publish.set_topic("topic-1");
  EXPECT_TRUE(sdk_->ServiceClient<broker::BrokerDataServiceClient>().Publish(ctx_, publish).ok());
}

}  // namespace
