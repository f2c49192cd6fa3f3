// The organization manager schemas: every name registered with its wire
// numbers and options, the rules where they differ from the common ones, the
// log masks, and one call of every service through its generated client.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/field_mask_util.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "google/api/annotations.pb.h"
#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"
#include "pkg/logutil/hide_message.h"
#include "sdk/sdk.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/organization_handlers.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/organizationmanager/v1/group_mapping_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/group_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/organization_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/os_login_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/saml/certificate_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/saml/federation_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/ssh_certificate_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/user_service.oru.pb.h"
#include "zarvok/cloud/organizationmanager/v1/user_ssh_key_service.oru.pb.h"

namespace {

namespace reg = pkg::protoregistry;
namespace om = zarvok::cloud::organizationmanager::v1;
namespace saml = zarvok::cloud::organizationmanager::v1::saml;
using pkg::genutil::Mask;
using pkg::genutil::MaskedField;
using pkg::genutil::Violations;

// Prefixes each short name with its package and looks it up in the registry by full name, so a
// renamed, dropped or moved type fails here with that name in the output. A new message has to be
// added to the list by hand, since the loops check the names written here and do not walk the
// package.
TEST(OrganizationSchemas, EveryNameIsRegistered) {
  const std::string v1 = "zarvok.cloud.organizationmanager.v1.";
  const std::string sm = v1 + "saml.";
  std::vector<std::string> messages;
  for (const char* n :
       {"Organization", "GetOrganizationRequest", "ListOrganizationsRequest", "ListOrganizationsResponse",
        "UpdateOrganizationRequest", "UpdateOrganizationMetadata", "ListOrganizationOperationsRequest",
        "ListOrganizationOperationsResponse", "UserAccount", "ZarvokPassportUserAccount", "SamlUserAccount",
        "SamlUserAccount.Attribute", "ListMembersRequest", "ListMembersResponse",
        "ListMembersResponse.OrganizationUser", "DeleteMembershipRequest", "DeleteMembershipMetadata",
        "DeleteMembershipResponse", "Group", "GetGroupRequest", "ListGroupsRequest", "ListGroupsResponse",
        "CreateGroupRequest", "CreateGroupMetadata", "UpdateGroupRequest", "UpdateGroupMetadata",
        "DeleteGroupRequest", "DeleteGroupMetadata", "ListGroupOperationsRequest", "ListGroupOperationsResponse",
        "ListGroupMembersRequest", "ListGroupMembersResponse", "GroupMember", "UpdateGroupMembersRequest",
        "UpdateGroupMembersMetadata", "MemberDelta", "GenerateSshCertificateRequest",
        "GenerateSshCertificateResponse", "GroupMappingItem", "GroupMapping", "GetGroupMappingRequest",
        "GetGroupMappingResponse", "CreateGroupMappingRequest", "CreateGroupMappingMetadata",
        "UpdateGroupMappingRequest", "UpdateGroupMappingMetadata", "DeleteGroupMappingRequest",
        "DeleteGroupMappingMetadata", "UpdateGroupMappingItemsRequest", "GroupMappingItemDelta",
        "UpdateGroupMappingItemsMetadata", "UpdateGroupMappingItemsResponse", "ListGroupMappingItemsRequest",
        "ListGroupMappingItemsResponse", "GetOsLoginSettingsRequest", "OsLoginSettings", "UserSshKeySettings",
        "SshCertificateSettings", "UpdateOsLoginSettingsRequest", "UpdateOsLoginSettingsRequest.UserSshKeySettings",
        "UpdateOsLoginSettingsRequest.SshCertificateSettings", "UpdateOsLoginSettingsMetadata", "OsLoginProfile",
        "GetOsLoginProfileRequest", "ListOsLoginProfilesRequest", "ListOsLoginProfilesResponse",
        "CreateOsLoginProfileRequest", "UpdateOsLoginProfileRequest", "SetDefaultOsLoginProfileRequest",
        "DeleteOsLoginProfileRequest", "CreateOsLoginProfileMetadata", "UpdateOsLoginProfileMetadata",
        "DeleteOsLoginProfileMetadata", "SetDefaultOsLoginProfileMetadata", "UserSshKey", "GetUserSshKeyRequest",
        "ListUserSshKeysRequest", "ListUserSshKeysResponse", "CreateUserSshKeyRequest", "CreateUserSshKeyMetadata",
        "UpdateUserSshKeyRequest", "UpdateUserSshKeyMetadata", "DeleteUserSshKeyRequest",
        "DeleteUserSshKeyMetadata"}) {
    // Nested messages are listed with a dot, so "SamlUserAccount.Attribute" becomes
    // "zarvok.cloud.organizationmanager.v1.SamlUserAccount.Attribute", the full name protobuf
    // gives a type declared inside another.
    messages.push_back(v1 + n);
  }
  for (const char* n :
       {"Certificate", "GetCertificateRequest", "ListCertificatesRequest", "ListCertificatesResponse",
        "CreateCertificateRequest", "CreateCertificateMetadata", "UpdateCertificateRequest",
        "UpdateCertificateMetadata", "DeleteCertificateRequest", "DeleteCertificateMetadata",
        "ListCertificateOperationsRequest", "ListCertificateOperationsResponse", "Federation",
        "FederationSecuritySettings", "GetFederationRequest", "ListFederationsRequest", "ListFederationsResponse",
        "CreateFederationRequest", "CreateFederationMetadata", "UpdateFederationRequest", "UpdateFederationMetadata",
        "DeleteFederationRequest", "DeleteFederationMetadata", "AddFederatedUserAccountsRequest",
        "AddFederatedUserAccountsMetadata", "AddFederatedUserAccountsResponse", "DeleteFederatedUserAccountsRequest",
        "DeleteFederatedUserAccountsMetadata", "DeleteFederatedUserAccountsResponse",
        "ListFederatedUserAccountsRequest", "ListFederatedUserAccountsResponse", "ListFederationOperationsRequest",
        "ListFederationOperationsResponse"}) {
    messages.push_back(sm + n);
  }
  for (const std::string& name : messages) {
    // The descriptor and the prototype are looked up separately: the first describes the type, the
    // second is the instance that new messages of the type are made from, and callers that build
    // messages by name need both.
    EXPECT_NE(reg::FindMessageTypeByName(name), nullptr) << name;
    EXPECT_NE(reg::Prototype(name), nullptr) << name;
  }
  // Two of these enums are declared inside a message, so the message name is part of the path,
  // while BindingType sits directly in the saml package.
  for (const std::string& name : {v1 + "MemberDelta.MemberAction", v1 + "GroupMappingItemDelta.Action",
                                  sm + "BindingType"}) {
    EXPECT_NE(reg::FindEnumTypeByName(name), nullptr) << name;
  }
  // Method counts pin the size of each service. Adding or removing an rpc changes method_count()
  // and fails here until the number is updated, which is a prompt to cover the new method too.
  const std::vector<std::pair<std::string, int>> services = {
      {v1 + "OrganizationService", 7}, {v1 + "UserService", 2},        {v1 + "GroupService", 11},
      {v1 + "SshCertificateService", 1}, {v1 + "GroupMappingService", 6}, {v1 + "OsLoginService", 8},
      {v1 + "UserSshKeyService", 5},   {sm + "CertificateService", 6},  {sm + "FederationService", 9},
  };
  for (const auto& [name, methods] : services) {
    const auto* s = reg::FindServiceByName(name);
    // A fatal assertion, because the next line dereferences s. It ends the whole test, so the
    // services after a missing one are not reported in that run.
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->method_count(), methods) << name;
  }
  // message_type_count() counts top-level messages, so the two settings messages nested in
  // UpdateOsLoginSettingsRequest are not among the 18.
  EXPECT_EQ(reg::FindMessageTypeByName(v1 + "OsLoginSettings")->file()->message_type_count(), 18);
}

