// The cloud desktop schemas: every name registered on first use with the
// files' declaration orders and imports, the rules of desktops, groups and
// their requests (a desktop checked under a mask that names only its users),
// the cleared password and the masked operation lists, and both clients
// against the test cloud with the resolvers by name and by id.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/logutil/hide_message.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/secrets.h"
#include "zarvok/cloud/clouddesktop/v1/desktop_group_service.oru.pb.h"
#include "zarvok/cloud/clouddesktop/v1/desktop_service.oru.pb.h"

namespace {

namespace gp = google::protobuf;
namespace vdi = zarvok::cloud::clouddesktop::v1::api;
using fendral::errors::TextOf;
using oru::testing::FieldNumbers;
using oru::testing::MakeRow;
using oru::testing::ResolvedId;
using oru::testing::Unpacked;

// Has no trailing dot, so whoever appends a type or service name has to add one.
constexpr char kPackage[] = "zarvok.cloud.clouddesktop.v1.api";
// The leading slash and trailing dot fit the full gRPC method path: adding
// "DesktopGroupService/List" yields a path that can be looked up among the sent calls.
constexpr char kService[] = "/zarvok.cloud.clouddesktop.v1.api.";

std::string File(const std::string& name) { return "zarvok/cloud/clouddesktop/v1/" + name; }

// The whole expected shape of the package for the sweep. Each file row gives its path, package,
// imports in order, messages, enums and services. Nested types are written with their parent's
// name, as in "Desktop.Status". The totals below the rows repeat what the rows add up to: 4, 16, 3
// and 11 messages make 34. A new message thus needs its name in a row, a new total and a new name
// count in the death test.
oru::testing::SchemaFamily Family() {
  // These two imports recur in several rows, so they get short names. The order in which a row
  // lists them is still the order of that file.
  const std::string timestamp = "google/protobuf/timestamp.proto", validation = "zarvok/cloud/validation.proto";
  return {
      .files =
          {
              {File("desktop.proto"), kPackage, {timestamp, validation},
               {"Desktop", "Resources", "User", "NetworkInterface"}, {"Desktop.Status"}, {}},
              // The cleared password brings the project's option file in.
              {File("desktop_service.proto"),
               kPackage,
               {"zarvok/cloud/api/operation.proto", "zarvok/cloud/operation/operation.proto", validation,
                File("desktop.proto"), "google/api/annotations.proto", "oru/options.proto"},
               {"GetDesktopRequest", "GetRdpFileRequest", "RdpFileResponse", "ListDesktopsRequest",
                "ListDesktopsResponse", "ListDesktopOperationsRequest", "ListDesktopOperationsResponse",
                "CreateDesktopRequest", "CreateDesktopMetadata", "DeleteDesktopRequest", "DeleteDesktopMetadata",
                "ResetPasswordRequest", "ResetPasswordResponse", "RestartRequest", "RestartDesktopMetadata",
                "RdpFileResponse.HeadersEntry"},
               {},
               {"DesktopService"}},
              {File("desktop_group.proto"), kPackage, {timestamp, validation},
               {"DesktopGroup", "ResourcesSpec", "NetworkInterfaceSpec"}, {"DesktopGroup.Status"}, {}},
              {File("desktop_group_service.proto"),
               kPackage,
               {"zarvok/cloud/api/operation.proto", "zarvok/cloud/api/tools/options.proto",
                "zarvok/cloud/access/access.proto", "zarvok/cloud/operation/operation.proto", validation,
                File("desktop.proto"), File("desktop_group.proto"), "google/api/annotations.proto"},
               {"GetDesktopGroupRequest", "ListDesktopGroupsRequest", "ListDesktopGroupsResponse",
                "ListDesktopGroupDesktopsRequest", "ListDesktopGroupDesktopsResponse",
                "ListDesktopGroupOperationsRequest", "ListDesktopGroupOperationsResponse",
                "CreateDesktopGroupRequest", "CreateDesktopGroupMetadata", "DeleteDesktopGroupRequest",
                "DeleteDesktopGroupMetadata"},
               {},
               {"DesktopGroupService"}},
          },
      .go_package = "clouddesktop",
      .java_package = "zarvok.cloud.api.clouddesktop.v1",
      .messages = 34,
      .enums = 2,
      .services = 2,
      .unary_methods = 17,
      .streaming_methods = 0,
  };
}

TEST(ClouddesktopSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // Makes the child start from a fresh run of the binary, so types touched by other tests in this
  // process cannot count as registered on first lookup.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The 38 names are the 34 messages, 2 enums and 2 services of the family. The text is matched
  // against what the child prints, so changing the schemas means changing this line along with the
  // totals.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 4, names: 38, wrong: 0");
}

// Field numbers leave gaps between groups, as in 5, 11, 21, and they belong to the wire format, so
// they are written out in full. The check on the user of GetRdpFileRequest asks whether the option
// is present, not what it holds: reading its value would give false both for an explicit false and
// for an option left out.
TEST(ClouddesktopSchemas, NumbersAndMethodOptions) {
  EXPECT_EQ(FieldNumbers(vdi::Desktop::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 11, 21, 22, 23}));
  EXPECT_EQ(FieldNumbers(vdi::DesktopGroup::descriptor()), (std::vector<int>{1, 2, 3, 4, 11, 12, 21, 22}));
  EXPECT_EQ(FieldNumbers(vdi::CreateDesktopRequest::descriptor()), (std::vector<int>{3, 23}));
  EXPECT_EQ(FieldNumbers(vdi::ListDesktopsRequest::descriptor()), (std::vector<int>{2, 21, 22, 23, 24}));
  EXPECT_EQ(FieldNumbers(vdi::ListDesktopOperationsRequest::descriptor()), (std::vector<int>{1, 21, 22, 23}));
  EXPECT_EQ(FieldNumbers(vdi::CreateDesktopGroupRequest::descriptor()), (std::vector<int>{2, 11, 12, 21, 22}));
  // An explicit "not required" travels in the descriptor.
  EXPECT_TRUE(vdi::GetRdpFileRequest::descriptor()->FindFieldByName("user")->options().HasExtension(
      zarvok::cloud::required));
  // Lists four of the service's methods, not the whole service. Delete and the operation list, for
  // instance, are exercised through the client further down. Restart has an empty HTTP column and
  // yet names its metadata and response types.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".DesktopService", {
      {"GetRdpFile", "GET /cloud-desktop/v1/desktops/{desktop_id}:getRdpFile", "", "", false},
      {"Create", "POST /cloud-desktop/v1/desktops *", "CreateDesktopMetadata", "Desktop", false},
      {"ResetPassword", "POST /cloud-desktop/v1/desktops/{desktop_id}:resetPassword *", "", "", false},
      {"Restart", "", "RestartDesktopMetadata", "Desktop", false},
  });
  // The access binding paths use resource_id where the other path uses desktop_group_id. Their
  // requests are the shared access messages, which carry the group's id in the resource_id field.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".DesktopGroupService", {
      {"ListDesktops", "GET /cloud-desktop/v1/desktopGroups/{desktop_group_id}/desktops", "", "", false},
      {"SetAccessBindings", "POST /cloud-desktop/v1/desktopGroups/{resource_id}:setAccessBindings *",
       "access.SetAccessBindingsMetadata", "google.protobuf.Empty", false},
      {"UpdateAccessBindings", "POST /cloud-desktop/v1/desktopGroups/{resource_id}:updateAccessBindings *",
       "access.UpdateAccessBindingsMetadata", "google.protobuf.Empty", true},
  });
}

