// The subnet schemas: every name registered with its wire numbers and
// options, the rules that differ from the common ones, and every subnet
// method through the generated client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/operation/operation_service.oru.pb.h"
#include "zarvok/cloud/vpc/v1/subnet_service.oru.pb.h"

namespace {

namespace reg = pkg::protoregistry;
namespace vpc = zarvok::cloud::vpc::v1;
namespace gp = google::protobuf;

// Lookups go by full-name string through the registry instead of through the generated C++
// classes, so the test exercises the path that callers holding only a type name use. Adding,
// renaming or moving a message, method or import in the two proto files means updating the lists
// and counts here.
TEST(VpcSchemas, EveryNameIsRegistered) {
  const std::string v1 = "zarvok.cloud.vpc.v1.";
  for (const char* n :
       {"Subnet", "Subnet.LabelsEntry", "DhcpOptions", "GetSubnetRequest", "ListSubnetsRequest", "ListSubnetsResponse",
        "CreateSubnetRequest", "CreateSubnetRequest.LabelsEntry", "CreateSubnetMetadata", "UpdateSubnetRequest",
        "UpdateSubnetRequest.LabelsEntry", "UpdateSubnetMetadata", "AddSubnetCidrBlocksRequest",
        "AddSubnetCidrBlocksMetadata", "RemoveSubnetCidrBlocksRequest", "RemoveSubnetCidrBlocksMetadata",
        "DeleteSubnetRequest", "DeleteSubnetMetadata", "ListSubnetOperationsRequest", "ListSubnetOperationsResponse",
        "MoveSubnetRequest", "MoveSubnetMetadata", "ListUsedAddressesRequest", "ListUsedAddressesResponse",
        "UsedAddress", "RelocateSubnetRequest", "RelocateSubnetMetadata"}) {
    // EXPECT instead of ASSERT lets one run report each missing name, with n saying which. The
    // descriptor and the prototype are looked up separately because a type can be described
    // without the registry being able to supply an instance of it.
    EXPECT_NE(reg::FindMessageTypeByName(v1 + n), nullptr) << n;
    EXPECT_NE(reg::Prototype(v1 + n), nullptr) << n;
  }
  const auto* ip_version = reg::FindEnumTypeByName(v1 + "IpVersion");
  ASSERT_NE(ip_version, nullptr);
  EXPECT_EQ(ip_version->FindValueByName("IPV6")->number(), 2);
  const auto* service = reg::FindServiceByName(v1 + "SubnetService");
  ASSERT_NE(service, nullptr);
  std::vector<std::string> methods;
  // Descriptors index methods in declaration order, so comparing the whole vector catches an
  // added, dropped, renamed or reordered method, not just a missing one.
  for (int i = 0; i < service->method_count(); ++i) methods.push_back(service->method(i)->name());
  EXPECT_EQ(methods, (std::vector<std::string>{"Get", "List", "Create", "Update", "AddCidrBlocks", "RemoveCidrBlocks",
                                               "Delete", "ListOperations", "Move", "Relocate", "ListUsedAddresses"}));

  const auto* resource_file = reg::FindFileByName("zarvok/cloud/vpc/v1/subnet.proto");
  const auto* service_file = reg::FindFileByName("zarvok/cloud/vpc/v1/subnet_service.proto");
  ASSERT_NE(resource_file, nullptr);
  ASSERT_NE(service_file, nullptr);
  // message_type_count() covers top-level messages only. The 27 names above include three nested
  // LabelsEntry types, which leaves 24: Subnet and DhcpOptions here, and 22 in the service file.
  EXPECT_EQ(resource_file->message_type_count(), 2);
  EXPECT_EQ(resource_file->enum_type_count(), 1);
  EXPECT_EQ(service_file->message_type_count(), 22);
  EXPECT_EQ(service_file->enum_type_count(), 0);
  std::vector<std::string> imports;
  // Dependencies come back in the order of the import statements, so reordering the imports in the
  // proto file fails this check as well.
  for (int i = 0; i < service_file->dependency_count(); ++i) imports.push_back(service_file->dependency(i)->name());
  EXPECT_EQ(imports, (std::vector<std::string>{"google/api/annotations.proto", "google/protobuf/field_mask.proto",
                                               "zarvok/cloud/api/operation.proto", "zarvok/cloud/vpc/v1/subnet.proto",
                                               "zarvok/cloud/operation/operation.proto",
                                               "zarvok/cloud/validation.proto",
                                               "zarvok/cloud/reference/reference.proto"}));
  for (const auto* f : {resource_file, service_file}) {
    EXPECT_EQ(f->options().java_package(), "zarvok.cloud.api.vpc.v1") << f->name();
    EXPECT_EQ(f->options().go_package(), "vpc") << f->name();
  }
}

// The gaps and orders the wire depends on, and the operation options that
// break the one-metadata-per-method pattern.
TEST(VpcSchemas, WireNumbersAndMethodOptions) {
  // FindFieldByNumber returns null for a number no field uses. Protobuf identifies a field on the
  // wire by its number, so closing the gap at 9 by renumbering v4_cidr_blocks from 10 would make
  // existing bytes decode wrongly.
  EXPECT_EQ(vpc::Subnet::descriptor()->FindFieldByNumber(9), nullptr);
  EXPECT_EQ(vpc::Subnet::descriptor()->FindFieldByName("v4_cidr_blocks")->number(), 10);
  EXPECT_EQ(vpc::CreateSubnetRequest::descriptor()->FindFieldByNumber(8), nullptr);
  EXPECT_EQ(vpc::CreateSubnetRequest::descriptor()->FindFieldByName("route_table_id")->number(), 9);
  const auto* update = vpc::UpdateSubnetRequest::descriptor();
  // field(i) counts in declaration order, not by number. The pair of checks therefore pins two
  // separate facts: v4_cidr_blocks is declared last in the update request, and its number is 8.
  EXPECT_EQ(update->field(update->field_count() - 1)->name(), "v4_cidr_blocks");
  EXPECT_EQ(update->FindFieldByName("v4_cidr_blocks")->number(), 8);
  // Comparing pointers is enough, since a descriptor pool holds one descriptor per enum. It proves
  // the field uses the shared enum of the resource file and not a lookalike.
  EXPECT_EQ(vpc::UsedAddress::descriptor()->FindFieldByName("ip_version")->enum_type(), vpc::IpVersion_descriptor());

  // Expected operation option of one method. The strings are compared exactly as written in the
  // proto: short names for messages of the subnet package, a full name for google.protobuf.Empty.
  struct Row {
    const char* method;
    const char* metadata;
    const char* response;
  };
  // Adding and removing blocks both announce UpdateSubnetMetadata, although
  // AddSubnetCidrBlocksMetadata and RemoveSubnetCidrBlocksMetadata are registered too. Code that
  // picks the metadata type from the method name would unpack the wrong message.
  for (const Row& r : {Row{"AddCidrBlocks", "UpdateSubnetMetadata", "Subnet"},
                       Row{"RemoveCidrBlocks", "UpdateSubnetMetadata", "Subnet"},
                       Row{"Delete", "DeleteSubnetMetadata", "google.protobuf.Empty"},
                       Row{"Relocate", "RelocateSubnetMetadata", "Subnet"}}) {
    // This lookup uses the gRPC path form, "/service/method", while the ones below use the dotted
    // full name. Both spellings have to resolve.
    const auto* m = reg::FindMethodByName(std::string("/zarvok.cloud.vpc.v1.SubnetService/") + r.method);
    ASSERT_NE(m, nullptr) << r.method;
    EXPECT_EQ(m->options().GetExtension(zarvok::cloud::api::operation).metadata(), r.metadata) << r.method;
    EXPECT_EQ(m->options().GetExtension(zarvok::cloud::api::operation).response(), r.response) << r.method;
  }
  const auto* add = reg::FindMethodByName("zarvok.cloud.vpc.v1.SubnetService.AddCidrBlocks");
  EXPECT_EQ(add->options().GetExtension(google::api::http).post(), "/vpc/v1/subnets/{subnet_id}:add-cidr-blocks");
  // A body of "*" maps each request field not bound by the path to the HTTP body, so here
  // subnet_id comes from the URL and the blocks from the body.
  EXPECT_EQ(add->options().GetExtension(google::api::http).body(), "*");
  EXPECT_EQ(reg::FindMethodByName("zarvok.cloud.vpc.v1.SubnetService.Delete")->options().GetExtension(google::api::http)
                .delete_(),
            "/vpc/v1/subnets/{subnet_id}");
}

// Runs the validator and flattens each violation to "field: description", in the order reported.
// An empty result means the message passed, and because callers compare whole vectors, both an
// extra violation and a changed order fail.
std::vector<std::string> Found(const gp::Message& m) {
  pkg::genutil::Violations v;
  pkg::genutil::Validate(m, pkg::genutil::MaskedField::Root(nullptr), v);
  std::vector<std::string> out;
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

// Builds an M, lets the callback fill it and hands it back as the base type, so one table can hold
// requests of different types. M can't be deduced from a lambda, so callers must name it.
template <typename M>
std::unique_ptr<gp::Message> Make(std::function<void(M&)> fill) {
  auto m = std::make_unique<M>();
  fill(*m);
  return m;
}

// Where the subnet rules leave the common pattern: per-element requirement,
// fields with no length bound, and the rule-less used-address paging.
TEST(VpcSchemas, Rules) {
  // The leading empty alternative lets an unset name pass. Otherwise the pattern needs one letter,
  // 1 to 61 middle characters and one closing character, 3 to 63 in all, so "ab" fails for lack of
  // a middle.
  const std::string name = "Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/";
  // Starts from a request whose required fields are set and then applies the case's own changes,
  // so the violations a case expects come from those changes alone.
  auto create = [](std::function<void(vpc::CreateSubnetRequest&)> more) {
    return Make<vpc::CreateSubnetRequest>([more](auto& r) {
      r.set_folder_id("folder-1");
      r.set_network_id("network-1");
      r.set_zone_id("zone-1");
      more(r);
    });
  };
  // The message is a unique_ptr, which makes a Case move-only. That is why the table is a plain
  // array: a vector built from an initializer list would have to copy its elements.
  struct Case {
    const char* what;
    std::unique_ptr<gp::Message> message;
    std::vector<std::string> want;
  };
  Case cases[] = {
      {"no blocks and no name pass", create([](auto&) {}), {}},
      {"an empty second block is required at its index, a two-letter name fails",
       create([](auto& r) {
         r.add_v4_cidr_blocks("10.0.0.0/24");
         // A list with no elements passes, as the case above shows, but each element present must
         // be non-empty. Index 0 is fine, so only index 1 is reported. The name violation comes
         // first although the name is set last: the order doesn't follow the setters.
         r.add_v4_cidr_blocks("");
         r.set_name("ab");
       }),
       {"name: " + name, "v4_cidr_blocks[1]: Field is required"}},
      {"create without network and zone",
       Make<vpc::CreateSubnetRequest>([](auto& r) { r.set_folder_id("folder-1"); }),
       {"network_id: Field is required", "zone_id: Field is required"}},
      {"used addresses: a long id and a large page pass",
       Make<vpc::ListUsedAddressesRequest>([](auto& r) {
         // Both values exceed limits enforced on other requests below: 60 characters against an id
         // bound of 50, and 5000 against a page size bound of 1000.
         r.set_subnet_id(std::string(60, 'a'));
         r.set_page_size(5000);
       }),
       {}},
      {"used addresses: only the id is required", std::make_unique<vpc::ListUsedAddressesRequest>(),
       {"subnet_id: Field is required"}},
      {"relocate: the zone has no bound, the subnet id has",
       Make<vpc::RelocateSubnetRequest>([](auto& r) {
         // One character over the bound of 50, while the 100-character zone id yields no
         // violation. The single expected entry proves both halves.
         r.set_subnet_id(std::string(51, 'a'));
         r.set_destination_zone_id(std::string(100, 'z'));
       }),
       {"subnet_id: Length must be less than or equal to 50"}},
      {"move: the folder is bounded",
       Make<vpc::MoveSubnetRequest>([](auto& r) {
         r.set_subnet_id("subnet-1");
         r.set_destination_folder_id(std::string(51, 'f'));
       }),
       {"destination_folder_id: Length must be less than or equal to 50"}},
      {"list: 1001 fails, the page token is bounded at 100",
       Make<vpc::ListSubnetsRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // Page size and token each sit one past their limit, 1000 and 100, and both are reported:
         // validation doesn't stop at the first violation.
         r.set_page_size(1001);
         r.set_page_token(std::string(101, 't'));
       }),
       {"page_size: Value must be less than or equal to 1000", "page_token: Length must be less than or equal to 100"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(*c.message), c.want) << c.what;
}

using VpcClientsTest = oru::testing::CloudClientsTest;

// Unpacks an Any into the type the caller names. UnpackTo fails if the type URL names another
// message; the test then records the URL and goes on with a default M, so later comparisons see
// empty fields.
template <typename M>
M Unpacked(const google::protobuf::Any& any) {
  M m;
  EXPECT_TRUE(any.UnpackTo(&m)) << any.type_url();
  return m;
}

// Every changing method answers by its operation option and changes the
// stored subnet; the subnet's operations list them in the order made.
TEST_F(VpcClientsTest, SubnetLifecycle) {
  static_assert(vpc::SubnetServiceClient::kServiceId == std::string_view("vpc"));
  auto subnets = sdk_->ServiceClient<vpc::SubnetServiceClient>();
  vpc::CreateSubnetRequest create;
  create.set_folder_id("folder-1");
  create.set_name("backend");
  create.set_network_id("network-1");
  create.set_zone_id("zone-a");
  create.add_v4_cidr_blocks("10.1.0.0/24");
  (*create.mutable_labels())["env"] = "dev";
  auto created = subnets.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  // The operation returned by the call already carries its response, so the test unpacks it at
  // once without polling.
  auto subnet = Unpacked<vpc::Subnet>(created->response());
  const std::string id = subnet.id();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Unpacked<vpc::CreateSubnetMetadata>(created->metadata()).subnet_id(), id);
  EXPECT_EQ(subnet.labels().at("env"), "dev");

  vpc::AddSubnetCidrBlocksRequest add;
  add.set_subnet_id(id);
  // This block was already set at creation. One stored plus three added gives three, not four, in
  // the expected list: a duplicate is dropped and the existing order stays.
  add.add_v4_cidr_blocks("10.1.0.0/24");
  add.add_v4_cidr_blocks("10.2.0.0/24");
  add.add_v4_cidr_blocks("10.3.0.0/24");
  auto added = subnets.AddCidrBlocks(ctx_, add);
  ASSERT_TRUE(added.ok()) << fendral::errors::TextOf(added.error());
  EXPECT_EQ(Unpacked<vpc::UpdateSubnetMetadata>(added->metadata()).subnet_id(), id);
  EXPECT_EQ(added->metadata().type_url(), "type.googleapis.com/zarvok.cloud.vpc.v1.UpdateSubnetMetadata");
  // Plain auto copies the repeated field. Unpacked returns a temporary that dies at the end of
  // this statement, so binding a reference to its field would leave it dangling.
  auto blocks = Unpacked<vpc::Subnet>(added->response()).v4_cidr_blocks();
  EXPECT_EQ(std::vector<std::string>(blocks.begin(), blocks.end()),
            (std::vector<std::string>{"10.1.0.0/24", "10.2.0.0/24", "10.3.0.0/24"}));

  vpc::RemoveSubnetCidrBlocksRequest remove;
  remove.set_subnet_id(id);
  remove.add_v4_cidr_blocks("10.2.0.0/24");
  ASSERT_TRUE(subnets.RemoveCidrBlocks(ctx_, remove).ok());
  vpc::MoveSubnetRequest move;
  move.set_subnet_id(id);
  move.set_destination_folder_id("folder-2");
  auto moved = subnets.Move(ctx_, move);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(Unpacked<vpc::MoveSubnetMetadata>(moved->metadata()).subnet_id(), id);
  vpc::RelocateSubnetRequest relocate;
  relocate.set_subnet_id(id);
  relocate.set_destination_zone_id("zone-b");
  ASSERT_TRUE(subnets.Relocate(ctx_, relocate).ok());

  vpc::GetSubnetRequest get;
  get.set_subnet_id(id);
  auto got = subnets.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  // One read checks the combined effect of the remove, move and relocate calls, whose responses
  // weren't examined for these fields.
  EXPECT_EQ(got->folder_id(), "folder-2");
  EXPECT_EQ(got->zone_id(), "zone-b");
  EXPECT_EQ(std::vector<std::string>(got->v4_cidr_blocks().begin(), got->v4_cidr_blocks().end()),
            (std::vector<std::string>{"10.1.0.0/24", "10.3.0.0/24"}));
  vpc::ListSubnetsRequest list;
  list.set_folder_id("folder-2");
  list.set_filter("name = \"backend\"");
  auto listed = subnets.SubnetIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);