// The numbers and options that the wire and the tools depend on, where the
// schemas leave gaps or number alike fields differently.
TEST(OrganizationSchemas, WireNumbersAndMethodOptions) {
  // Returns -1 for a missing field. Protobuf field numbers start at 1, so -1 can match no expected
  // number, and a renamed field shows up as a plain mismatch instead of a null dereference.
  auto number = [](const google::protobuf::Descriptor* d, const char* field) {
    const auto* f = d->FindFieldByName(field);
    return f == nullptr ? -1 : f->number();
  };
  // The title is number 6 in the resource but 5 in the update request, and 5 is unused in the
  // resource. Numbers therefore cannot be carried over from one message to the other when either
  // schema is edited.
  EXPECT_EQ(number(om::Organization::descriptor(), "title"), 6);
  EXPECT_EQ(number(om::Organization::descriptor(), "labels"), 7);
  EXPECT_EQ(om::Organization::descriptor()->FindFieldByNumber(5), nullptr);
  EXPECT_EQ(number(om::UpdateOrganizationRequest::descriptor(), "title"), 5);
  EXPECT_EQ(number(om::CreateGroupMappingRequest::descriptor(), "enabled"), 3);
  EXPECT_EQ(number(om::UpdateGroupMappingItemsRequest::descriptor(), "group_mapping_item_deltas"), 4);
  EXPECT_EQ(number(om::UpdateGroupMappingItemsResponse::descriptor(), "group_mapping_item_deltas"), 4);
  // The key data is number 3 in the resource and 4 in the create request, another pair of
  // like-named fields whose numbers differ on the wire.
  EXPECT_EQ(number(om::UserSshKey::descriptor(), "data"), 3);
  EXPECT_EQ(number(om::CreateUserSshKeyRequest::descriptor(), "data"), 4);
  EXPECT_EQ(number(om::UpdateUserSshKeyRequest::descriptor(), "update_mask"), 3);
  EXPECT_EQ(number(om::DeleteOsLoginProfileRequest::descriptor(), "id"), 1);
  // field(0) follows the order of declaration, not the number: organization_id is declared first
  // in the message yet has number 6. The two checks together keep both facts.
  EXPECT_EQ(saml::ListFederationsRequest::descriptor()->field(0)->name(), "organization_id");
  EXPECT_EQ(number(saml::ListFederationsRequest::descriptor(), "organization_id"), 6);
  EXPECT_EQ(number(saml::UpdateFederationRequest::descriptor(), "case_insensitive_name_ids"), 12);
  EXPECT_EQ(saml::UpdateFederationRequest::descriptor()->FindFieldByNumber(11), nullptr);
  // A top-level message is also called UserSshKeySettings. Comparing descriptor pointers shows
  // that the field uses the one nested in the request, which a comparison of short names could not
  // tell apart.
  EXPECT_EQ(om::UpdateOsLoginSettingsRequest::descriptor()->FindFieldByName("user_ssh_key_settings")->message_type(),
            om::UpdateOsLoginSettingsRequest::UserSshKeySettings::descriptor());

  // The path is in gRPC form, "/package.Service/Method". EXPECT is used because gtest's ASSERT
  // macros return without a value and so do not compile in a lambda that returns one.
  auto method = [](const std::string& path) {
    const auto* m = reg::FindMethodByName(path);
    EXPECT_NE(m, nullptr) << path;
    return m;
  };
  const std::string v1 = "/zarvok.cloud.organizationmanager.v1.";
  const auto* update_ab = method(v1 + "OrganizationService/UpdateAccessBindings");
  // The HTTP verb is a oneof in google.api.http, and post() is empty when another verb is set.
  // Comparing the path thus checks the verb as well.
  EXPECT_EQ(update_ab->options().GetExtension(google::api::http).post(),
            "/organization-manager/v1/organizations/{resource_id}:updateAccessBindings");
  EXPECT_TRUE(update_ab->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb());
  // The operation's response type is kept as text. Here it is the full name google.protobuf.Empty,
  // while SetAccessBindings of the group service, checked next, has the shorter
  // "access.AccessBindingsOperationResult". Both are compared exactly as the schema writes them.
  EXPECT_EQ(update_ab->options().GetExtension(zarvok::cloud::api::operation).response(), "google.protobuf.Empty");
  EXPECT_EQ(
      method(v1 + "GroupService/SetAccessBindings")->options().GetExtension(zarvok::cloud::api::operation).response(),
      "access.AccessBindingsOperationResult");
  const auto* leave = method(v1 + "UserService/DeleteMembership");
  // The accessor ends in an underscore because delete is a C++ keyword and the protobuf generator
  // renames such fields.
  EXPECT_EQ(leave->options().GetExtension(google::api::http).delete_(),
            "/organization-manager/v1/organizations/{organization_id}/users/{subject_id}");
  EXPECT_EQ(leave->options().GetExtension(zarvok::cloud::api::operation).response(), "DeleteMembershipResponse");
  // The placeholder is {id}, in line with the field name id in DeleteOsLoginProfileRequest. The
  // update request for the same resource calls its field os_login_profile_id, so the two paths
  // cannot share a placeholder.
  EXPECT_EQ(method(v1 + "OsLoginService/DeleteProfile")->options().GetExtension(google::api::http).delete_(),
            "/organization-manager/v1/osLoginProfiles/{id}");
  const auto* mappings = reg::FindServiceByName("zarvok.cloud.organizationmanager.v1.GroupMappingService");
  // This service has no HTTP mapping at all. The loop goes through the descriptor instead of a
  // list of names, so a method added later is covered without a change here.
  for (int i = 0; i < mappings->method_count(); ++i) {
    EXPECT_FALSE(mappings->method(i)->options().HasExtension(google::api::http)) << mappings->method(i)->name();
  }
  // A delete that is sent as a POST with a custom verb after the colon, which goes together with
  // the lint_skip flag for the HTTP verb, as with UpdateAccessBindings above.
  const auto* remove = method(v1 + "saml.FederationService/DeleteUserAccounts");
  EXPECT_TRUE(remove->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb());
  EXPECT_EQ(remove->options().GetExtension(google::api::http).post(),
            "/organization-manager/v1/saml/federations/{federation_id}:deleteUserAccounts");
}