// A desktop whose every part breaks a rule.
vdi::Desktop BrokenDesktop() {
  // Shared by the two cases that differ only in their mask. Memory 1 is valid, so cores is the one
  // violation inside resources. The interface lacks its subnet, and the first user is complete
  // while the second is empty, which puts the user violation at index 1.
  vdi::Desktop d;
  d.mutable_resources()->set_cores(0);
  d.mutable_resources()->set_memory(1);
  d.add_network_interfaces()->set_network_id("network-1");
  d.add_users()->set_subject_id("user-1");
  d.add_users();
  return d;
}

TEST(ClouddesktopSchemas, DesktopRules) {
  // Fifty characters in a hundred bytes. A length rule that counted bytes would reject this
  // string, so the case that uses it shows that characters are counted.
  const std::string fifty_letters = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "\xD0\xB6";
    return s;
  }();
  // A row has a description, a message and the expected violations in order, with an optional list
  // of mask paths at the end. Without a mask the whole message is checked.
  oru::testing::RunRuleCases({
      {"resources: both lower bounds, then the fraction's range", MakeRow<vdi::Resources>([](auto& r) {
         // Only the fraction is set. Memory and cores stay at 0 and miss their lower bound of 1,
         // while 101 is one above the fraction's range.
         r.set_core_fraction(101);
       }),
       {"memory: Value must be greater than or equal to 1", "cores: Value must be greater than or equal to 1",
        "core_fraction: Value must be in the range of 0 to 100"}},
      {"a negative fraction", MakeRow<vdi::Resources>([](auto& r) {
         // Memory and cores sit at their lowest allowed value, so the fraction is the only
         // violation left.
         r.set_memory(1);
         r.set_cores(1);
         r.set_core_fraction(-1);
       }),
       {"core_fraction: Value must be in the range of 0 to 100"}},
      {"an interface without ids: only the required rules", MakeRow<vdi::NetworkInterface>([](auto&) {}),
       {"network_id: Field is required", "subnet_id: Field is required"}},
      {"fifty letters of two bytes pass, 51 characters do not", MakeRow<vdi::NetworkInterface>([&](auto& n) {
         // The network id is exactly at the limit of 50 characters and the subnet id one above it,
         // so a single violation is expected.
         n.set_network_id(fifty_letters);
         n.set_subnet_id(std::string(51, 's'));
       }),
       {"subnet_id: Length must be less than or equal to 50"}},
      {"a desktop's parts at their paths", MakeRow<vdi::Desktop>([](auto& d) { d = BrokenDesktop(); }),
       {"resources.cores: Value must be greater than or equal to 1",
        "network_interfaces[0].subnet_id: Field is required", "users[1].subject_id: Field is required"}},
      {"a mask naming only the users skips the rest", MakeRow<vdi::Desktop>([](auto& d) { d = BrokenDesktop(); }),
       {"users[1].subject_id: Field is required"},
       {"users"}},
      {"an undeclared status is no violation", MakeRow<vdi::Desktop>([](auto& d) {
         // Proto3 enums are open: a number without a declared name can be stored and is kept. The
         // rules say nothing about it, so the expected list is empty.
         d.set_status(static_cast<vdi::Desktop::Status>(7));
       }),
       {}},
      {"the fourth listed desktop", MakeRow<vdi::ListDesktopsResponse>([](auto& r) {
         // Three empty desktops come first and add no violations, since a desktop without
         // resources has none to check. The fourth sets memory and leaves cores at 0, and its path
         // carries the zero-based index 3.
         for (int i = 0; i < 3; ++i) r.add_desktops();
         r.add_desktops()->mutable_resources()->set_memory(1);
       }),
       {"desktops[3].resources.cores: Value must be greater than or equal to 1"}},
      {"a create names its group and at least one user", MakeRow<vdi::CreateDesktopRequest>([](auto&) {}),
       {"desktop_group_id: Field is required", "users: Number of elements must be greater than 0"}},
      {"each user of a create", MakeRow<vdi::CreateDesktopRequest>([](auto& r) {
         // The group is given and the first user is complete, so only the second user's missing
         // subject is reported.
         r.set_desktop_group_id("group-1");
         r.add_users()->set_subject_id("user-1");
         r.add_users();
       }),
       {"users[1].subject_id: Field is required"}},
      {"a password reset needs its user", MakeRow<vdi::ResetPasswordRequest>([](auto& r) { r.set_desktop_id("d-1"); }),
       {"user: Field is required"}},
      {"the connection file's user may be left out", MakeRow<vdi::GetRdpFileRequest>([](auto& r) {
         // The user is left unset here, and an absent message brings no violations of its fields.
         r.set_desktop_id("d-1");
       }),
       {}},
      {"but a given one is checked", MakeRow<vdi::GetRdpFileRequest>([](auto& r) {
         r.set_desktop_id("d-1");
         // Merely taking the mutable pointer makes the user present, though empty. That alone
         // turns the case above into a violation of the user's own required field.
         r.mutable_user();
       }),
       {"user.subject_id: Field is required"}},
      {"desktop lists page by 0 to 1000", MakeRow<vdi::ListDesktopsRequest>([](auto& r) {
         // The folder id is filled in so that only the page size and the filter fail, one below
         // the range and one character above the limit.
         r.set_folder_id("folder-1");
         r.set_page_size(-1);
         r.set_filter(std::string(1001, 'f'));
       }),
       {"page_size: Value must be in the range of 0 to 1000", "filter: Length must be less than or equal to 1000"}},
  });
}

