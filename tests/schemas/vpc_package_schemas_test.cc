// The whole network package: every file, message, enum and service found by
// full name with its declaration order and wire gaps, the rules that differ
// from the common ones (the gateways' wider alphabet, the security groups'
// bare requirements, exact and ranged bounds), and a call of each service
// through its generated client against the test cloud.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/testcloud/test_cloud.h"
#include "tests/testcloud/vpc_answers.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/validation.pb.h"
#include "zarvok/cloud/vpc/v1/address_service.oru.pb.h"
#include "zarvok/cloud/vpc/v1/gateway_service.oru.pb.h"
#include "zarvok/cloud/vpc/v1/network_service.oru.pb.h"
#include "zarvok/cloud/vpc/v1/route_table_service.oru.pb.h"
#include "zarvok/cloud/vpc/v1/security_group_service.oru.pb.h"
#include "zarvok/cloud/vpc/v1/subnet_service.oru.pb.h"

namespace {

namespace reg = pkg::protoregistry;
namespace vpc = zarvok::cloud::vpc::v1;
namespace gp = google::protobuf;
using oru::testing::MakeRow;
using oru::testing::RunRuleCases;

// Ends in a dot so that a short name can be appended to give a full one: kPackage + "Address.Type"
// is what the registry is asked for. The package name as a file reports it has no dot, which is
// why the first test compares it with a literal.
const std::string kPackage = "zarvok.cloud.vpc.v1.";
// Ends in a slash for the same reason; the files and their imports are both spelled with it.
const std::string kDir = "zarvok/cloud/vpc/v1/";

// Messages (nested ones and map entries included) and enums of a message.
void CountTypes(const gp::Descriptor* d, int& messages, int& enums) {
  // Adds to the caller's totals rather than setting them, so one pair of counters can run through
  // a whole file. The message counts itself first and then its nested types, where protobuf also
  // keeps the entry type it makes for a map field. For gateway.proto that is Gateway,
  // Gateway.LabelsEntry and SharedEgressGateway, 3 from two top-level names.
  ++messages;
  enums += d->enum_type_count();
  for (int i = 0; i < d->nested_type_count(); ++i) CountTypes(d->nested_type(i), messages, enums);
}

// Splits on spaces and drops empty words, so a doubled or trailing space is harmless and "" gives
// an empty list. The name lists below rely on the space that ends each continued literal: without
// it the last name of one line and the first of the next would join into one word.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    // The last word has no space after it. Its end becomes the text's size, so start then moves
    // one past the size and the loop stops.
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Looked up by file name first, in a process that has not touched the types:
// the top-level messages in declaration order, the counts with nested types,
// the imports in order and the methods in order.
TEST(VpcPackageSchemas, EveryFileMessageEnumAndServiceIsRegistered) {
  // One row of expectations for a .proto file. A null service means the file declares none, and
  // its methods are then not looked at.
  struct File {
    const char* name;
    const char* messages;  // top-level, in order
    // These counts take in nested types, so all_messages can exceed the number of names in
    // messages: address_service.proto lists 16 and counts 18.
    int all_messages, enums;
    const char* service;
    const char* methods;
    std::vector<std::string> imports;
  };
  // Shared spellings for imports that recur in the rows. The rows compare imports as ordered
  // lists, so an import that changes place in a .proto file fails here even when the set stays the
  // same.
  const std::string ts = "google/protobuf/timestamp.proto", http = "google/api/annotations.proto",
                    mask = "google/protobuf/field_mask.proto", op_option = "zarvok/cloud/api/operation.proto",
                    op = "zarvok/cloud/operation/operation.proto", rules = "zarvok/cloud/validation.proto";
  // The order of the rows matters to the masked list at the end of the test, which is collected
  // file by file in this order. Within a row the names follow the declaration order of the .proto
  // file.
  const std::vector<File> files = {
      {"address.proto", "Address ExternalIpv4Address AddressRequirements DnsRecord", 5, 2, nullptr, "", {ts, rules}},
      {"address_service.proto",
       "GetAddressRequest GetAddressByValueRequest ListAddressesRequest ListAddressesResponse CreateAddressRequest "
       "ExternalIpv4AddressSpec DnsRecordSpec CreateAddressMetadata UpdateAddressRequest UpdateAddressMetadata "
       "DeleteAddressRequest DeleteAddressMetadata ListAddressOperationsRequest ListAddressOperationsResponse "
       "MoveAddressRequest MoveAddressMetadata",
       18, 0, "AddressService", "Get GetByValue List Create Update Delete ListOperations Move",
       {http, mask, op_option, op, kDir + "address.proto", rules}},
      {"gateway.proto", "Gateway SharedEgressGateway", 3, 0, nullptr, "", {ts}},
      {"gateway_service.proto",
       "GetGatewayRequest ListGatewaysRequest ListGatewaysResponse ListGatewayOperationsRequest "
       "ListGatewayOperationsResponse SharedEgressGatewaySpec CreateGatewayRequest CreateGatewayMetadata "
       "UpdateGatewayRequest UpdateGatewayMetadata DeleteGatewayRequest DeleteGatewayMetadata MoveGatewayRequest "
       "MoveGatewayMetadata",
       16, 0, "GatewayService", "Get List Create Update Delete ListOperations Move",
       {http, mask, op_option, op, rules, kDir + "gateway.proto"}},
      {"network.proto", "Network", 2, 0, nullptr, "", {ts}},
      {"network_service.proto",
       "GetNetworkRequest ListNetworksRequest ListNetworksResponse CreateNetworkRequest CreateNetworkMetadata "
       "UpdateNetworkRequest UpdateNetworkMetadata DeleteNetworkRequest DeleteNetworkMetadata "
       "ListNetworkSubnetsRequest ListNetworkSubnetsResponse ListNetworkSecurityGroupsRequest "
       "ListNetworkSecurityGroupsResponse ListNetworkRouteTablesRequest ListNetworkRouteTablesResponse "
       "ListNetworkOperationsRequest ListNetworkOperationsResponse MoveNetworkRequest MoveNetworkMetadata",
       21, 0, "NetworkService",
       "Get List Create Update Delete ListSubnets ListSecurityGroups ListRouteTables ListOperations Move",
       {http, mask, op_option, kDir + "network.proto", kDir + "subnet.proto", kDir + "security_group.proto",
        kDir + "route_table.proto", op, rules}},
      {"route_table.proto", "RouteTable StaticRoute", 4, 0, nullptr, "", {ts}},
      {"route_table_service.proto",
       "GetRouteTableRequest ListRouteTablesRequest ListRouteTablesResponse CreateRouteTableRequest "
       "CreateRouteTableMetadata UpdateRouteTableRequest UpdateRouteTableMetadata DeleteRouteTableRequest "
       "DeleteRouteTableMetadata ListRouteTableOperationsRequest ListRouteTableOperationsResponse "
       "MoveRouteTableRequest MoveRouteTableMetadata",
       15, 0, "RouteTableService", "Get List Create Update Delete ListOperations Move",
       {http, mask, op_option, kDir + "route_table.proto", op, rules}},
      {"security_group.proto", "SecurityGroup SecurityGroupRule PortRange CidrBlocks", 6, 2, nullptr, "", {ts, rules}},
      {"security_group_service.proto",
       "GetSecurityGroupRequest ListSecurityGroupsRequest ListSecurityGroupsResponse CreateSecurityGroupRequest "
       "SecurityGroupRuleSpec CreateSecurityGroupMetadata UpdateSecurityGroupRequest UpdateSecurityGroupMetadata "
       "UpdateSecurityGroupRulesRequest UpdateSecurityGroupRuleRequest UpdateSecurityGroupRuleMetadata "
       "DeleteSecurityGroupRequest DeleteSecurityGroupMetadata ListSecurityGroupOperationsRequest "
       "ListSecurityGroupOperationsResponse MoveSecurityGroupRequest MoveSecurityGroupMetadata",
       21, 0, "SecurityGroupService", "Get List Create Update UpdateRules UpdateRule Delete Move ListOperations",
       {http, mask, op_option, kDir + "security_group.proto", op, rules}},
      {"subnet.proto", "Subnet DhcpOptions", 3, 1, nullptr, "", {ts}},
      {"subnet_service.proto",
       "GetSubnetRequest ListSubnetsRequest ListSubnetsResponse CreateSubnetRequest CreateSubnetMetadata "
       "UpdateSubnetRequest UpdateSubnetMetadata AddSubnetCidrBlocksRequest AddSubnetCidrBlocksMetadata "
       "RemoveSubnetCidrBlocksRequest RemoveSubnetCidrBlocksMetadata DeleteSubnetRequest DeleteSubnetMetadata "
       "ListSubnetOperationsRequest ListSubnetOperationsResponse MoveSubnetRequest MoveSubnetMetadata "
       "ListUsedAddressesRequest ListUsedAddressesResponse UsedAddress RelocateSubnetRequest RelocateSubnetMetadata",
       24, 0, "SubnetService",
       "Get List Create Update AddCidrBlocks RemoveCidrBlocks Delete ListOperations Move Relocate ListUsedAddresses",
       {http, mask, op_option, kDir + "subnet.proto", op, rules, "zarvok/cloud/reference/reference.proto"}},
  };
  // Running sums over the rows, compared with fixed numbers after the loop.
  int total_messages = 0, total_enums = 0, total_methods = 0;
  for (const File& f : files) {
    const std::string path = kDir + f.name;
    // The test goes through names alone and calls no generated descriptor() function. Calling one
    // up here could load the file by another route and hide a failure of the lookup by name.
    const auto* file = reg::FindFileByName(path);
    // Fatal, because the pointer is dereferenced right below. A missing file therefore ends the
    // test and the rows after it are not reached.
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(file->package(), "zarvok.cloud.vpc.v1") << path;
    EXPECT_EQ(file->options().java_package(), "zarvok.cloud.api.vpc.v1") << path;
    EXPECT_EQ(file->options().go_package(), "vpc") << path;
    std::vector<std::string> imports, top;
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    EXPECT_EQ(imports, f.imports) << path;
    // Enums declared at file level are counted here, since CountTypes sees just those inside
    // messages. The 1 of subnet.proto comes from this line, the 2 of address.proto from the
    // recursion.
    int messages = 0, enums = file->enum_type_count();
    for (int i = 0; i < file->message_type_count(); ++i) {
      top.push_back(file->message_type(i)->name());
      CountTypes(file->message_type(i), messages, enums);
      // Having the file does not prove that its messages can be found by full name, so every
      // top-level one is looked up separately.
      EXPECT_NE(reg::FindMessageTypeByName(kPackage + top.back()), nullptr) << top.back();
    }
    EXPECT_EQ(top, Words(f.messages)) << path;
    EXPECT_EQ(messages, f.all_messages) << path;
    EXPECT_EQ(enums, f.enums) << path;
    // Added before the check for a service, so that files without one still count towards the
    // package totals.
    total_messages += messages;
    total_enums += enums;
    // Fatal, so the code after it can take it that a row with a service name has exactly one
    // service in its file.
    ASSERT_EQ(file->service_count(), f.service ? 1 : 0) << path;
    if (f.service == nullptr) continue;
    // Looked up by full name rather than taken from the file, which tests the registry's service
    // lookup as well as the declaration.
    const auto* service = reg::FindServiceByName(kPackage + f.service);
    ASSERT_NE(service, nullptr) << f.service;
    std::vector<std::string> methods;
    for (int i = 0; i < service->method_count(); ++i) methods.push_back(service->method(i)->name());
    EXPECT_EQ(methods, Words(f.methods)) << f.service;
    total_methods += service->method_count();
  }
  // The sums of the table's own columns. They catch what the row checks cannot, a row that was
  // dropped: without gateway.proto, for example, the messages would come to 135. A message added
  // to the package changes its row and this total together.
  EXPECT_EQ(total_messages, 138);
  EXPECT_EQ(total_enums, 5);
  EXPECT_EQ(total_methods, 52);
  // Nested types are found by a dotted path, and the entry types of map fields answer to the same
  // lookup as declared messages.
  for (const char* n : {"Address.LabelsEntry", "Gateway.LabelsEntry", "StaticRoute.LabelsEntry",
                        "SecurityGroupRule.LabelsEntry", "SecurityGroupRuleSpec.LabelsEntry",
                        "UpdateSecurityGroupRuleRequest.LabelsEntry"}) {
    EXPECT_NE(reg::FindMessageTypeByName(kPackage + n), nullptr) << n;
  }
  // Four of the five enums are nested in messages and need the dotted path. The fifth, IpVersion,
  // stands at package level and is compared with its nested namesake in the next test.
  for (const char* n : {"Address.Type", "Address.IpVersion", "SecurityGroup.Status", "SecurityGroupRule.Direction"}) {
    EXPECT_NE(reg::FindEnumTypeByName(kPackage + n), nullptr) << n;
  }
  // The log masker touches only the operation lists, through their operations.
  std::vector<std::string> masked;
  // A second pass over the same rows. The lookups need no null check here because the first loop
  // has asserted every file. The expected order is that of the rows, then of declaration.
  for (const File& f : files) {
    const auto* file = reg::FindFileByName(kDir + f.name);
    for (int i = 0; i < file->message_type_count(); ++i) {
      if (pkg::logutil::HasSensitive(file->message_type(i))) masked.push_back(file->message_type(i)->name());
    }
  }
  EXPECT_EQ(masked, (std::vector<std::string>{"ListAddressOperationsResponse", "ListGatewayOperationsResponse",
                                              "ListNetworkOperationsResponse", "ListRouteTableOperationsResponse",
                                              "ListSecurityGroupOperationsResponse", "ListSubnetOperationsResponse"}));
}

// Field numbers in declaration order, which is how a descriptor indexes its fields. Sorting them
// would hide what the callers look for, such as a field numbered 4 declared before the one
// numbered 3.
std::vector<int> Numbers(const gp::Descriptor* d) {
  std::vector<int> out;
  for (int i = 0; i < d->field_count(); ++i) out.push_back(d->field(i)->number());
  return out;
}

// The orders and gaps the wire depends on, the oneofs and their one rule,
// and the method options that leave the common pattern.
TEST(VpcPackageSchemas, WireOrdersOneofsAndMethodOptions) {
  // The field number is part of the tag written before each value, so renumbering a field makes
  // data already written unreadable under its old meaning. StaticRoute declares 4 before 3.
  EXPECT_EQ(Numbers(vpc::StaticRoute::descriptor()), (std::vector<int>{1, 2, 4, 3}));
  // The numbers jump from 7 to 15 here, and from 5 to 10 in CreateAddressRequest below. A new
  // field that closed up the gap by shifting the later ones would fail.
  EXPECT_EQ(Numbers(vpc::Address::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(Numbers(vpc::CreateAddressRequest::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 10, 11}));
  EXPECT_EQ(Numbers(vpc::UpdateGatewayRequest::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // Two enumerations of one shape, distinct types.
  EXPECT_NE(vpc::Address_IpVersion_descriptor(), vpc::IpVersion_descriptor());
  // The names are alike, so the field is checked to use the enum nested in Address and not the one
  // at package level.
  EXPECT_EQ(vpc::Address::descriptor()->FindFieldByName("ip_version")->enum_type(),
            vpc::Address_IpVersion_descriptor());
  // The spec has no direction enum of its own but borrows that of the stored rule. The client
  // tests below therefore set a spec's direction with SecurityGroupRule::INGRESS.
  EXPECT_EQ(vpc::SecurityGroupRuleSpec::descriptor()->FindFieldByName("direction")->enum_type(),
            vpc::SecurityGroupRule_Direction_descriptor());
  // A stored rule carries its protocol as plain fields; the spec as a oneof.
  EXPECT_EQ(vpc::SecurityGroupRule::descriptor()->FindFieldByName("protocol_name")->real_containing_oneof(), nullptr);
  // In a oneof, setting the number clears the name. The stored rule's plain fields have no such
  // link between them.
  EXPECT_EQ(vpc::SecurityGroupRuleSpec::descriptor()->FindFieldByName("protocol_number")->containing_oneof()->name(),
            "protocol");

  // Every oneof of the package, with its exactly_one option.
  std::map<std::string, bool> oneofs;
  // The files whose messages declare a oneof. The results are gathered in one map, so the order of
  // this list does not affect the comparison.
  for (const char* file : {"address.proto", "address_service.proto", "gateway.proto", "gateway_service.proto",
                           "route_table.proto", "security_group.proto", "security_group_service.proto"}) {
    const auto* f = reg::FindFileByName(kDir + file);
    ASSERT_NE(f, nullptr) << file;
    for (int i = 0; i < f->message_type_count(); ++i) {
      const auto* m = f->message_type(i);
      for (int j = 0; j < m->oneof_decl_count(); ++j) {
        // When the option is not set, GetExtension returns the extension's default, so false in
        // the expected map does not tell an unset option from one set to false.
        oneofs[m->name() + "." + m->oneof_decl(j)->name()] =
            m->oneof_decl(j)->options().GetExtension(zarvok::cloud::exactly_one);
      }
    }
  }
  // True stands for a oneof that must have a member chosen, and three have it. Those marked false
  // may stay empty, which is why a CreateGatewayRequest without a gateway spec is accepted in the
  // tests below.
  EXPECT_EQ(oneofs, (std::map<std::string, bool>{{"Address.address", true},
                                                 {"CreateAddressRequest.address_spec", false},
                                                 {"CreateGatewayRequest.gateway", false},
                                                 {"Gateway.gateway", false},
                                                 {"GetAddressByValueRequest.address", false},
                                                 {"SecurityGroupRule.target", true},
                                                 {"SecurityGroupRuleSpec.protocol", false},
                                                 {"SecurityGroupRuleSpec.target", true},
                                                 {"StaticRoute.destination", false},
                                                 {"StaticRoute.next_hop", false},
                                                 {"UpdateGatewayRequest.gateway", false}}));

  // The strings are compared as written in the operation option: types of this package by their
  // short name, Empty by its full name.
  struct Row {
    const char* method;
    const char* metadata;
    const char* response;
  };
  // UpdateRules and UpdateRule differ by one letter but not in what they answer: the first gives
  // the whole group, under the metadata of a group update, the second a single rule with metadata
  // of its own. The deletes answer Empty.
  for (const Row& r : {Row{"SecurityGroupService.UpdateRules", "UpdateSecurityGroupMetadata", "SecurityGroup"},
                       Row{"SecurityGroupService.UpdateRule", "UpdateSecurityGroupRuleMetadata", "SecurityGroupRule"},
                       Row{"NetworkService.Move", "MoveNetworkMetadata", "Network"},
                       Row{"AddressService.Create", "CreateAddressMetadata", "Address"},
                       Row{"RouteTableService.Delete", "DeleteRouteTableMetadata", "google.protobuf.Empty"},
                       Row{"GatewayService.Delete", "DeleteGatewayMetadata", "google.protobuf.Empty"},
                       Row{"SecurityGroupService.Delete", "DeleteSecurityGroupMetadata", "google.protobuf.Empty"},
                       Row{"AddressService.Delete", "DeleteAddressMetadata", "google.protobuf.Empty"},
                       Row{"NetworkService.Delete", "DeleteNetworkMetadata", "google.protobuf.Empty"}}) {
    // A method's full name is package, service and method joined by dots, so the row's
    // "Service.Method" needs just the prefix.
    const auto* m = reg::FindMethodByName(kPackage + r.method);
    ASSERT_NE(m, nullptr) << r.method;
    const auto& option = m->options().GetExtension(zarvok::cloud::api::operation);
    EXPECT_EQ(option.metadata(), r.metadata) << r.method;
    EXPECT_EQ(option.response(), r.response) << r.method;
  }
  // Returns the HTTP rule by value, so each call yields a copy that lives until the end of the
  // check that reads it.
  auto http = [](const char* method) {
    return reg::FindMethodByName(kPackage + method)->options().GetExtension(google::api::http);
  };
  // Under a network the collection is spelled security_groups, while the group service's own path
  // further down uses securityGroups. Both spellings are part of the REST interface, so making
  // them uniform would break callers.
  EXPECT_EQ(http("NetworkService.ListSecurityGroups").get(), "/vpc/v1/networks/{network_id}/security_groups");
  EXPECT_EQ(http("NetworkService.ListRouteTables").get(), "/vpc/v1/networks/{network_id}/route_tables");
  // A fixed verb with no id in the path: the address to look for is not a path parameter.
  EXPECT_EQ(http("AddressService.GetByValue").get(), "/vpc/v1/addresses:byValue");
  EXPECT_EQ(http("SecurityGroupService.UpdateRule").patch(),
            "/vpc/v1/securityGroups/{security_group_id}/rules/{rule_id}");
  // With "*" the request fields not bound by the path travel in the body; the group id and rule id
  // are taken from the path.
  EXPECT_EQ(http("SecurityGroupService.UpdateRule").body(), "*");
  EXPECT_EQ(http("RouteTableService.Move").post(), "/vpc/v1/routeTables/{route_table_id}:move");
  // The accessor has a trailing underscore because delete is a C++ keyword.
  EXPECT_EQ(http("GatewayService.Delete").delete_(), "/vpc/v1/gateways/{gateway_id}");
}

// The rules that differ from the common ones; fields not named are valid.
TEST(VpcPackageSchemas, Rules) {
  // The doubled backslash is C++ escaping; the message itself holds one, in front of the at sign.
  // A key must begin with a lower-case letter.
  const std::string key_pattern = "Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/";
  // Unlike the key pattern this one demands no first letter, so an empty value matches.
  const std::string value_pattern = "Field does not match the pattern /[-_./\\@0-9a-z]*/";
  // The empty alternative before the bar lets a name be left out. Otherwise the optional tail
  // allows one letter alone, and the longest name is 1 + 61 + 1 = 63 characters.
  const std::string gateway_name = "Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
  // Chooses a target so that a spec under test does not also report the missing option, leaving
  // its direction as the one thing wrong.
  auto target = [](vpc::SecurityGroupRuleSpec& spec) { spec.set_predefined_target("self"); };
  // A row holds a title, the message, the violations expected and, in some rows, the field paths
  // of a mask. An empty list of violations means that the message passes; a row without the fourth
  // part is checked without a mask.
  RunRuleCases({
      {"gateway: one letter names, and a dot, a slash and an at sign in labels pass",
       MakeRow<vpc::CreateGatewayRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // "g" matches because the tail of the gateway name pattern is optional.
         r.set_name("g");
         (*r.mutable_labels())["team.a/b@c"] = "x.y/z@w";
         // Taking the mutable pointer is enough to select this member of the oneof, even though
         // the spec stays empty.
         r.mutable_shared_egress_gateway_spec();
       }),
       {}},
      {"gateway: the messages quote the patterns with their backslash",
       MakeRow<vpc::UpdateGatewayRequest>([](auto& r) {
         r.set_gateway_id("gateway-1");
         // "gw-" fails because a name longer than one letter must end in a letter or digit. The
         // label below breaks both patterns with its capitals; the key is reported under
         // labels[Team], the value under plain labels.
         r.set_name("gw-");
         (*r.mutable_labels())["Team"] = "A";
       }),
       {"name: " + gateway_name, "labels[Team]: " + key_pattern, "labels: " + value_pattern}},
      {"gateway: the other objects' name pattern still wants three letters",
       MakeRow<vpc::CreateNetworkRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // The common pattern needs a first letter, at least one character in the middle and a
         // last one, so "gw" is one short. The dot in the label key is outside the common alphabet
         // as well, while the empty value raises nothing.
         r.set_name("gw");
         (*r.mutable_labels())["team.a"] = "";
       }),
       {"name: Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/",
        "labels[team.a]: Field does not match the pattern /[a-z][-_0-9a-z]*/"}},
      {"gateway operations: the page size has a lower bound",
       MakeRow<vpc::ListGatewayOperationsRequest>([](auto& r) {
         r.set_gateway_id("gateway-1");
         // One below the range. The next row sends a negative size to the list of gateways, where
         // it passes, so the two list requests must not be given one shared rule.
         r.set_page_size(-1);
       }),
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"gateways: a negative page size passes",
       MakeRow<vpc::ListGatewaysRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_page_size(-5);
       }),
       {}},
      {"security groups: no bounds but the requirements",
       MakeRow<vpc::CreateSecurityGroupRequest>([](auto& r) {
         // The long folder id, the capitals in the name and the 10000 characters of description
         // would show a bound if there were one. Both required ids are filled in, so nothing is
         // left to report.
         r.set_folder_id(std::string(200, 'f'));
         r.set_network_id("network-1");
         r.set_name("UPPER");
         r.set_description(std::string(10000, 'd'));
       }),
       {}},
      {"security groups: direction 0 is missing, 3 and -1 invalid; ports in range; a target is needed",
       MakeRow<vpc::UpdateSecurityGroupRulesRequest>([&](auto& r) {
         r.set_security_group_id("sg-1");
         // Enum fields in proto3 keep numbers that have no name, so 3 and -1 reach the check as
         // they are. 0 is the unset value, hence "required" rather than "invalid". The specs land
         // at indexes 0, 1 and 2 of the expected paths.
         for (int direction : {0, 3, -1}) {
           auto* spec = r.add_addition_rule_specs();
           spec->set_direction(static_cast<vpc::SecurityGroupRule::Direction>(direction));
           target(*spec);
         }
         // The fourth spec, index 3, has a valid direction so that other rules show: its from_port
         // is one below the range, its to_port sits on the upper bound and passes, and it has no
         // target.
         auto* spec = r.add_addition_rule_specs();
         spec->set_direction(vpc::SecurityGroupRule::INGRESS);
         spec->mutable_ports()->set_from_port(-1);
         spec->mutable_ports()->set_to_port(65535);
       }),
       {"addition_rule_specs[0].direction: Field is required",
        "addition_rule_specs[1].direction: Invalid enum value",
        "addition_rule_specs[2].direction: Invalid enum value",
        "addition_rule_specs[3].ports.from_port: Value must be in the range of 0 to 65535",
        "addition_rule_specs[3].target: One of the options must be selected"}},
      {"security groups: a target outside the mask counts as none",
       MakeRow<vpc::SecurityGroupRuleSpec>([](auto& r) { r.mutable_cidr_blocks(); }),
       {"target: One of the options must be selected"},
       {"security_group_id"}},
      {"security groups: a mask naming no option skips the target",
       MakeRow<vpc::SecurityGroupRuleSpec>([](auto&) {}),
       {},
       {"description"}},
      {"network security groups: a stored rule is reported under its group",
       MakeRow<vpc::ListNetworkSecurityGroupsResponse>([](auto& r) {
         // The group id is itself one of the target options, so this rule has its target and lacks
         // just the direction. The second rule picks another option, with the same outcome, and
         // the paths show both indexes.
         r.add_security_groups()->add_rules()->set_security_group_id("sg-2");
         auto* rule = r.add_security_groups()->add_rules();
         rule->set_predefined_target("self");
       }),
       {"security_groups[0].rules[0].direction: Field is required",
        "security_groups[1].rules[0].direction: Field is required"}},
      {"addresses: a DNS spec's zone id is exactly 20 long, even when empty; the ttl ranges",
       MakeRow<vpc::CreateAddressRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         auto* spec = r.add_dns_record_specs();
         // With fqdn and zone id left empty this spec breaks three rules at once. An empty zone id
         // is still measured, 0 against 20, so it cannot simply be left out.
         spec->set_ttl(-1);
         // The counterpart with 20 characters and a ttl on its upper bound. No line for index 1 is
         // expected, which shows that both limits are inclusive. The request names no address spec
         // either, and that oneof may stay empty.
         auto* good = r.add_dns_record_specs();
         good->set_fqdn("a.example.");
         good->set_dns_zone_id(std::string(20, 'z'));
         good->set_ttl(86400);
       }),
       {"dns_record_specs[0].fqdn: Field is required",
        "dns_record_specs[0].dns_zone_id: Length must be equal to 20",
        "dns_record_specs[0].ttl: Value must be in the range of 0 to 86400"}},
      {"addresses: a listed address needs its one option",
       MakeRow<vpc::ListAddressesResponse>([](auto& r) {
         // A type alone does not choose a member of the oneof, so index 0 is reported. The next
         // address chooses one with an empty message and passes.
         r.add_addresses()->set_type(vpc::Address::EXTERNAL);
         r.add_addresses()->mutable_external_ipv4_address();
       }),
       {"addresses[0].address: One of the options must be selected"}},
      {"route tables: routes carry no rule",
       MakeRow<vpc::CreateRouteTableRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_network_id("network-1");
         // An empty gateway id still selects the next hop, and the second route sets nothing at
         // all. Both pass because neither oneof of StaticRoute is marked exactly_one.
         r.add_static_routes()->set_gateway_id("");
         r.add_static_routes();
       }),
       {}},
  });
}