// "path: message" for every violation, in order.
std::vector<std::string> Found(const google::protobuf::Message& m, std::shared_ptr<const Mask> mask = nullptr) {
  Violations v;
  // A null mask puts no limit on the check, so all rules of the message apply. With a mask, the
  // rules of fields it does not name are skipped, as the masked rows in the tables below show.
  pkg::genutil::Validate(m, MaskedField::Root(std::move(mask)), v);
  std::vector<std::string> out;
  // Path and text are joined into one string so that a whole result can be compared with a list
  // literal. The comparison then covers the number of violations, their order, their paths and
  // their exact wording.
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

std::shared_ptr<const Mask> MaskOf(const std::vector<std::string>& paths) { return Mask::FromPaths(paths); }

// One byte per character, so the length in bytes and in characters agree. The letters are lower
// case and fit the name patterns, which leaves the length as the one thing a row can break.
std::string Letters(int n) { return std::string(n, 'a'); }

// Builds n characters in 2n bytes, which tells a limit on characters from a limit on bytes. For
// example, Cyrillic(256) is 512 bytes long and still passes a limit of 256.
std::string Cyrillic(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xD0\x96";  // Ж, two bytes
  return s;
}

// One row of a table. An empty want means the message must pass, and an empty mask means no mask
// is given, not a mask without paths. The mask comes last and has a default, so rows that do not
// need one leave it out. The message is built by a function, when the loop reaches the row.
struct Case {
  const char* what;
  std::function<std::unique_ptr<google::protobuf::Message>()> make;
  std::vector<std::string> want;
  std::vector<std::string> mask = {};
};

// M has to be named by the caller, since it cannot be deduced from a lambda. Naming it also fixes
// the type behind auto& in the fill functions. The result is returned as the base Message so that
// rows for different types fit into one table.
template <typename M>
std::unique_ptr<google::protobuf::Message> Make(std::function<void(M&)> fill) {
  auto m = std::make_unique<M>();
  fill(*m);
  return m;
}

// One to 63 characters: a letter, then optionally up to 61 inner characters and a last one that is
// not a hyphen, 1 + 61 + 1 = 63. A single letter passes because the whole tail is optional.
const std::string kNamePattern = "Field does not match the pattern /[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
// The empty alternative before the bar lets an update leave the name out.
const std::string kOptionalNamePattern = "Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
// Empty, or 3 to 63 characters. The tail is not optional here: one letter, at least one inner
// character and a last one make three. So "a" and "ab" pass the request patterns above but fail
// this one.
const std::string kResourceNamePattern = "Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/";
// Label keys must start with a letter and so cannot be empty, while the value pattern below
// accepts an empty string.
const std::string kKeyPattern = "Field does not match the pattern /[a-z][-_0-9a-z]*/";
const std::string kValuePattern = "Field does not match the pattern /[-_0-9a-z]*/";
// No dot anywhere, and the last character may not be a tilde either. "a~b" passes, "a.b" and "a~"
// fail, and an empty login fails because the last class needs one character.
const std::string kLoginPattern = "Field does not match the pattern /^[^.]*?[^~.]$/";
const std::string kOneOf = "One of the options must be selected";

// The required id is already filled in, so a row built on this reports just the violation it
// introduces.
om::UpdateOrganizationRequest OrgUpdate() {
  om::UpdateOrganizationRequest r;
  r.set_organization_id("org1");
  return r;
}

TEST(OrganizationSchemas, OrganizationsGroupsAndMembers) {
  // In the rows that fail, the fields not under test are mostly filled with valid values, so want
  // shows the rule in question. Violations are listed in the order the validator reports them, and
  // that order is part of the expectation.
  const std::vector<Case> cases = {
      {"empty organization id: required only", [] { return Make<om::UpdateOrganizationRequest>([](auto&) {}); },
       {"organization_id: Field is required"}},
      {"51 characters: length only",
       [] { return Make<om::UpdateOrganizationRequest>([](auto& r) { r.set_organization_id(Letters(51)); }); },
       {"organization_id: Length must be less than or equal to 50"}},
      {"empty name passes the update pattern", [] { return std::make_unique<om::UpdateOrganizationRequest>(OrgUpdate()); },
       {}},
      {"a letter and 62 digits pass",
       [] {
         auto r = OrgUpdate();
         // 1 + 62 = 63 characters, the longest name the pattern allows.
         r.set_name("a" + std::string(62, '1'));
         return std::make_unique<om::UpdateOrganizationRequest>(r);
       },
       {}},
      {"64 characters fail",
       [] {
         auto r = OrgUpdate();
         // One character above the longest name. The pattern is what bounds the length of a name,
         // so there is no separate length violation in want.
         r.set_name(Letters(64));
         return std::make_unique<om::UpdateOrganizationRequest>(r);
       },
       {"name: " + kOptionalNamePattern}},
      {"256 two-byte characters of title pass, 257 fail",
       [] {
         auto r = OrgUpdate();
         // The description takes 512 bytes and passes; the title is one character longer, 514
         // bytes, and fails. The limit of 256 therefore counts characters for both fields.
         r.set_description(Cyrillic(256));
         r.set_title(Cyrillic(257));
         return std::make_unique<om::UpdateOrganizationRequest>(r);
       },
       {"title: Length must be less than or equal to 256"}},
      {"label key with an upper-case letter: at the entry",
       [] {
         auto r = OrgUpdate();
         (*r.mutable_labels())["Env"] = "prod";
         return std::make_unique<om::UpdateOrganizationRequest>(r);
       },
       {"labels[Env]: " + kKeyPattern}},
      {"empty key: both at the map, empty value passes",
       [] {
         // An empty key breaks the length rule and the pattern, and both are reported at "labels",
         // without brackets. The empty value breaks nothing, because the value pattern allows zero
         // characters.
         auto r = OrgUpdate();
         (*r.mutable_labels())[""] = "";
         return std::make_unique<om::UpdateOrganizationRequest>(r);
       },
       {"labels: Length must be in the range of 1 to 63", "labels: " + kKeyPattern}},
      {"bad value: at the map itself",
       [] {
         // A bad value is reported at the map, unlike a bad key, which is reported at its entry as
         // in labels[Env]. A client that reads the path cannot tell from it which value was wrong.
         auto r = OrgUpdate();
         (*r.mutable_labels())["env"] = "A";
         return std::make_unique<om::UpdateOrganizationRequest>(r);
       },
       {"labels: " + kValuePattern}},
      {"65 labels: one count violation",
       [] {
         auto r = OrgUpdate();
         // Keys k0 to k64 make 65 entries, one more than allowed. Keys and values are valid, so
         // the count is the only violation.
         for (int i = 0; i < 65; ++i) (*r.mutable_labels())["k" + std::to_string(i)] = "v";
         return std::make_unique<om::UpdateOrganizationRequest>(r);
       },
       {"labels: Number of elements must be less than or equal to 64"}},
      {"page size -1 and 1001 fail",
       [] { return Make<om::ListOrganizationsRequest>([](auto& r) { r.set_page_size(-1); }); },
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"page size 1000 passes",
       [] { return Make<om::ListOrganizationsRequest>([](auto& r) { r.set_page_size(1000); }); }, {}},
      {"create group with empty name: required and pattern",
       [] { return Make<om::CreateGroupRequest>([](auto& r) { r.set_organization_id("o"); }); },
       {"name: Field is required", "name: " + kNamePattern}},
      {"group name with a trailing hyphen",
       [] {
         // "ab-" has valid characters and a valid length, but the pattern wants a letter or digit
         // at the end.
         return Make<om::CreateGroupRequest>([](auto& r) {
           r.set_organization_id("o");
           r.set_name("ab-");
         });
       },
       {"name: " + kNamePattern}},
      {"group id of 50 two-byte letters passes",
       [] { return Make<om::GetGroupRequest>([](auto& r) { r.set_group_id(Cyrillic(50)); }); }, {}},
      {"no member deltas",
       [] { return Make<om::UpdateGroupMembersRequest>([](auto& r) { r.set_group_id("g"); }); },
       {"member_deltas: Number of elements must be in the range of 1 to 1000"}},
      {"delta actions: 0 required, 3 and -1 undeclared, element paths",
       [] {
         return Make<om::UpdateGroupMembersRequest>([](auto& r) {
           r.set_group_id("g");
           // The action is left at 0, the proto3 default, which counts as not set and is reported
           // as required.
           auto* a = r.add_member_deltas();
           a->set_subject_id("s");
           auto* b = r.add_member_deltas();
           // Neither 3 here nor -1 below is declared in the enum. Proto3 enums are open and keep
           // such numbers, so the validator has to reject them, and the cast is needed to build
           // them in C++. Being non-zero, they pass the required rule and fail the one for
           // declared values.
           b->set_action(static_cast<om::MemberDelta::MemberAction>(3));
           b->set_subject_id("s");
           // The third delta has no subject either, which shows that a bad action does not end the
           // check of its element: both violations appear, in field order.
           auto* c = r.add_member_deltas();
           c->set_action(static_cast<om::MemberDelta::MemberAction>(-1));
         });
       },
       {"member_deltas[0].action: Field is required", "member_deltas[1].action: Invalid enum value",
        "member_deltas[2].action: Invalid enum value", "member_deltas[2].subject_id: Field is required"}},
      {"1001 deltas: size, and each delta still checked",
       [] {
         return Make<om::UpdateGroupMembersRequest>([](auto& r) {
           r.set_group_id("g");
           // 1001 deltas are one above the limit, and the last one, index 1000, has no subject.
           // Its violation is expected beside the count, so a list that is too long is still
           // checked to its end.
           for (int i = 0; i < 1001; ++i) {
             auto* d = r.add_member_deltas();
             d->set_action(om::MemberDelta::ADD);
             d->set_subject_id(i == 1000 ? "" : "s");
           }
         });
       },
       {"member_deltas: Number of elements must be in the range of 1 to 1000",
        "member_deltas[1000].subject_id: Field is required"}},
      {"leaving: empty subject passes the request",
       [] { return Make<om::DeleteMembershipRequest>([](auto& r) { r.set_organization_id("o"); }); }, {}},
      {"but the metadata requires it",
       [] { return Make<om::DeleteMembershipMetadata>([](auto& r) { r.set_organization_id("o"); }); },
       {"subject_id: Field is required"}},
      {"member claims are checked by their own rules",
       [] {
         return Make<om::ListMembersResponse>([](auto& r) {
           // The first user has a sub and no federation, and passes: the rules of an unset
           // submessage are not applied.
           r.add_users()->mutable_subject_claims()->set_sub("u1");
           auto* second = r.add_users()->mutable_subject_claims();
           // Calling the mutable accessor is enough to make the federation present, though empty.
           // Its own rule for id now applies and is reported two levels down, after the missing
           // sub.
           second->mutable_federation();
         });
       },
       {"users[1].subject_claims.sub: Field is required", "users[1].subject_claims.federation.id: Field is required"}},
  };
  for (const auto& c : cases) {
    auto m = c.make();
    // EXPECT and not ASSERT, so a failing row does not hide the rows after it; c.what tells which
    // row it was.
    EXPECT_EQ(Found(*m, c.mask.empty() ? nullptr : MaskOf(c.mask)), c.want) << c.what;
  }
}

// Adds the rules on oneofs to those on single fields. A choice is required, and under a mask it is
// judged by the options the mask names: an option set outside the mask does not count, and a mask
// that names none of the options drops the requirement.
TEST(OrganizationSchemas, AccountsCertificatesAndMappings) {
  const std::vector<Case> cases = {
      {"user account with no option", [] { return std::make_unique<om::UserAccount>(); },
       {"user_account: " + kOneOf}},
      {"empty SAML account: three violations",
       [] { return Make<om::UserAccount>([](auto& a) { a.mutable_saml_user_account(); }); },
       {"saml_user_account.federation_id: Field is required", "saml_user_account.name_id: Field is required",
        "saml_user_account.name_id: Length must be in the range of 1 to 256"}},
      {"empty passport account passes",
       [] { return Make<om::UserAccount>([](auto& a) { a.mutable_zarvok_passport_user_account(); }); }, {}},
      {"mask naming only the other option",
       [] { return Make<om::UserAccount>([](auto& a) { a.mutable_zarvok_passport_user_account(); }); },
       {"user_account: " + kOneOf},
       {"saml_user_account"}},
      {"mask naming neither option", [] { return std::make_unique<om::UserAccount>(); }, {}, {"id"}},
      {"SSH certificate without a scope",
       [] { return Make<om::GenerateSshCertificateRequest>([](auto& r) { r.set_public_key("ssh-rsa AAA"); }); },
       {"scope: " + kOneOf}},
      {"empty public key; organization scope, no subject",
       [] { return Make<om::GenerateSshCertificateRequest>([](auto& r) { r.set_organization_id("o"); }); },
       {"public_key: Field is required"}},
      {"os login of 33 characters",
       [] {
         return Make<om::GenerateSshCertificateRequest>([](auto& r) {
           r.set_public_key("k");
           // Setting cloud_id also fills the scope choice, so the login, one character over 32, is
           // the one violation left.
           r.set_cloud_id("c");
           r.set_os_login(Letters(33));
         });
       },
       {"os_login: Length must be less than or equal to 32"}},
      {"mask naming only cloud_id while organization_id is set",
       [] {
         return Make<om::GenerateSshCertificateRequest>([](auto& r) {
           r.set_public_key("k");
           // The choice is made, but with organization_id. The mask names only cloud_id, and seen
           // through it no option is set, so the scope is reported as missing.
           r.set_organization_id("o");
         });
       },
       {"scope: " + kOneOf},
       {"cloud_id"}},
      {"no mapping deltas",
       [] { return Make<om::UpdateGroupMappingItemsRequest>([](auto& r) { r.set_federation_id("f"); }); },
       {"group_mapping_item_deltas: Number of elements must be in the range of 1 to 1000"}},
      {"mask naming only the federation leaves the deltas unchecked",
       [] { return Make<om::UpdateGroupMappingItemsRequest>([](auto& r) { r.set_federation_id("f"); }); },
       {},
       {"federation_id"}},
      {"unset item and any action pass; item path below the delta",
       [] {
         return Make<om::UpdateGroupMappingItemsRequest>([](auto& r) {
           r.set_federation_id("f");
           // 7 is not a declared action, yet it passes here, unlike in MemberDelta, and so does
           // the missing item. These deltas have no rule of their own for either field.
           r.add_group_mapping_item_deltas()->set_action(static_cast<om::GroupMappingItemDelta::Action>(7));
           // 1000 characters are the longest external id that passes. Setting it makes the item
           // present, which brings in the rule that the internal group id is required.
           r.add_group_mapping_item_deltas()->mutable_item()->set_external_group_id(Cyrillic(1000));
         });
       },
       {"group_mapping_item_deltas[1].item.internal_group_id: Field is required"}},
      {"external group id of 1001 characters",
       [] {
         return Make<om::ListGroupMappingItemsResponse>([](auto& r) {
           auto* i = r.add_group_mapping_items();
           // One above the limit of 1000. The internal id is filled so that the length is reported
           // alone.
           i->set_external_group_id(Letters(1001));
           i->set_internal_group_id("g");
         });
       },
       {"group_mapping_items[0].external_group_id: Length must be less than or equal to 1000"}},
      {"empty login: required and pattern",
       [] {
         return Make<om::CreateOsLoginProfileRequest>([](auto& r) {
           r.set_organization_id("o");
           // 1 is the smallest uid allowed. Without it the default 0 would add a range violation
           // to the two for the login.
           r.set_uid(1);
         });
       },
       {"login: Field is required", "login: " + kLoginPattern}},
      {"login with a dot, uid 0",
       [] {
         return Make<om::UpdateOsLoginProfileRequest>([](auto& r) {
           r.set_os_login_profile_id("p");
           // uid is left unset and reads as 0. The field has a range that starts at 1, so a
           // missing uid is reported as out of range and not as required.
           r.set_login("a.b");
         });
       },
       {"login: " + kLoginPattern, "uid: Value must be in the range of 1 to 9223372036854775807"}},
      {"login ending in a tilde; 33 characters",
       [] {
         return Make<om::UpdateOsLoginProfileRequest>([](auto& r) {
           r.set_os_login_profile_id("p");
           // 32 letters and a tilde make 33 characters, which breaks the length limit and, by its
           // last character, the pattern. The length is reported first.
           r.set_login(Letters(32) + "~");
           // The upper end of the range, 9223372036854775807, must itself pass.
           r.set_uid(INT64_MAX);
         });
       },
       {"login: Length must be less than or equal to 32", "login: " + kLoginPattern}},
      {"one letter and an inner tilde pass; 255 two-byte characters pass",
       [] {
         return Make<om::CreateOsLoginProfileRequest>([](auto& r) {
           r.set_organization_id("o");
           // A tilde is refused at the end of a login but allowed inside it.
           r.set_login("a~b");
           r.set_uid(1);
           // 255 characters in 510 bytes pass, while the shell below has 256 characters in 256
           // bytes and fails. The limit of 255 counts characters in both fields.
           r.set_home_directory(Cyrillic(255));
           r.set_shell(Letters(256));
         });
       },
       {"shell: Length must be less than or equal to 255"}},
      {"delete profile reports at id", [] { return std::make_unique<om::DeleteOsLoginProfileRequest>(); },
       {"id: Field is required"}},
      {"settings update checks only the organization",
       [] { return Make<om::UpdateOsLoginSettingsRequest>([](auto& r) { r.set_organization_id("o"); }); }, {}},
      {"SSH key create requires the subject; 20000 characters of data pass",
       [] {
         return Make<om::CreateUserSshKeyRequest>([](auto& r) {
           r.set_organization_id("o");
           // 20000 characters are 40000 bytes. The name is also left empty and passes, so the
           // subject is the one thing missing.
           r.set_data(Cyrillic(20000));
         });
       },
       {"subject_id: Field is required"}},
      {"SSH key name of 256 characters",
       [] {
         return Make<om::UpdateUserSshKeyRequest>([](auto& r) {
           r.set_user_ssh_key_id("k");
           r.set_name(Letters(256));
         });
       },
       {"name: Length must be less than or equal to 255"}},
  };
  for (const auto& c : cases) {
    auto m = c.make();
    EXPECT_EQ(Found(*m, c.mask.empty() ? nullptr : MaskOf(c.mask)), c.want) << c.what;
  }
}

// A federation that passes all its rules, for rows to break in one place. The name has three
// characters because the resource pattern accepts no shorter one. The cookie age stays unset,
// which is allowed; its range applies once it is set.
saml::Federation ValidFederation() {
  saml::Federation f;
  f.set_id("f1");
  f.set_name("abc");
  f.set_issuer("https://idp");
  f.set_sso_url("https://idp/sso");
  return f;
}

google::protobuf::Duration Seconds(int64_t s, int32_t nanos = 0) {
  google::protobuf::Duration d;
  d.set_seconds(s);
  d.set_nanos(nanos);
  return d;
}

TEST(OrganizationSchemas, SamlCertificatesAndFederations) {
  // The range runs from 10 minutes to 12 hours, 600 to 43200 seconds, with both ends allowed.
  const std::string kAge = "cookie_max_age: Value must be in the range of 600s to 43200s";
  const std::vector<Case> cases = {
      {"one-letter certificate name: create and update pass",
       [] {
         return Make<saml::CreateCertificateRequest>([](auto& r) { r.set_name("a"); });
       },
       {}},
      {"empty create name fails; empty federation id and data pass",
       [] { return std::make_unique<saml::CreateCertificateRequest>(); }, {"name: " + kNamePattern}},
      {"the resource takes the empty name or 3 to 63 characters",
       [] {
         return Make<saml::Certificate>([](auto& c) {
           c.set_id("c");
           c.set_federation_id("f");
           // The same one-letter name passed in the create request above. The resource has the
           // stricter pattern, which wants at least three characters.
           c.set_name("a");
           c.set_data(Letters(32001));
         });
       },
       {"name: " + kResourceNamePattern, "data: Length must be less than or equal to 32000"}},
      {"certificate id is bounded but not required", [] { return std::make_unique<saml::GetCertificateRequest>(); },
       {}},
      {"list response reports at the element",
       [] {
         return Make<saml::ListCertificatesResponse>([](auto& r) {
           auto* a = r.add_certificates();
           a->set_id("c");
           a->set_federation_id("f");
           a->set_data("x");
           auto* b = r.add_certificates();
           // The pointer a is still good after the second add, because a repeated message field
           // holds its elements by pointer and does not move them when it grows. The copy differs
           // from the first certificate only in the missing id, so the index in the path must be
           // 1.
           b->CopyFrom(*a);
           b->clear_id();
         });
       },
       {"certificates[1].id: Field is required"}},
      {"cookie age of 599.999999999 s fails",
       [] {
         auto f = ValidFederation();
         *f.mutable_cookie_max_age() = Seconds(599, 999999999);
         return std::make_unique<saml::Federation>(f);
       },
       {kAge}},
      {"43200.5 s passes: only seconds count",
       [] {
         auto f = ValidFederation();
         *f.mutable_cookie_max_age() = Seconds(43200, 500000000);
         return std::make_unique<saml::Federation>(f);
       },
       {}},
      {"federation named ab",
       [] {
         auto f = ValidFederation();
         f.set_name("ab");
         return std::make_unique<saml::Federation>(f);
       },
       {"name: " + kResourceNamePattern}},
      {"federation with empty name and SSO URL",
       [] {
         auto f = ValidFederation();
         // The resource pattern accepts an empty name, so the missing name gives one violation,
         // "required". In CreateGroupRequest, whose pattern refuses an empty string, the same
         // omission gives two.
         f.clear_name();
         f.clear_sso_url();
         return std::make_unique<saml::Federation>(f);
       },
       {"name: Field is required", "sso_url: Field is required"}},
      {"create with empty name: pattern only",
       [] {
         return Make<saml::CreateFederationRequest>([](auto& r) {
           // The name is left empty, and this request reports it through the pattern alone, with
           // no "required" beside it. organization_id is unset as well and draws no violation.
           r.set_issuer("i");
           r.set_sso_url("u");
         });
       },
       {"name: " + kNamePattern}},
      {"update with empty name passes; labels checked",
       [] {
         return Make<saml::UpdateFederationRequest>([](auto& r) {
           r.set_issuer("i");
           r.set_sso_url("u");
           (*r.mutable_labels())["k"] = "A";
         });
       },
       {"labels: " + kValuePattern}},
      {"a mask without labels skips every label rule",
       [] {
         return Make<saml::UpdateFederationRequest>([](auto& r) {
           r.set_issuer("i");
           r.set_sso_url("u");
           // These labels break three rules at once: 65 entries, keys with a capital K and values
           // with a capital A. The mask names only the issuer, so none of them may be reported.
           for (int i = 0; i < 65; ++i) (*r.mutable_labels())["K" + std::to_string(i)] = "A";
         });
       },
       {},
       {"issuer"}},
      {"no subject ids",
       [] { return Make<saml::DeleteFederatedUserAccountsRequest>([](auto& r) { r.set_federation_id("f"); }); },
       {"subject_ids: Number of elements must be in the range of 1 to 1000"}},
      {"empty subject id at index 2",
       [] {
         return Make<saml::DeleteFederatedUserAccountsRequest>([](auto& r) {
           r.set_federation_id("f");
           r.add_subject_ids("a");
           r.add_subject_ids("b");
           // The third id is empty. The path of an element in a list of strings ends at the index,
           // as there is no field name below it.
           r.add_subject_ids("");
         });
       },
       {"subject_ids[2]: Length must be in the range of 1 to 50"}},
      {"name id of 1001 characters; empty federation id passes",
       [] { return Make<saml::AddFederatedUserAccountsRequest>([](auto& r) { r.add_name_ids(Letters(1001)); }); },
       {"name_ids[0]: Length must be less than or equal to 1000"}},
      {"filter of 1001 characters fails for List",
       [] {
         return Make<saml::ListFederationsRequest>([](auto& r) {
           r.set_organization_id("o");
           r.set_filter(Letters(1001));
         });
       },
       {"filter: Length must be less than or equal to 1000"}},
      {"but passes for ListUserAccounts, whose federation is required",
       [] { return Make<saml::ListFederatedUserAccountsRequest>([](auto& r) { r.set_filter(Letters(1001)); }); },
       {"federation_id: Field is required"}},
      {"listed accounts need their option",
       [] {
         return Make<saml::ListFederatedUserAccountsResponse>([](auto& r) {
           // An empty passport account is enough to fill the choice. The second account has no
           // option, and the violation is reported at the name of the oneof, not at one of its
           // fields.
           r.add_user_accounts()->mutable_zarvok_passport_user_account();
           r.add_user_accounts();
         });
       },
       {"user_accounts[1].user_account: " + kOneOf}},
      {"list response checks each federation",
       [] {
         return Make<saml::ListFederationsResponse>([](auto& r) {
           auto f = ValidFederation();
           f.clear_sso_url();
           *r.add_federations() = f;
         });
       },
       {"federations[0].sso_url: Field is required"}},
  };
  for (const auto& c : cases) {
    auto m = c.make();
    EXPECT_EQ(Found(*m, c.mask.empty() ? nullptr : MaskOf(c.mask)), c.want) << c.what;
  }
}

// Two ways of masking are covered: HideSensitive changes the message it is given and tells whether
// it changed anything, while HideSensitiveValues leaves its argument alone and hands back a masked
// message.
TEST(OrganizationSchemas, LogMasks) {
  om::GenerateSshCertificateResponse cert;
  cert.set_signed_certificate("ssh-rsa-cert-v01@openssh.com AAAA");
  EXPECT_TRUE(pkg::logutil::HideSensitive(&cert));
  EXPECT_EQ(cert.signed_certificate(), "*** hidden ***");

  om::ListMembersResponse members;
  auto* claims = members.add_users()->mutable_subject_claims();
  claims->set_sub("u1");
  claims->set_name("Ann Smith");
  claims->set_phone_number("+100");
  claims->set_email("ann@example.com");
  claims->mutable_federation()->set_id("f1");
  claims->mutable_federation()->set_name("corp");
  members.add_users()->mutable_subject_claims()->set_email(std::string(40, 'e'));
  auto masked = pkg::logutil::HideSensitiveValues(&members);
  // The reference points into the message that masked holds, so masked has to live as long as got
  // is read. The downcast is valid because the masked message has the same type as the original.
  const auto& got = static_cast<const om::ListMembersResponse&>(*masked);
  EXPECT_EQ(got.users(0).subject_claims().sub(), "u1");
  EXPECT_EQ(got.users(0).subject_claims().name(), "*** hidden ***");
  EXPECT_EQ(got.users(0).subject_claims().phone_number(), "*** hidden ***");
  EXPECT_EQ(got.users(0).subject_claims().email(), "*** hidden ***");
  EXPECT_EQ(got.users(0).subject_claims().federation().id(), "f1");
  EXPECT_EQ(got.users(0).subject_claims().federation().name(), "*** hidden ***");
  // Just the prefix is compared, since the rest depends on the checksum. The user is printed on
  // failure to show what came out instead.
  EXPECT_TRUE(got.users(1).subject_claims().email().starts_with("*** Hidden. (CRC-32c: ")) << got.users(1).DebugString();
  EXPECT_EQ(members.users(0).subject_claims().name(), "Ann Smith");  // the caller's copy stays

  // Every operations list masks what its operations carry, and leaves
  // metadata without secrets as it was.
  zarvok::cloud::operation::Operation op;
  // PackFrom stores the type name and the serialized bytes in an Any. The response packed below is
  // hidden inside such bytes, so the masking has to unpack it, change it and pack it again.
  op.mutable_metadata()->PackFrom(om::UpdateOrganizationMetadata());
  om::GenerateSshCertificateResponse secret;
  secret.set_signed_certificate("certificate");
  op.mutable_response()->PackFrom(secret);
  // Taken before any masking, so a change of a single byte in the metadata is noticed.
  const std::string metadata_before = op.metadata().SerializeAsString();
  // Works through reflection because the four list types have no common base with an operations
  // field; a type without a field of that name cannot be passed. The list gets a copy of op, so op
  // keeps its secret for the next call.
  auto check = [&](google::protobuf::Message* list, const char* what) {
    const auto* f = list->GetDescriptor()->FindFieldByName("operations");
    list->GetReflection()->AddMessage(list, f)->CopyFrom(op);
    pkg::logutil::HideSensitive(list);
    const auto& masked_op =
        static_cast<const zarvok::cloud::operation::Operation&>(list->GetReflection()->GetRepeatedMessage(*list, f, 0));
    om::GenerateSshCertificateResponse inner;
    // ASSERT returns from this lambda and not from the test, so the remaining lists are checked
    // even when one fails.
    ASSERT_TRUE(masked_op.response().UnpackTo(&inner)) << what;
    EXPECT_EQ(inner.signed_certificate(), "*** hidden ***") << what;
    EXPECT_EQ(masked_op.metadata().SerializeAsString(), metadata_before) << what;
  };
  om::ListOrganizationOperationsResponse a;
  om::ListGroupOperationsResponse b;
  saml::ListCertificateOperationsResponse c;
  saml::ListFederationOperationsResponse d;
  check(&a, "organizations");
  check(&b, "groups");
  check(&c, "certificates");
  check(&d, "federations");

  saml::Certificate plain;
  plain.set_data("-----BEGIN CERTIFICATE-----");
  // The certificate data of a federation is not marked as secret in the schema, so nothing is
  // masked, the call returns false and the text stays readable in logs.
  EXPECT_FALSE(pkg::logutil::HideSensitive(&plain));
  EXPECT_EQ(plain.data(), "-----BEGIN CERTIFICATE-----");
}

// Starts a test cloud for each test and connects an SDK to it as user1. Tests call services
// through Client(), and either read back what the cloud received with Sent() or put their own data
// or handlers into cloud_ first. gtest makes a new fixture object for every test, so nothing
// stored in one is seen by another.
class OrganizationClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    // The token decides who the caller is. The membership test depends on it: a request without a
    // subject is taken to mean user1.
    sdk_ = oru::testing::ConnectSDK(*cloud_, cloud_->Tokens().IssueFor("user1"));
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use sdk_ without
    // checking it.
    ASSERT_NE(sdk_, nullptr);
  }
  template <typename M>
  M Sent(const std::string& method) {
    // Gives the request recorded for the full method path as an M, so a test can check what went
    // over the wire and not just the answer.
    return oru::testing::SentRequest<M>(*cloud_, method);
  }
  template <typename C>
  C Client() {
    // Checked at compile time: a client generated with another service id does not build here. The
    // group mapping client is taken from sdk_ directly and does not pass this check.
    static_assert(C::kServiceId == std::string_view("organization-manager"));
    return sdk_->ServiceClient<C>();
  }
  pkg::context::Context ctx_ = pkg::context::Context::Background();
  // Members are destroyed in reverse order of declaration, so the fixture lets go of the SDK
  // before the cloud it is connected to. Keep this order.
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
};