TEST(ClouddesktopSchemas, DesktopGroupRules) {
  // The first and the last character class both stand outside the optional run, so a name has at
  // least 2 characters and at most 1 + 61 + 1 = 63. Hence "a" fails and 61 letters between two
  // ends pass, while 62 make 64 characters and fail. The match covers the whole name, or "ab-"
  // would pass by its first two characters.
  const std::string pattern = "name: Field does not match the pattern /[a-z]([-a-z0-9]{0,61}[a-z0-9])/";
  struct Case {
    std::string name;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{"ab", true},
                                         {"a-b", true},
                                         {"a1", true},
                                         {"a" + std::string(61, 'b') + "c", true},
                                         {"a", false},
                                         {"", false},  // no required rule, but the pattern takes no empty name
                                         {"-ab", false},
                                         {"ab-", false},
                                         {"aB", false},
                                         {"a_b", false},
                                         {"a" + std::string(62, 'b') + "c", false}}) {
    // The folder id is set in each round, so the name alone decides the outcome.
    vdi::CreateDesktopGroupRequest r;
    r.set_folder_id("folder-1");
    r.set_name(c.name);
    // A bad name gives exactly one violation, also when it is empty, and a good one gives none.
    // The quotes in the failure text make an empty name visible.
    EXPECT_EQ(oru::testing::Violated(r), c.ok ? std::vector<std::string>{} : std::vector<std::string>{pattern})
        << '"' << c.name << '"';
  }
  // Builds a row from a request that is valid as it stands, then applies the change, so a case
  // states only what it breaks. The change is captured by copy, so the row does not refer to this
  // lambda's parameter after it has returned.
  auto group = [](std::function<void(vdi::CreateDesktopGroupRequest&)> change) {
    return MakeRow<vdi::CreateDesktopGroupRequest>([change](auto& r) {
      r.set_folder_id("folder-1");
      r.set_name("group-1");
      change(r);
    });
  };
  oru::testing::RunRuleCases({
      {"resources and network are not required", group([](auto&) {}), {}},
      {"a long description", group([](auto& r) { r.set_description(std::string(1025, 'd')); }),
       {"description: Length must be less than or equal to 1024"}},
      {"memory of a spec", group([](auto& r) {
         // Cores and fraction are both within their ranges, 100 being the top one allowed. Memory
         // stays at 0 and is the only violation.
         r.mutable_resources_spec()->set_cores(2);
         r.mutable_resources_spec()->set_core_fraction(100);
       }),
       {"resources_spec.memory: Value must be greater than or equal to 1"}},
      {"subnets: each element, then one uniqueness violation", group([](auto& r) {
         // The four entries are "x", 51 letters, "x" and "x". The long one is reported at index 1,
         // and the three equal ones together give a single uniqueness violation on the whole
         // field, after the element's own.
         auto* n = r.mutable_network_interface_spec();
         n->set_network_id("network-1");
         for (const std::string& s : {std::string("x"), std::string(51, 'y'), std::string("x"), std::string("x")}) {
           n->add_subnet_ids(s);
         }
       }),
       {"network_interface_spec.subnet_ids[1]: Length must be less than or equal to 50",
        "network_interface_spec.subnet_ids: Elements must be unique"}},
      {"no subnets", group([](auto& r) { r.mutable_network_interface_spec()->set_network_id("network-1"); }),
       {"network_interface_spec.subnet_ids: Number of elements must be greater than 0"}},
      {"a group list's order", MakeRow<vdi::ListDesktopGroupsRequest>([](auto& r) {
         // Both values are one above their limits of 1000 and 100.
         r.set_folder_id("folder-1");
         r.set_page_size(1001);
         r.set_order_by(std::string(101, 'o'));
       }),
       {"page_size: Value must be in the range of 0 to 1000", "order_by: Length must be less than or equal to 100"}},
  });
}