using VpcClientsTest = oru::testing::CloudClientsTest;

// UnpackTo fails when the Any holds another type than M. The check is not fatal, since a fatal one
// cannot be used in a function that returns a value; the caller then gets an empty M and its own
// comparisons fail too.
template <typename M>
M Unpacked(const google::protobuf::Any& any) {
  M m;
  EXPECT_TRUE(any.UnpackTo(&m)) << any.type_url();
  return m;
}

// Takes the finished message out of an operation. M comes first so that callers name it alone and
// R is deduced. It does not poll: the response is read from the operation just returned. On an
// error the test is marked failed and an empty M comes back, so chained calls such as .id() still
// work.
template <typename M, typename R>
M Response(const fendral::errors::Result<R>& op) {
  EXPECT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  return op.ok() ? Unpacked<M>(op->response()) : M();
}

// A network moves and lists the subnets, groups and tables that name it.
TEST_F(VpcClientsTest, NetworkMovesAndListsItsChildren) {
  auto networks = sdk_->ServiceClient<vpc::NetworkServiceClient>();
  vpc::CreateNetworkRequest create;
  create.set_folder_id("folder-1");
  create.set_name("net");
  // Ids are given out by the test cloud, so the test takes them from the response instead of
  // assuming their form.
  const std::string id = Response<vpc::Network>(networks.Create(ctx_, create)).id();
  create.set_name("other");
  const std::string other = Response<vpc::Network>(networks.Create(ctx_, create)).id();
  auto subnets = sdk_->ServiceClient<vpc::SubnetServiceClient>();
  // The other network's subnet is created between the two of the first, so a listing that ignored
  // the network would return three, and one that merely took the first two would include a foreign
  // one.
  for (const std::string& network : {id, other, id}) {
    vpc::CreateSubnetRequest subnet;
    subnet.set_folder_id("folder-1");
    subnet.set_network_id(network);
    subnet.set_zone_id("zone-a");
    ASSERT_TRUE(subnets.Create(ctx_, subnet).ok());
  }
  vpc::CreateSecurityGroupRequest group;
  group.set_folder_id("folder-1");
  group.set_network_id(id);
  ASSERT_TRUE(sdk_->ServiceClient<vpc::SecurityGroupServiceClient>().Create(ctx_, group).ok());

  vpc::ListNetworkSubnetsRequest list;
  list.set_network_id(id);
  // Two subnets match, so a page size of 1 forces a second page and makes the iterator below do
  // real paging.
  list.set_page_size(1);
  auto first = networks.ListSubnets(ctx_, list);
  ASSERT_TRUE(first.ok()) << fendral::errors::TextOf(first.error());
  EXPECT_EQ(first->subnets_size(), 1);
  EXPECT_EQ(first->next_page_token(), "1");
  // Starts again from the same request, whose page token was not set, and follows the pages to the
  // end: 1 + 1 subnets.
  auto all = networks.NetworkSubnetsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 2u);
  for (const auto& s : *all) EXPECT_EQ(s.network_id(), id);
  vpc::ListNetworkSecurityGroupsRequest groups;
  groups.set_network_id(id);
  auto listed = networks.ListSecurityGroups(ctx_, groups);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->security_groups_size(), 1);
  vpc::ListNetworkRouteTablesRequest tables;
  // This network exists but has no route table, so the answer is an empty list. The unknown id
  // tried next is an error instead, and the two cases must stay distinct.
  tables.set_network_id(other);
  auto none = networks.ListRouteTables(ctx_, tables);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->route_tables_size(), 0);
  tables.set_network_id("network-none");
  EXPECT_EQ(fendral::errors::TextOf(networks.ListRouteTables(ctx_, tables).error()),
            "rpc error: code = NotFound desc = Network network-none not found");

  vpc::MoveNetworkRequest move;
  move.set_network_id(id);
  move.set_destination_folder_id("folder-2");
  EXPECT_EQ(Response<vpc::Network>(networks.Move(ctx_, move)).folder_id(), "folder-2");
}