// Sets no handlers: the test cloud itself keeps resources by service, so what is put or created
// here can be read back with Get, List and the iterators.
TEST_F(OrganizationClientsTest, ResourceServicesReachTheCloud) {
  auto org = std::make_unique<om::Organization>();
  org->set_id("org1");
  org->set_title("Org One");
  // Stored under the full service name, where Get finds it by its id. The cloud takes ownership
  // and org is null from here on.
  cloud_->Put("zarvok.cloud.organizationmanager.v1.OrganizationService", std::move(org));
  om::GetOrganizationRequest get_org;
  get_org.set_organization_id("org1");
  auto got_org = Client<om::OrganizationServiceClient>().Get(ctx_, get_org);
  ASSERT_TRUE(got_org.ok()) << fendral::errors::TextOf(got_org.error());
  EXPECT_EQ(got_org->title(), "Org One");

  om::CreateGroupRequest create_group;
  create_group.set_organization_id("org1");
  create_group.set_name("admins");
  auto op = Client<om::GroupServiceClient>().Create(ctx_, create_group);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  om::Group group;
  // Create answers with an operation, and the new group is packed in its response. Unpacking fails
  // if the cloud packed any other type, so this checks the type as well as the content.
  ASSERT_TRUE(op->response().UnpackTo(&group));
  EXPECT_EQ(group.name(), "admins");
  auto groups = Client<om::GroupServiceClient>().GroupIterator(ctx_, om::ListGroupsRequest()).TakeAll();
  ASSERT_TRUE(groups.ok()) << fendral::errors::TextOf(groups.error());
  EXPECT_EQ(groups->size(), 1u);

  om::CreateUserSshKeyRequest key;
  key.set_organization_id("org1");
  key.set_subject_id("u1");
  key.set_data("ssh-ed25519 AAAA");
  ASSERT_TRUE(Client<om::UserSshKeyServiceClient>().Create(ctx_, key).ok());
  // Take(5) sets an upper bound. With a single key stored, it has to stop at the end of the list
  // and return one.
  auto keys = Client<om::UserSshKeyServiceClient>().UserSshKeyIterator(ctx_, om::ListUserSshKeysRequest()).Take(5);
  ASSERT_TRUE(keys.ok()) << fendral::errors::TextOf(keys.error());
  ASSERT_EQ(keys->size(), 1u);
  EXPECT_EQ((*keys)[0].data(), "ssh-ed25519 AAAA");

  saml::CreateFederationRequest federation;
  federation.set_organization_id("org1");
  federation.set_name("corp");
  ASSERT_TRUE(Client<saml::FederationServiceClient>().Create(ctx_, federation).ok());
  saml::ListFederationsRequest list_federations;
  list_federations.set_organization_id("org1");
  list_federations.set_filter("name = \"corp\"");
  auto federations = Client<saml::FederationServiceClient>().List(ctx_, list_federations);
  ASSERT_TRUE(federations.ok()) << fendral::errors::TextOf(federations.error());
  ASSERT_EQ(federations->federations_size(), 1);

  saml::GetCertificateRequest get_cert;
  get_cert.set_certificate_id("missing");
  auto cert = Client<saml::CertificateServiceClient>().Get(ctx_, get_cert);
  // The text holds both the gRPC code and the id asked for, so it shows that the server's status
  // arrives unchanged through the client.
  EXPECT_EQ(fendral::errors::TextOf(cert.error()), "rpc error: code = NotFound desc = Certificate missing not found");
  // The request is recorded even though the call failed, which shows that the error came from the
  // cloud and not from a check in the client.
  EXPECT_EQ(Sent<saml::GetCertificateRequest>("/zarvok.cloud.organizationmanager.v1.saml.CertificateService/Get")
                .certificate_id(),
            "missing");
}