TEST(ClouddesktopSchemas, PasswordClearedAndOperationsMasked) {
  vdi::ResetPasswordResponse reset;
  reset.set_password("Secret-password-1");
  ASSERT_TRUE(pkg::logutil::HideSensitive(&reset));
  EXPECT_EQ(reset.password(), "");
  // A second pass over the already cleared message must leave it empty. Its return value is not
  // checked, only the effect.
  pkg::logutil::HideSensitive(&reset);
  EXPECT_EQ(reset.password(), "");

  // Each listed operation is masked through its packed types; one that does
  // not unpack stays as it came.
  auto check = [](auto& reply) {
    // The lambda is generic because the two list replies are separate types that share the same
    // member names. It fills two operations, one with a valid packed response and one with
    // metadata that cannot be parsed.
    vdi::ResetPasswordResponse inner;
    inner.set_password("Secret-password-2");
    reply.add_operations()->mutable_response()->PackFrom(inner);
    // Names a real type with a sensitive field but packs nothing, so the type is known and only
    // the bytes are at fault.
    reply.add_operations()->mutable_metadata()->set_type_url("type.googleapis.com/" + std::string(kPackage) +
                                                             ".ResetPasswordResponse");
    // A single byte with its continuation bit set is a number cut short, so the parse fails
    // whatever fields the type has. The check below expects that byte to come back unchanged.
    reply.mutable_operations(1)->mutable_metadata()->set_value("\xff");
    reply.set_next_page_token("22");
    // A fatal assertion inside a lambda leaves only the lambda, so a failure with the first reply
    // does not keep the second from being checked.
    ASSERT_TRUE(pkg::logutil::HideSensitive(&reply));
    EXPECT_EQ(Unpacked<vdi::ResetPasswordResponse>(reply.operations(0).response()).password(), "");
    EXPECT_EQ(reply.operations(1).metadata().value(), "\xff");
    EXPECT_EQ(reply.next_page_token(), "22");
  };
  vdi::ListDesktopOperationsResponse desktops;
  check(desktops);
  vdi::ListDesktopGroupOperationsResponse groups;
  check(groups);
  // The opposite case: these types hold nothing to be cleared. The question is put to the
  // descriptor, so no message has to be filled.
  for (const gp::Descriptor* d : {vdi::Desktop::descriptor(), vdi::DesktopGroup::descriptor(),
                                  vdi::RdpFileResponse::descriptor(), vdi::CreateDesktopGroupRequest::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

using ClouddesktopClientsTest = oru::testing::CloudClientsTest;

// Checked at compile time. The string_view makes the comparison go over the characters and not
// over pointers. Both services are expected under the one service id.
static_assert(vdi::DesktopServiceClient::kServiceId == std::string_view("clouddesktops"));
static_assert(vdi::DesktopGroupServiceClient::kServiceId == std::string_view("clouddesktops"));

// One story told in order, each step building on the state left in the test cloud by those before
// it. A group is made and found, a desktop is made in it, restarted and deleted, and the group
// goes last. The operation counts depend on just these calls being made, so a new call in between
// may change them.
TEST_F(ClouddesktopClientsTest, GroupsAndTheirDesktops) {
  // Kept in a variable because the store is read directly near the end, to see that the bindings
  // of the group are gone.
  auto bindings = tests::testcloud::AccessBindings::Install(*cloud_);
  auto groups = sdk_->ServiceClient<vdi::DesktopGroupServiceClient>();
  vdi::CreateDesktopGroupRequest create_group;
  create_group.set_folder_id("folder-1");
  create_group.set_name("office");
  create_group.mutable_resources_spec()->set_cores(2);
  create_group.mutable_network_interface_spec()->add_subnet_ids("subnet-1");
  auto made = groups.Create(ctx_, create_group);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  // The response unpacks straight from the returned operation, with no waiting in between, so the
  // test cloud hands back finished operations.
  const auto group = Unpacked<vdi::DesktopGroup>(made->response());
  EXPECT_EQ(group.status(), vdi::DesktopGroup::ACTIVE);
  EXPECT_EQ(group.network_interface_spec().subnet_ids(0), "subnet-1");
  // The metadata has to name the same group as the response.
  EXPECT_EQ(Unpacked<vdi::CreateDesktopGroupMetadata>(made->metadata()).desktop_group_id(), group.id());
  EXPECT_EQ(ResolvedId(*sdk_, sdk::sdkresolvers::DesktopGroupResolver("office", {sdk::sdkresolvers::FolderID("folder-1")})),
            group.id());
  // Looks at the request the resolver sent, not just at its result: the name goes into a quoted
  // filter and the page size is 100. This comes before the test's own List call below, which sets
  // no filter.
  const auto listed = Sent<vdi::ListDesktopGroupsRequest>(std::string(kService) + "DesktopGroupService/List");
  EXPECT_EQ(listed.filter(), "name = \"office\"");
  EXPECT_EQ(listed.page_size(), 100);
  // Given an id, the command line resolver has to come back with that same id, unlike the resolver
  // above, which starts from a name in a folder.
  EXPECT_EQ(ResolvedId(*sdk_, cli::resolver::DesktopGroupArgResolver(group.id())), group.id());
  vdi::ListDesktopGroupsRequest list_groups;
  list_groups.set_folder_id("folder-1");
  auto all_groups = groups.DesktopGroupIterator(ctx_, list_groups).TakeAll();
  ASSERT_TRUE(all_groups.ok()) << TextOf(all_groups.error());
  EXPECT_EQ(all_groups->size(), 1u);

  auto desktops = sdk_->ServiceClient<vdi::DesktopServiceClient>();
  vdi::CreateDesktopRequest create;
  // The request carries just the group and the users. Folder and name have no field in it, which
  // matters for the lookups by name and by folder below.
  create.set_desktop_group_id(group.id());
  create.add_users()->set_subject_id("user-1");
  auto created = desktops.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto desktop = Unpacked<vdi::Desktop>(created->response());
  EXPECT_EQ(desktop.status(), vdi::Desktop::ACTIVE);
  EXPECT_EQ(desktop.users(0).subject_id(), "user-1");
  vdi::ListDesktopGroupDesktopsRequest in_group;
  in_group.set_desktop_group_id(group.id());
  // The desktop was created through the other service, so this shows that both clients work on the
  // same state.
  auto members = groups.DesktopGroupDesktopsIterator(ctx_, in_group).TakeAll();
  ASSERT_TRUE(members.ok()) << TextOf(members.error());
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ((*members)[0].id(), desktop.id());

  // A desktop named in the folder is found by name; the one made above by id.
  auto named = std::make_unique<vdi::Desktop>();
  // A create request cannot give a desktop a name, so this one is put into the cloud's store
  // directly, with an id that the lookup can expect.
  named->set_id("desktop-named");
  named->set_folder_id("folder-1");
  named->set_name("reception");
  // Ownership passes to the cloud here, and the pointer must not be used afterwards.
  cloud_->Put("zarvok.cloud.clouddesktop.v1.api.DesktopService", std::move(named));
  EXPECT_EQ(ResolvedId(*sdk_, sdk::sdkresolvers::DesktopResolver("reception", {sdk::sdkresolvers::FolderID("folder-1")})),
            "desktop-named");
  EXPECT_EQ(ResolvedId(*sdk_, cli::resolver::DesktopArgResolver(desktop.id())), desktop.id());
  vdi::ListDesktopsRequest list;
  list.set_folder_id("folder-1");
  // One desktop per page with two in the folder, so the iterator has to go on past the first page
  // to collect both. The second is the one created through the group, which must be listed under
  // the group's folder although its request named none.
  list.set_page_size(1);
  auto all = desktops.DesktopIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << TextOf(all.error());
  EXPECT_EQ(all->size(), 2u);

  // The new password is the cloud's, handed out as a secret.
  vdi::ResetPasswordRequest reset;
  reset.set_desktop_id(desktop.id());
  reset.mutable_user()->set_subject_id("user-1");
  auto password = desktops.ResetPassword(ctx_, reset);
  ASSERT_TRUE(password.ok()) << TextOf(password.error());
  // The password is generated, so only its length can be checked here. Whether it was recorded is
  // settled by comparing it with the secrets the test cloud keeps.
  EXPECT_GE(password->password().size(), 20u);
  bool recorded = false;
  for (const auto& s : tests::testcloud::Secrets()) recorded = recorded || s.value == password->password();
  EXPECT_TRUE(recorded);
  // The request is reused with its user still set, so the unknown desktop id is the only thing
  // that can make it fail.
  reset.set_desktop_id("desktop-x");
  EXPECT_FALSE(desktops.ResetPassword(ctx_, reset).ok());

  vdi::GetRdpFileRequest rdp;
  // No user is set, which the rules allow, so the call has to succeed.
  rdp.set_desktop_id(desktop.id());
  EXPECT_TRUE(desktops.GetRdpFile(ctx_, rdp).ok());
  vdi::RestartRequest restart;
  restart.set_desktop_id(desktop.id());
  auto restarted = desktops.Restart(ctx_, restart);
  ASSERT_TRUE(restarted.ok()) << TextOf(restarted.error());
  EXPECT_EQ(Unpacked<vdi::Desktop>(restarted->response()).id(), desktop.id());
  EXPECT_EQ(Unpacked<vdi::RestartDesktopMetadata>(restarted->metadata()).desktop_id(), desktop.id());
  // The password reset and the connection file call ran in between but answer directly rather than
  // with an operation, so they add nothing to the list.
  vdi::ListDesktopOperationsRequest ops;
  ops.set_desktop_id(desktop.id());
  auto made_ops = desktops.DesktopOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made_ops.ok()) << TextOf(made_ops.error());
  EXPECT_EQ(made_ops->size(), 2u);  // create and restart

  zarvok::cloud::access::SetAccessBindingsRequest set;
  set.set_resource_id(group.id());
  // Points into the request above and is read again when the removal is built, so that request has
  // to stay alive and unchanged until then.
  auto* binding = set.add_access_bindings();
  binding->set_role_id("vdi.user");
  binding->mutable_subject()->set_id("user-1");
  binding->mutable_subject()->set_type("userAccount");
  auto set_op = groups.SetAccessBindings(ctx_, set);
  ASSERT_TRUE(set_op.ok()) << TextOf(set_op.error());
  EXPECT_TRUE(set_op->response().Is<google::protobuf::Empty>());
  zarvok::cloud::access::ListAccessBindingsRequest list_bindings;
  list_bindings.set_resource_id(group.id());
  auto listed_bindings = groups.DesktopGroupAccessBindingsIterator(ctx_, list_bindings).TakeAll();
  ASSERT_TRUE(listed_bindings.ok()) << TextOf(listed_bindings.error());
  ASSERT_EQ(listed_bindings->size(), 1u);
  EXPECT_EQ((*listed_bindings)[0].role_id(), "vdi.user");
  zarvok::cloud::access::UpdateAccessBindingsRequest update;
  update.set_resource_id(group.id());
  auto* delta = update.add_access_binding_deltas();
  // The delta gets a copy of the very binding that was set, with the same role and subject, so
  // removing it leaves the group without bindings.
  delta->set_action(zarvok::cloud::access::REMOVE);
  *delta->mutable_access_binding() = *binding;
  ASSERT_TRUE(groups.UpdateAccessBindings(ctx_, update).ok());
  EXPECT_TRUE(bindings->Get("zarvok.cloud.clouddesktop.v1.api.DesktopGroupService", group.id()).empty());

  // The desktop is deleted before its group, so the group is already empty when its turn comes.
  vdi::DeleteDesktopRequest del;
  del.set_desktop_id(desktop.id());
  auto deleted = desktops.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  vdi::DeleteDesktopGroupRequest del_group;
  del_group.set_desktop_group_id(group.id());
  ASSERT_TRUE(groups.Delete(ctx_, del_group).ok());
  // The list is read after the group itself is gone, so its operations must outlive it. Setting
  // and updating the access bindings are not counted here, which leaves two.
  vdi::ListDesktopGroupOperationsRequest group_ops;
  group_ops.set_desktop_group_id(group.id());
  auto group_made = groups.DesktopGroupOperationsIterator(ctx_, group_ops).TakeAll();
  ASSERT_TRUE(group_made.ok()) << TextOf(group_made.error());
  EXPECT_EQ(group_made->size(), 2u);  // create and delete
}

}  // namespace