// Rule specs become rules with fresh ids; the rules change in bulk and one
// at a time, the latter answering the rule.
TEST_F(VpcClientsTest, SecurityGroupRulesFromSpecs) {
  auto groups = sdk_->ServiceClient<vpc::SecurityGroupServiceClient>();
  vpc::CreateSecurityGroupRequest create;
  create.set_folder_id("folder-1");
  create.set_network_id("network-1");
  // Points into create, as dns does below. Adding the second spec does not move the first, because
  // protobuf allocates repeated messages one by one.
  auto* web = create.add_rule_specs();
  web->set_direction(vpc::SecurityGroupRule::INGRESS);
  web->set_protocol_name("TCP");
  web->mutable_ports()->set_from_port(443);
  web->mutable_ports()->set_to_port(443);
  web->mutable_cidr_blocks()->add_v4_cidr_blocks("0.0.0.0/0");
  // Uses the other arm of the protocol oneof and another kind of target, so between them the two
  // specs cover both protocol fields.
  auto* dns = create.add_rule_specs();
  dns->set_direction(vpc::SecurityGroupRule::EGRESS);
  dns->set_protocol_number(17);
  dns->set_predefined_target("self_security_group");
  auto group = Response<vpc::SecurityGroup>(groups.Create(ctx_, create));
  ASSERT_EQ(group.rules_size(), 2);
  // A reference into group, which must therefore stay as it is. Later answers go into new
  // variables, and this old rule's id is still compared after the rule is deleted.
  const auto& rule = group.rules(0);
  EXPECT_EQ(rule.direction(), vpc::SecurityGroupRule::INGRESS);
  EXPECT_EQ(rule.protocol_name(), "TCP");
  EXPECT_EQ(rule.ports().to_port(), 443);
  EXPECT_EQ(rule.cidr_blocks().v4_cidr_blocks(0), "0.0.0.0/0");
  EXPECT_EQ(group.rules(1).protocol_number(), 17);
  EXPECT_EQ(group.rules(1).predefined_target(), "self_security_group");
  EXPECT_FALSE(rule.id().empty());
  EXPECT_NE(rule.id(), group.rules(1).id());

  vpc::UpdateSecurityGroupRulesRequest change;
  change.set_security_group_id(group.id());
  // One request deletes the first rule and adds a copy of the dns spec, so the count stays at 2
  // and the ids have to tell whether anything happened.
  change.add_deletion_rule_ids(rule.id());
  *change.add_addition_rule_specs() = *dns;
  auto changed = Response<vpc::SecurityGroup>(groups.UpdateRules(ctx_, change));
  ASSERT_EQ(changed.rules_size(), 2);
  // The surviving rule moves up to index 0 with its id unchanged, and the added one follows it.
  EXPECT_EQ(changed.rules(0).id(), group.rules(1).id());
  EXPECT_NE(changed.rules(1).id(), rule.id());
  // The added rule has the same content as the surviving one and still gets its own id, so equal
  // rules are not merged.
  EXPECT_NE(changed.rules(1).id(), changed.rules(0).id());
  // An id the group lacks changes nothing.
  change.set_deletion_rule_ids(0, "rule-none");
  EXPECT_EQ(fendral::errors::TextOf(groups.UpdateRules(ctx_, change).error()),
            "rpc error: code = NotFound desc = rule rule-none not found");

  vpc::UpdateSecurityGroupRuleRequest one;
  one.set_security_group_id(group.id());
  // Picks the rule at index 1, the one added just before; its stored labels are read back at the
  // same index further down.
  one.set_rule_id(changed.rules(1).id());
  one.set_description("dns out");
  (*one.mutable_labels())["kind"] = "dns";
  // Kept in a variable because both the response and the metadata of the operation are read.
  auto op = groups.UpdateRule(ctx_, one);
  auto answered = Response<vpc::SecurityGroupRule>(op);
  EXPECT_EQ(answered.id(), changed.rules(1).id());
  EXPECT_EQ(answered.description(), "dns out");
  // Not part of this request, so the value must have been kept from the spec that made the rule.
  EXPECT_EQ(answered.protocol_number(), 17);
  EXPECT_EQ(Unpacked<vpc::UpdateSecurityGroupRuleMetadata>(op->metadata()).rule_id(), answered.id());
  // Reads the group back, since the answer to UpdateRule alone would not prove that the rule
  // inside the group was changed.
  vpc::GetSecurityGroupRequest get;
  get.set_security_group_id(group.id());
  auto stored = groups.Get(ctx_, get);
  ASSERT_TRUE(stored.ok());
  // Also confirms the refused bulk change above: that request still carried its addition, and had
  // it been applied there would be 3 rules.
  ASSERT_EQ(stored->rules_size(), 2);
  EXPECT_EQ(stored->rules(1).labels().at("kind"), "dns");

  // An update under a mask without rule_specs keeps the rules.
  vpc::UpdateSecurityGroupRequest update;
  update.set_security_group_id(group.id());
  update.set_name("web");
  update.mutable_update_mask()->add_paths("name");
  auto renamed = Response<vpc::SecurityGroup>(groups.Update(ctx_, update));
  EXPECT_EQ(renamed.name(), "web");
  EXPECT_EQ(renamed.rules_size(), 2);
}