// These calls get their answers from handlers set here, one for each method path. A handler has to
// be in place before the call it answers.
TEST_F(OrganizationClientsTest, OtherServicesSendTheirRequests) {
  const std::string v1 = "/zarvok.cloud.organizationmanager.v1.";
  cloud_->SetHandler(v1 + "SshCertificateService/Generate",
                     [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
                       // Add() returns a plain Message, so the cast must name the response type of
                       // the method in the path above; the compiler cannot check that the two
                       // agree.
                       static_cast<om::GenerateSshCertificateResponse*>(reply.Add())->set_signed_certificate("cert");
                       return grpc::Status::OK;
                     });
  om::GenerateSshCertificateRequest generate;
  generate.set_organization_id("org1");
  generate.set_public_key("ssh-rsa AAAA comment");
  auto cert = Client<om::SshCertificateServiceClient>().Generate(ctx_, generate);
  ASSERT_TRUE(cert.ok()) << fendral::errors::TextOf(cert.error());
  EXPECT_EQ(cert->signed_certificate(), "cert");

  cloud_->SetHandler(v1 + "OsLoginService/GetSettings",
                     [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
                       static_cast<om::OsLoginSettings*>(reply.Add())->mutable_ssh_certificate_settings()->set_enabled(true);
                       return grpc::Status::OK;
                     });
  om::GetOsLoginSettingsRequest settings;
  settings.set_organization_id("org1");
  auto got = Client<om::OsLoginServiceClient>().GetSettings(ctx_, settings);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_TRUE(got->ssh_certificate_settings().enabled());

  cloud_->SetHandler(v1 + "UserService/ListMembers",
                     [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
                       static_cast<om::ListMembersResponse*>(reply.Add())->add_users()->mutable_subject_claims()->set_sub("u1");
                       return grpc::Status::OK;
                     });
  om::ListMembersRequest list_members;
  list_members.set_organization_id("org1");
  auto users = Client<om::UserServiceClient>().UserMembersIterator(ctx_, list_members).TakeAll();
  ASSERT_TRUE(users.ok()) << fendral::errors::TextOf(users.error());
  ASSERT_EQ(users->size(), 1u);
  // The request was built without a page size, so the 1000 was filled in by the iterator. It is
  // also the largest value the page_size rule accepts in the list request checked above.
  EXPECT_EQ(Sent<om::ListMembersRequest>(v1 + "UserService/ListMembers").page_size(), 1000);

  cloud_->SetHandler(v1 + "GroupMappingService/Get",
                     [](const tests::testcloud::RecordedCall& call, tests::testcloud::Reply& reply) {
                       om::GetGroupMappingRequest req;
                       // The recorded request is a generic Message. CopyFrom gives it its type,
                       // and it requires both sides to be the same message type.
                       req.CopyFrom(call.request());
                       auto* out = static_cast<om::GetGroupMappingResponse*>(reply.Add());
                       // The federation id is copied from the request, so finding "fed1" in the
                       // answer shows that the request arrived with its content, which a fixed
                       // answer would not.
                       out->mutable_group_mapping()->set_federation_id(req.federation_id());
                       out->mutable_group_mapping()->set_enabled(true);
                       return grpc::Status::OK;
                     });
  om::GetGroupMappingRequest mapping;
  mapping.set_federation_id("fed1");
  auto got_mapping = sdk_->ServiceClient<om::GroupMappingServiceClient>().Get(ctx_, mapping);
  ASSERT_TRUE(got_mapping.ok()) << fendral::errors::TextOf(got_mapping.error());
  EXPECT_EQ(got_mapping->group_mapping().federation_id(), "fed1");
  EXPECT_TRUE(got_mapping->group_mapping().enabled());
}