  // A change of an unknown subnet changes nothing and makes no operation.
  move.set_subnet_id("subnet-none");
  EXPECT_EQ(fendral::errors::TextOf(subnets.Move(ctx_, move).error()),
            "rpc error: code = NotFound desc = Subnet subnet-none not found");

  vpc::DeleteSubnetRequest del;
  del.set_subnet_id(id);
  auto deleted = subnets.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(deleted->response().type_url(), "type.googleapis.com/google.protobuf.Empty");
  EXPECT_EQ(Unpacked<vpc::DeleteSubnetMetadata>(deleted->metadata()).subnet_id(), id);
  EXPECT_FALSE(subnets.Get(ctx_, get).ok());

  vpc::ListSubnetOperationsRequest ops;
  // The subnet is gone by now, yet its operations can still be listed by its id.
  ops.set_subnet_id(id);
  auto made = subnets.SubnetOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok()) << fendral::errors::TextOf(made.error());
  std::vector<std::string> metadata;
  for (const auto& op : *made) {
    const std::string& url = op.metadata().type_url();
    // Keeps what follows the slash: "type.googleapis.com/zarvok.cloud.vpc.v1.MoveSubnetMetadata"
    // becomes the bare message name. Without a slash, npos + 1 wraps to 0 and the whole string is
    // kept.
    metadata.push_back(url.substr(url.find('/') + 1));
  }
  const std::string v1 = "zarvok.cloud.vpc.v1.";
  // Six successful changes, six entries. The two UpdateSubnetMetadata entries in a row are the add
  // and the remove.
  EXPECT_EQ(metadata, (std::vector<std::string>{v1 + "CreateSubnetMetadata", v1 + "UpdateSubnetMetadata",
                                                v1 + "UpdateSubnetMetadata", v1 + "MoveSubnetMetadata",
                                                v1 + "RelocateSubnetMetadata", v1 + "DeleteSubnetMetadata"}));
  // Two per page: the pages keep the order.
  ops.set_page_size(2);
  // The lambda edits a copy, leaving ops without a token. Here the token acts as an offset: "2"
  // skips the first two of six operations, the page holds indexes 2 and 3, and the next token is
  // "4".
  auto second = subnets.ListOperations(ctx_, [&] {
    auto r = ops;
    r.set_page_token("2");
    return r;
  }());
  ASSERT_TRUE(second.ok());
  ASSERT_EQ(second->operations_size(), 2);
  EXPECT_EQ(second->operations(0).id(), (*made)[2].id());
  EXPECT_EQ(second->next_page_token(), "4");

  // The operation service knows each operation by its id.
  zarvok::cloud::operation::GetOperationRequest get_op;
  // Index 3 is the move, after create, add and remove. Its stored response still shows the subnet
  // in folder-2, even though the subnet has since been deleted.
  get_op.set_operation_id((*made)[3].id());
  auto op = sdk_->ServiceClient<zarvok::cloud::operation::OperationServiceClient>().Get(ctx_, get_op);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  EXPECT_EQ(Unpacked<vpc::Subnet>(op->response()).folder_id(), "folder-2");
}

}  // namespace