// An address gets its external address in the spec's zone and its DNS
// records; a gateway its kind from the spec; a route table moves; a subnet
// lists the used addresses seeded for it.
TEST_F(VpcClientsTest, AddressGatewayRouteTableAndUsedAddresses) {
  vpc::CreateAddressRequest address;
  address.set_folder_id("folder-1");
  address.mutable_external_ipv4_address_spec()->set_zone_id("zone-b");
  auto* record = address.add_dns_record_specs();
  record->set_fqdn("www.example.");
  record->set_ttl(300);
  auto made = Response<vpc::Address>(sdk_->ServiceClient<vpc::AddressServiceClient>().Create(ctx_, address));
  // The last part of the address is the test cloud's choice, so the prefix alone is compared.
  EXPECT_TRUE(made.external_ipv4_address().address().starts_with("203.0.113.")) << made.DebugString();
  EXPECT_EQ(made.external_ipv4_address().zone_id(), "zone-b");
  // The request sets no type; it follows from the external spec.
  EXPECT_EQ(made.type(), vpc::Address::EXTERNAL);
  ASSERT_EQ(made.dns_records_size(), 1);
  EXPECT_EQ(made.dns_records(0).fqdn(), "www.example.");
  EXPECT_EQ(made.dns_records(0).ttl(), 300);

  auto gateways = sdk_->ServiceClient<vpc::GatewayServiceClient>();
  vpc::CreateGatewayRequest gateway;
  gateway.set_folder_id("folder-1");
  // No spec is given and the request is still accepted, because its gateway oneof may stay empty.
  // The gateway made from it has no kind.
  EXPECT_FALSE(Response<vpc::Gateway>(gateways.Create(ctx_, gateway)).has_shared_egress_gateway());
  // The same request is sent again. An empty spec message is enough, as its presence in the oneof
  // is what counts.
  gateway.mutable_shared_egress_gateway_spec();
  EXPECT_TRUE(Response<vpc::Gateway>(gateways.Create(ctx_, gateway)).has_shared_egress_gateway());

  auto tables = sdk_->ServiceClient<vpc::RouteTableServiceClient>();
  vpc::CreateRouteTableRequest table;
  table.set_folder_id("folder-1");
  table.set_network_id("network-1");
  table.add_static_routes()->set_destination_prefix("0.0.0.0/0");
  // Goes back to the route added on the line before, to give it a next hop beside its destination.
  table.mutable_static_routes(0)->set_gateway_id("gateway-1");
  auto route_table = Response<vpc::RouteTable>(tables.Create(ctx_, table));
  EXPECT_EQ(route_table.static_routes(0).gateway_id(), "gateway-1");
  vpc::MoveRouteTableRequest move;
  move.set_route_table_id(route_table.id());
  move.set_destination_folder_id("folder-2");
  EXPECT_EQ(Response<vpc::RouteTable>(tables.Move(ctx_, move)).folder_id(), "folder-2");

  vpc::UsedAddress used;
  used.set_address("10.0.0.5");
  used.set_ip_version(vpc::IPV4);
  // Copied before the address is changed, so both entries share the IP version and differ in the
  // address.
  auto second = used;
  second.set_address("10.0.0.6");
  // Put straight into the test cloud, keyed by subnet id; the test makes no request that would
  // create used addresses.
  tests::testcloud::SeedUsedAddresses(*cloud_, {{"subnet-1", {used, second}}});
  vpc::ListUsedAddressesRequest list;
  list.set_subnet_id("subnet-1");
  list.set_page_size(1);
  auto subnets = sdk_->ServiceClient<vpc::SubnetServiceClient>();
  auto listed = subnets.SubnetUsedAddressesIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << fendral::errors::TextOf(listed.error());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[1].address(), "10.0.0.6");
  // Two entries at one per page take two calls, so the iterator stops at the last page without
  // asking for an empty third. The count has to be read here, before the direct call below adds
  // another.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.vpc.v1.SubnetService/ListUsedAddresses").size(), 2u);
  // Nothing was seeded for this subnet, and the answer is an empty list rather than an error.
  list.set_subnet_id("subnet-2");
  auto empty = subnets.ListUsedAddresses(ctx_, list);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->addresses_size(), 0);
}