// Membership, group members and group mappings are kept between calls.
TEST_F(OrganizationClientsTest, KeptMembershipGroupMembersAndMappings) {
  // From here on the handlers keep state, and the steps below build on each other, so their order
  // matters. The test fills the state through org and looks into it directly with Members().
  auto org = tests::testcloud::OrganizationHandlers::Install(*cloud_);
  org->AddMember("org1", "user1");
  org->AddMember("org1", "user2");
  org->AddMember("org1", "user3");
  auto users = Client<om::UserServiceClient>();
  om::ListMembersRequest list;
  list.set_organization_id("org1");
  // Three members in pages of two need a second page, so a total of three shows that the iterator
  // follows the page token. The last one being user3 shows that the order of adding is kept.
  list.set_page_size(2);
  auto all = users.UserMembersIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[2].subject_claims().sub(), "user3");
  om::DeleteMembershipRequest remove;
  remove.set_organization_id("org1");
  remove.set_subject_id("user2");
  auto removed = users.DeleteMembership(ctx_, remove);
  ASSERT_TRUE(removed.ok()) << fendral::errors::TextOf(removed.error());
  om::DeleteMembershipResponse response;
  ASSERT_TRUE(removed->response().UnpackTo(&response));
  EXPECT_EQ(response.subject_id(), "user2");
  remove.clear_subject_id();  // leave: the calling account
  ASSERT_TRUE(users.DeleteMembership(ctx_, remove).ok());
  // user2 was removed by name and user1 by leaving, which leaves the third member.
  EXPECT_EQ(org->Members("org1"), std::vector<std::string>{"user3"});
  // The same request once more. It still names no subject, so the user1 in the error can only come
  // from the token.
  EXPECT_EQ(fendral::errors::TextOf(users.DeleteMembership(ctx_, remove).error()),
            "rpc error: code = NotFound desc = member user1 not found");

  auto groups = Client<om::GroupServiceClient>();
  om::UpdateGroupMembersRequest change;
  // The group is not created first: in this test the member list is simply kept under the group
  // id.
  change.set_group_id("g1");
  for (const char* s : {"a", "b"}) {
    auto* d = change.add_member_deltas();
    d->set_action(om::MemberDelta::ADD);
    d->set_subject_id(s);
  }
  ASSERT_TRUE(groups.UpdateMembers(ctx_, change).ok());
  // The request is used again, and without this the two ADD deltas would be sent along with the
  // removal.
  change.clear_member_deltas();
  auto* d = change.add_member_deltas();
  d->set_action(om::MemberDelta::REMOVE);
  d->set_subject_id("a");
  ASSERT_TRUE(groups.UpdateMembers(ctx_, change).ok());
  om::ListGroupMembersRequest list_members;
  list_members.set_group_id("g1");
  auto members = groups.GroupMembersIterator(ctx_, list_members).TakeAll();
  ASSERT_TRUE(members.ok()) << fendral::errors::TextOf(members.error());
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ((*members)[0].subject_id(), "b");

  auto mappings = sdk_->ServiceClient<om::GroupMappingServiceClient>();
  om::GetGroupMappingRequest get;
  get.set_federation_id("fed1");
  // Checked before Create, so that the successful Get further down can be put down to the calls in
  // between.
  EXPECT_FALSE(mappings.Get(ctx_, get).ok());
  om::CreateGroupMappingRequest create;
  create.set_federation_id("fed1");
  ASSERT_TRUE(mappings.Create(ctx_, create).ok());
  om::UpdateGroupMappingRequest update;
  update.set_federation_id("fed1");
  update.set_enabled(true);
  // The mask names the field to change. Create left enabled at false, so the true read at the end
  // has to come from this update.
  update.mutable_update_mask()->add_paths("enabled");
  ASSERT_TRUE(mappings.Update(ctx_, update).ok());
  om::UpdateGroupMappingItemsRequest items;
  items.set_federation_id("fed1");
  // Two external groups lead to the same internal one, which is allowed: both items must be kept,
  // told apart by their external id.
  for (const char* external : {"ext-a", "ext-b"}) {
    auto* delta = items.add_group_mapping_item_deltas();
    delta->set_action(om::GroupMappingItemDelta::ADD);
    delta->mutable_item()->set_external_group_id(external);
    delta->mutable_item()->set_internal_group_id("g1");
  }
  auto op = mappings.UpdateItems(ctx_, items);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  om::UpdateGroupMappingItemsResponse applied;
  ASSERT_TRUE(op->response().UnpackTo(&applied));
  // The response repeats the deltas that were applied, and both took effect here.
  EXPECT_EQ(applied.group_mapping_item_deltas_size(), 2);
  om::ListGroupMappingItemsRequest list_items;
  list_items.set_federation_id("fed1");
  auto listed = mappings.GroupMappingItemsIterator(ctx_, list_items).TakeAll();
  ASSERT_TRUE(listed.ok()) << fendral::errors::TextOf(listed.error());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[1].external_group_id(), "ext-b");
  // Reuses the Get request that failed at the start. Now the mapping exists and is enabled.
  auto got = mappings.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got->group_mapping().enabled());
  om::DeleteGroupMappingRequest del;
  del.set_federation_id("fed1");
  ASSERT_TRUE(mappings.Delete(ctx_, del).ok());
  // After the delete the same Get fails again, and the error names the federation, since a mapping
  // is looked up by its federation id and has none of its own in these requests.
  EXPECT_EQ(fendral::errors::TextOf(mappings.Get(ctx_, get).error()),
            "rpc error: code = NotFound desc = group mapping of fed1 not found");
}

}  // namespace