// Without a "vpc" endpoint every client fails before sending anything.
TEST_F(VpcClientsTest, NoEndpointSendsNothing) {
  // Leaves the cloud with a service list that lacks "vpc", so there is no address to send these
  // calls to.
  cloud_->SetServiceIds({"compute"});
  // One call from each of the six service clients, over different kinds of method. The last goes
  // through an iterator, whose error comes out when its items are taken. The requests are empty,
  // and the missing service is still the error expected.
  const std::vector<fendral::errors::Error> errors = {
      sdk_->ServiceClient<vpc::NetworkServiceClient>().Get(ctx_, {}).error(),
      sdk_->ServiceClient<vpc::SubnetServiceClient>().List(ctx_, {}).error(),
      sdk_->ServiceClient<vpc::AddressServiceClient>().GetByValue(ctx_, {}).error(),
      sdk_->ServiceClient<vpc::SecurityGroupServiceClient>().UpdateRules(ctx_, {}).error(),
      sdk_->ServiceClient<vpc::RouteTableServiceClient>().Delete(ctx_, {}).error(),
      sdk_->ServiceClient<vpc::GatewayServiceClient>().GatewayIterator(ctx_, {}).TakeAll().error(),
  };
  for (const auto& err : errors) {
    // Looks for the typed error and gives null if it is not there, so the test does not depend on
    // the wording of the text.
    const auto* missing = fendral::errors::As<sdk::ServiceIsNotAvailableError>(err);
    ASSERT_NE(missing, nullptr) << fendral::errors::TextOf(err);
    EXPECT_EQ(missing->ServiceID, "vpc");
  }
  // Calls to other services may be on record, so the check filters by prefix instead of requiring
  // an empty list.
  for (const auto& call : cloud_->Calls()) EXPECT_FALSE(call.method.starts_with("/zarvok.cloud.vpc.")) << call.method;
}

}  // namespace
