// The IAM schemas of roles, user accounts, service control and SAML
// federations with their certificates: every name registered with its wire
// numbers and options, the rules where they differ from the common ones, the
// log masks, and one call of every service through its generated client.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/iam/v1/key_service.pb.h"
#include "zarvok/cloud/iam/v1/role_service.oru.pb.h"
#include "zarvok/cloud/iam/v1/saml/certificate_service.oru.pb.h"
#include "zarvok/cloud/iam/v1/saml/federation_service.oru.pb.h"
#include "zarvok/cloud/iam/v1/service_control_service.oru.pb.h"
#include "zarvok/cloud/iam/v1/user_account_service.oru.pb.h"
#include "zarvok/cloud/iam/v1/zarvok_passport_user_account_service.oru.pb.h"

namespace {

namespace reg = pkg::protoregistry;
namespace iam = zarvok::cloud::iam::v1;
namespace saml = zarvok::cloud::iam::v1::saml;
using pkg::genutil::Mask;
using pkg::genutil::MaskedField;
using pkg::genutil::Violations;

// The names are built from two package prefixes, and a nested message is written with its parent,
// as in SamlUserAccount.Attribute. A name counts as registered only if the registry finds its
// descriptor and can also supply a prototype for it. The checks on names use EXPECT with the name
// printed, so one run reports each missing type instead of stopping at the first.
TEST(Iam2Schemas, EveryNameIsRegistered) {
  const std::string v1 = "zarvok.cloud.iam.v1.";
  const std::string sm = v1 + "saml.";
  std::vector<std::string> messages;
  for (const char* n :
       {"Role", "GetRoleRequest", "ListRolesRequest", "ListRolesResponse", "UserAccount", "ZarvokPassportUserAccount",
        "SamlUserAccount", "SamlUserAccount.Attribute", "GetUserAccountRequest", "GetUserAccountByLoginRequest",
        "Resource", "Service", "GetServiceRequest", "ListServicesRequest", "ListServicesResponse",
        "EnableServiceRequest", "EnableServiceMetadata", "ResumeServiceRequest", "ResumeServiceMetadata",
        "PauseServiceRequest", "PauseServiceMetadata", "DisableServiceRequest", "DisableServiceMetadata"}) {
    messages.push_back(v1 + n);
  }
  for (const char* n :
       {"Federation", "FederationSecuritySettings", "GetFederationRequest", "ListFederationsRequest",
        "ListFederationsResponse", "CreateFederationRequest", "CreateFederationMetadata", "UpdateFederationRequest",
        "UpdateFederationMetadata", "DeleteFederationRequest", "DeleteFederationMetadata",
        "AddFederatedUserAccountsRequest", "AddFederatedUserAccountsMetadata", "AddFederatedUserAccountsResponse",
        "ListFederatedUserAccountsRequest", "ListFederatedUserAccountsResponse", "ListFederationOperationsRequest",
        "ListFederationOperationsResponse", "Certificate", "GetCertificateRequest", "ListCertificatesRequest",
        "ListCertificatesResponse", "CreateCertificateRequest", "CreateCertificateMetadata",
        "UpdateCertificateRequest", "UpdateCertificateMetadata", "DeleteCertificateRequest",
        "DeleteCertificateMetadata", "ListCertificateOperationsRequest", "ListCertificateOperationsResponse"}) {
    messages.push_back(sm + n);
  }
  for (const std::string& name : messages) {
    EXPECT_NE(reg::FindMessageTypeByName(name), nullptr) << name;
    EXPECT_NE(reg::Prototype(name), nullptr) << name;
  }
  // Status is declared inside the Service message, so its full name carries "Service." in the
  // middle, while BindingType sits directly in the saml package. The ASSERT lines guard the
  // lookups after them, which go through the returned pointer.
  const auto* status = reg::FindEnumTypeByName(v1 + "Service.Status");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->FindValueByName("ERROR")->number(), 8);
  EXPECT_EQ(status->FindValueByName("PAUSING")->number(), 6);
  ASSERT_NE(reg::FindEnumTypeByName(sm + "BindingType"), nullptr);
  EXPECT_EQ(reg::FindEnumTypeByName(sm + "BindingType")->FindValueByName("ARTIFACT")->number(), 3);

  const std::vector<std::pair<std::string, int>> services = {
      {v1 + "RoleService", 2},           {v1 + "UserAccountService", 1}, {v1 + "ZarvokPassportUserAccountService", 1},
      {v1 + "ServiceControlService", 6}, {sm + "FederationService", 8},  {sm + "CertificateService", 6},
  };
  // The pointer is used right after the ASSERT, so a service that isn't registered ends the test
  // here and the ones after it aren't looked at. The method count catches a method added to or
  // dropped from a service.
  for (const auto& [name, methods] : services) {
    const auto* s = reg::FindServiceByName(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->method_count(), methods) << name;
  }
  // message_type_count covers the top-level messages of the file that declares the named type,
  // without nested ones. The service control file shows the sum: the names from GetServiceRequest
  // to DisableServiceMetadata in the list above come to 11, with Resource and Service not among
  // them. A message added to one of these files fails the count even though all the listed names
  // are still found.
  EXPECT_EQ(reg::FindMessageTypeByName(sm + "GetFederationRequest")->file()->message_type_count(), 16);
  EXPECT_EQ(reg::FindMessageTypeByName(sm + "GetCertificateRequest")->file()->message_type_count(), 11);
  EXPECT_EQ(reg::FindMessageTypeByName(v1 + "GetServiceRequest")->file()->message_type_count(), 11);
}

// The numbers, oneofs and method options that the wire and the tools rely on.
TEST(Iam2Schemas, WireNumbersAndMethodOptions) {
  const auto* update = saml::UpdateFederationRequest::descriptor();
  // Field number 11 must stay free in the update request. The same field name has number 12 here
  // and 10 in the create request, so the numbers of one message can't be carried over to the
  // other.
  EXPECT_EQ(update->FindFieldByNumber(11), nullptr);
  EXPECT_EQ(update->FindFieldByName("case_insensitive_name_ids")->number(), 12);
  EXPECT_EQ(saml::CreateFederationRequest::descriptor()->FindFieldByName("case_insensitive_name_ids")->number(), 10);
  // Members of a oneof take their numbers from the same space as the plain fields of the message,
  // so the number of page_size is pinned together with the size of the scope.
  const auto* scope = saml::ListFederationsRequest::descriptor()->FindOneofByName("scope");
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->field_count(), 2);
  EXPECT_EQ(saml::ListFederationsRequest::descriptor()->FindFieldByName("page_size")->number(), 3);
  const auto* account = iam::UserAccount::descriptor()->FindOneofByName("user_account");
  ASSERT_NE(account, nullptr);
  // The index is the zero-based position among the members of the oneof, not a field number, so
  // this pins saml_user_account as the second option.
  EXPECT_EQ(account->field(1)->name(), "saml_user_account");
  EXPECT_EQ(iam::PauseServiceRequest::descriptor()->FindFieldByName("force")->number(), 3);

  // The lookup takes the path in the gRPC form, a slash, the full service name, a slash and the
  // method. The lambda uses EXPECT because an ASSERT returns without a value and wouldn't compile
  // in a function that returns a pointer.
  auto method = [](const std::string& path) {
    const auto* m = reg::FindMethodByName(path);
    EXPECT_NE(m, nullptr) << path;
    return m;
  };
  const std::string v1 = "/zarvok.cloud.iam.v1.";
  const auto* pause = method(v1 + "ServiceControlService/Pause");
  // The HTTP verbs of the rule share one oneof, so post() gives an empty string when another verb
  // is set. Comparing the path therefore checks the verb too. The path of Pause has "service" in
  // the singular, while Get below has "services".
  EXPECT_EQ(pause->options().GetExtension(google::api::http).post(), "/iam/v1/service/{service_id}:pause");
  EXPECT_EQ(pause->options().GetExtension(google::api::http).body(), "*");
  // The operation option holds type names as plain strings. Types of the method's own package
  // appear by their short name here, and Empty in the Delete method further down by its full name.
  EXPECT_EQ(pause->options().GetExtension(zarvok::cloud::api::operation).metadata(), "PauseServiceMetadata");
  EXPECT_EQ(pause->options().GetExtension(zarvok::cloud::api::operation).response(), "Service");
  EXPECT_EQ(method(v1 + "ServiceControlService/Get")->options().GetExtension(google::api::http).get(),
            "/iam/v1/services/{service_id}");
  EXPECT_EQ(method(v1 + "ZarvokPassportUserAccountService/GetByLogin")->options().GetExtension(google::api::http).get(),
            "/iam/v1/zarvokPassportUserAccounts:byLogin");
  const auto* add = method(v1 + "saml.FederationService/AddUserAccounts");
  EXPECT_EQ(add->options().GetExtension(google::api::http).post(),
            "/iam/v1/saml/federations/{federation_id}:addUserAccounts");
  EXPECT_EQ(add->options().GetExtension(zarvok::cloud::api::operation).response(), "AddFederatedUserAccountsResponse");
  const auto* remove = method(v1 + "saml.CertificateService/Delete");
  // The accessor ends in an underscore because delete is a C++ keyword.
  EXPECT_EQ(remove->options().GetExtension(google::api::http).delete_(), "/iam/v1/saml/certificates/{certificate_id}");
  EXPECT_EQ(remove->options().GetExtension(zarvok::cloud::api::operation).response(), "google.protobuf.Empty");
  EXPECT_EQ(method(v1 + "saml.FederationService/Update")->options().GetExtension(google::api::http).patch(),
            "/iam/v1/saml/federations/{federation_id}");
}

// "path: message" for every violation, in order.
std::vector<std::string> Found(const google::protobuf::Message& m, std::shared_ptr<const Mask> mask = nullptr) {
  // Validation collects its findings here instead of stopping at the first one, so a message with
  // three bad fields yields three entries.
  Violations v;
  // With a null mask the rules of the whole message apply. With a mask, fields it doesn't name are
  // passed over: a page_size of 5000 gives no violation when the mask names only filter.
  pkg::genutil::Validate(m, MaskedField::Root(std::move(mask)), v);
  std::vector<std::string> out;
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

// The letters take one byte each, so bytes and characters agree, and they also fit the name
// patterns below. n must not be negative, since it would turn into a huge size and the string
// constructor would throw.
std::string Letters(int n) { return std::string(n, 'a'); }

// The byte length is twice the character count. Cyrillic(50) is 100 bytes long and passes a limit
// of 50, which shows that the length rules count characters and not bytes.
std::string Cyrillic(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xD0\x96";  // two bytes each
  return s;
}

// One row of a table: what to build and the exact violations expected. An empty want means that
// the message passes.
struct Case {
  const char* what;
  // This is a factory rather than a finished message because the rows are copied out of an
  // initializer list into the vector, and a unique_ptr can't be copied.
  std::function<std::unique_ptr<google::protobuf::Message>()> make;
  std::vector<std::string> want;
  // The default lets most rows leave the mask out. RunCases treats an empty list as no mask at
  // all, so a row can't ask for a mask without paths.
  std::vector<std::string> mask = {};
};

// M has to be spelled out at the call, because it can't be deduced from a lambda passed as a
// std::function. In return the lambda can take auto&, which then becomes M&. The result is handed
// back as a pointer to the base class so that rows of different message types fit one table.
template <typename M>
std::unique_ptr<google::protobuf::Message> Make(std::function<void(M&)> fill) {
  auto m = std::make_unique<M>();
  fill(*m);
  return m;
}

// The whole list is compared at once, so a missing, an extra or a misplaced violation fails the
// row. The failure prints the text of the row and the loop goes on to the next one.
void RunCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    auto m = c.make();
    EXPECT_EQ(Found(*m, c.mask.empty() ? nullptr : Mask::FromPaths(c.mask)), c.want) << c.what;
  }
}

// The three name rules differ in length and in whether empty is allowed. A record name is empty or
// 3 to 63 characters: a letter, 1 to 61 in the middle and a last one that isn't a hyphen. A create
// name has 1 to 63 characters and can't be empty. An update name is a create name or empty. So
// "ab" fails in a record but passes in an update.
const std::string kRecordName = "Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/";
const std::string kCreateName = "Field does not match the pattern /[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
const std::string kUpdateName = "Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
const std::string kOneOf = "One of the options must be selected";
// This rule has a lower bound, so -1 fails it. The role list has only the upper bound and its own
// text, and there -1 passes.
const std::string kPageRange = "Value must be in the range of 0 to 1000";
const std::string kCookie = "Value must be in the range of 600s to 43200s";

// The rows on user accounts also pin how a oneof meets a mask. If the mask names only
// saml_user_account while the passport option is set, the set option doesn't count and the oneof
// is reported as unselected. If the mask names neither option, the oneof isn't checked at all.
TEST(Iam2Schemas, RolesAndUserAccounts) {
  RunCases({
      {"roles: signed page size bound, -1 passes",
       [] { return Make<iam::ListRolesRequest>([](auto& r) { r.set_page_size(-1); }); }, {}},
      {"roles: violations in field order",
       [] {
         // The three values are each one past their limit, so a bound moved up by one would show
         // here.
         return Make<iam::ListRolesRequest>([](auto& r) {
           r.set_page_size(1001);
           r.set_page_token(Letters(2001));
           r.set_filter(Letters(1001));
         });
       },
       {"page_size: Value must be less than or equal to 1000", "page_token: Length must be less than or equal to 2000",
        "filter: Length must be less than or equal to 1000"}},
      {"roles: mask naming only filter", [] { return Make<iam::ListRolesRequest>([](auto& r) { r.set_page_size(5000); }); },
       {}, {"filter"}},
      {"empty role id: required only", [] { return std::make_unique<iam::GetRoleRequest>(); },
       {"role_id: Field is required"}},
      {"account with no option", [] { return std::make_unique<iam::UserAccount>(); }, {"user_account: " + kOneOf}},
      {"empty SAML account: required twice and the range",
       [] { return Make<iam::UserAccount>([](auto& a) { a.mutable_saml_user_account(); }); },
       {"saml_user_account.federation_id: Field is required", "saml_user_account.name_id: Field is required",
        "saml_user_account.name_id: Length must be in the range of 1 to 256"}},
      {"name id of 257 characters: the range only",
       [] {
         return Make<iam::UserAccount>([](auto& a) {
           // The federation id is filled so that only the name id can fail. An empty name id
           // breaks both the required rule and the range of 1 to 256, while 257 characters break
           // the range alone.
           a.mutable_saml_user_account()->set_federation_id("f");
           a.mutable_saml_user_account()->set_name_id(Letters(257));
         });
       },
       {"saml_user_account.name_id: Length must be in the range of 1 to 256"}},
      {"passport account with an empty login passes",
       [] { return Make<iam::UserAccount>([](auto& a) { a.mutable_zarvok_passport_user_account(); }); }, {}},
      {"the mask leaves the set option out",
       [] { return Make<iam::UserAccount>([](auto& a) { a.mutable_zarvok_passport_user_account(); }); },
       {"user_account: " + kOneOf},
       {"saml_user_account"}},
      {"the mask names neither option", [] { return std::make_unique<iam::UserAccount>(); }, {}, {"id"}},
      {"login of any length passes",
       [] { return Make<iam::GetUserAccountByLoginRequest>([](auto& r) { r.set_login(Letters(5000)); }); }, {}},
      {"empty login", [] { return std::make_unique<iam::GetUserAccountByLoginRequest>(); },
       {"login: Field is required"}},
      {"federated accounts: the element's oneof path",
       [] {
         // The first account has no option set, so its violation is reported at the name of the
         // oneof. The second has one, so the check goes on into that member and the path names the
         // member and its field. Indexes in paths start at 0.
         return Make<saml::ListFederatedUserAccountsResponse>([](auto& r) {
           r.add_user_accounts();
           r.add_user_accounts()->mutable_saml_user_account()->set_name_id("n");
         });
       },
       {"user_accounts[0].user_account: " + kOneOf, "user_accounts[1].saml_user_account.federation_id: Field is required"}},
  });
  // Setting one member of a oneof clears the other, so the passport login written first is gone
  // once the SAML account is touched.
  iam::UserAccount account;
  account.mutable_zarvok_passport_user_account()->set_login("ann");
  account.mutable_saml_user_account()->set_federation_id("f1");
  EXPECT_FALSE(account.has_zarvok_passport_user_account());
  EXPECT_EQ(account.saml_user_account().federation_id(), "f1");
}

// A resource that satisfies both of its required fields, so that a row using it shows only the
// violation it is about. It is returned by value, and a row may change its own copy.
iam::Resource Cloud() {
  iam::Resource r;
  r.set_id("c1");
  r.set_type("resource-manager.cloud");
  return r;
}

TEST(Iam2Schemas, ServiceControl) {
  RunCases({
      {"empty get: service id, then resource", [] { return std::make_unique<iam::GetServiceRequest>(); },
       {"service_id: Field is required", "resource: Field is required"}},
      {"empty resource: id, then type",
       [] {
         return Make<iam::EnableServiceRequest>([](auto& r) {
           r.set_service_id("s");
           // Touching the mutable accessor is enough to make the resource present. The violation
           // then moves from "resource" itself to the empty id and type inside it.
           r.mutable_resource();
         });
       },
       {"resource.id: Field is required", "resource.type: Field is required"}},
      {"50 two-byte letters pass, a type of 65 fails",
       [] {
         return Make<iam::PauseServiceRequest>([](auto& r) {
           r.set_service_id(Cyrillic(50));
           *r.mutable_resource() = Cloud();
           // The type must be set after the assignment above it, which replaces the whole resource
           // and would wipe out an earlier value.
           r.mutable_resource()->set_type(Letters(65));
         });
       },
       {"resource.type: Length must be less than or equal to 64"}},
      {"51 letters", [] {
         return Make<iam::DisableServiceRequest>([](auto& r) {
           // One character over the limit of 50, here in one-byte letters. Together with the row
           // before it this fixes the bound from both sides.
           r.set_service_id(Letters(51));
           *r.mutable_resource() = Cloud();
         });
       },
       {"service_id: Length must be less than or equal to 50"}},
      {"page size -1", [] {
         return Make<iam::ListServicesRequest>([](auto& r) {
           *r.mutable_resource() = Cloud();
           r.set_page_size(-1);
         });
       },
       {"page_size: " + kPageRange}},
      {"list without resource, page size 1000", [] {
         // 1000 is the upper end of the range and still allowed, so the missing resource is the
         // only finding.
         return Make<iam::ListServicesRequest>([](auto& r) { r.set_page_size(1000); });
       },
       {"resource: Field is required"}},
      {"reply: the second service's resource; any status passes",
       [] {
         return Make<iam::ListServicesResponse>([](auto& r) {
           // The status has no rule, so the number 42 goes through. This first service also has no
           // resource and passes, while the second has one and must then fill in its type. A
           // resource is thus optional in a listed service but is checked when present.
           r.add_services()->set_status(static_cast<iam::Service::Status>(42));
           r.add_services()->mutable_resource()->set_id("c1");
         });
       },
       {"services[1].resource.type: Field is required"}},
      {"metadata without resource passes", [] { return std::make_unique<iam::ResumeServiceMetadata>(); }, {}},
      {"metadata with an empty resource id",
       [] {
         // In metadata the resource may be absent, as the row before shows. Once it is there, its
         // own rules apply, and with only the type set the id is missing.
         return Make<iam::EnableServiceMetadata>([](auto& m) { m.mutable_resource()->set_type("t"); });
       },
       {"resource.id: Field is required"}},
  });
}

// Fills the five required fields and nothing else, so a row can break one field and expect one
// violation. The name "corp" has four characters and fits the record rule, which needs at least
// three.
saml::Federation GoodFederation() {
  saml::Federation f;
  f.set_id("f1");
  f.set_folder_id("b1");
  f.set_name("corp");
  f.set_issuer("https://idp");
  f.set_sso_url("https://idp/sso");
  return f;
}

// Only the issuer and the SSO URL are needed for a passing update. The name may stay empty, and so
// may the id of the federation.
saml::UpdateFederationRequest GoodUpdate() {
  saml::UpdateFederationRequest r;
  r.set_issuer("https://idp");
  r.set_sso_url("https://idp/sso");
  return r;
}

// Builds a factory that starts from a good message and applies one change. As with Make, M is
// given at the call because a lambda doesn't let it be deduced.
template <typename M>
std::function<std::unique_ptr<google::protobuf::Message>()> From(M base, std::function<void(M&)> change) {
  // Both values are captured by copy, so the factory still works after the caller's arguments are
  // gone. Each call changes a new copy of base, and base itself stays as it was.
  return [base, change] {
    auto m = std::make_unique<M>(base);
    change(*m);
    return m;
  };
}

TEST(Iam2Schemas, Federations) {
  // The smallest request that passes, with one character in each of the three fields. The folder
  // id is left empty on purpose of the rows below: a create request accepts that, while a stored
  // federation requires it.
  saml::CreateFederationRequest create;
  create.set_name("a");
  create.set_issuer("i");
  create.set_sso_url("u");
  RunCases({
      {"empty federation: five required, nothing else", [] { return std::make_unique<saml::Federation>(); },
       {"id: Field is required", "folder_id: Field is required", "name: Field is required",
        "issuer: Field is required", "sso_url: Field is required"}},
      {"50 two-byte letters of id pass", From<saml::Federation>(GoodFederation(), [](auto& f) { f.set_id(Cyrillic(50)); }),
       {}},
      {"record name ab", From<saml::Federation>(GoodFederation(), [](auto& f) { f.set_name("ab"); }),
       {"name: " + kRecordName}},
      {"record name of 63 passes", From<saml::Federation>(GoodFederation(), [](auto& f) { f.set_name(Letters(63)); }),
       {}},
      {"record name of 64", From<saml::Federation>(GoodFederation(), [](auto& f) { f.set_name(Letters(64)); }),
       {"name: " + kRecordName}},
      {"create name a passes, empty folder passes", [create] { return std::make_unique<saml::CreateFederationRequest>(create); },
       {}},
      {"create with an empty name", From<saml::CreateFederationRequest>(create, [](auto& r) { r.clear_name(); }),
       {"name: " + kCreateName}},
      {"create name of 64", From<saml::CreateFederationRequest>(create, [](auto& r) { r.set_name(Letters(64)); }),
       {"name: " + kCreateName}},
      {"update: empty name and a passes; mask in the request is not looked at",
       [] {
         auto r = std::make_unique<saml::UpdateFederationRequest>();
         // The mask inside the request names only the description, yet the issuer and SSO URL are
         // still reported. Validation follows the mask passed to Found, and here there is none.
         r->mutable_update_mask()->add_paths("description");
         r->set_name("a");
         return r;
       },
       {"issuer: Field is required", "sso_url: Field is required"}},
      {"update name ending in a hyphen", From<saml::UpdateFederationRequest>(GoodUpdate(), [](auto& r) { r.set_name("ab-"); }),
       {"name: " + kUpdateName}},
      {"cookie of 599.999999999 s fails",
       From<saml::Federation>(GoodFederation(),
                              [](auto& f) {
                                // The cookie age is judged by its whole seconds. 599.999999999 s
                                // counts as 599 and fails the lower bound of 600, although it
                                // would round up to it.
                                f.mutable_cookie_max_age()->set_seconds(599);
                                f.mutable_cookie_max_age()->set_nanos(999999999);
                              }),
       {"cookie_max_age: " + kCookie}},
      {"cookie of 43200.999999999 s passes in a create",
       From<saml::CreateFederationRequest>(create,
                                           [](auto& r) {
                                             // The same holds at the upper end: 43200.999999999 s
                                             // counts as 43200 and passes, and 43201 s is the
                                             // first value to fail.
                                             r.mutable_cookie_max_age()->set_seconds(43200);
                                             r.mutable_cookie_max_age()->set_nanos(999999999);
                                           }),
       {}},
      {"cookie of 43201 s fails in an update",
       From<saml::UpdateFederationRequest>(GoodUpdate(), [](auto& r) { r.mutable_cookie_max_age()->set_seconds(43201); }),
       {"cookie_max_age: " + kCookie}},
      {"cookie of 600 s passes",
       From<saml::Federation>(GoodFederation(), [](auto& f) { f.mutable_cookie_max_age()->set_seconds(600); }), {}},
      {"no scope passes", [] { return std::make_unique<saml::ListFederationsRequest>(); }, {}},
      {"the scope comes last, at its member's path",
       [] {
         return Make<saml::ListFederationsRequest>([](auto& r) {
           // The folder id belongs to the scope oneof, which is checked after the plain fields.
           // Its violation therefore comes after the one for page_size, and its path is the name
           // of the member rather than "scope".
           r.set_folder_id(Letters(51));
           r.set_page_size(1001);
         });
       },
       {"page_size: " + kPageRange, "folder_id: Length must be less than or equal to 50"}},
      {"a mask without the scope's members skips it",
       [] { return Make<saml::ListFederationsRequest>([](auto& r) { r.set_cloud_id(Letters(51)); }); }, {},
       {"filter"}},
      {"name ids: each element, empty allowed",
       [] {
         return Make<saml::AddFederatedUserAccountsRequest>([](auto& r) {
           // An empty name id passes because the list has only an upper limit per element, and the
           // violation at index 1 shows that the elements are checked one by one. The federation
           // id is left out as well and isn't reported, whereas the request that lists accounts
           // requires it.
           r.add_name_ids("");
           r.add_name_ids(Letters(1001));
         });
       },
       {"name_ids[1]: Length must be less than or equal to 1000"}},
      {"listing accounts requires the federation; -1 page size",
       [] { return Make<saml::ListFederatedUserAccountsRequest>([](auto& r) { r.set_page_size(-1); }); },
       {"federation_id: Field is required", "page_size: " + kPageRange}},
      {"get with an empty id passes", [] { return std::make_unique<saml::GetFederationRequest>(); }, {}},
      {"operations: -1 page size",
       [] { return Make<saml::ListFederationOperationsRequest>([](auto& r) { r.set_page_size(-1); }); },
       {"page_size: " + kPageRange}},
      {"list reply: the second federation's issuer",
       [] {
         return Make<saml::ListFederationsResponse>([](auto& r) {
           *r.add_federations() = GoodFederation();
           *r.add_federations() = GoodFederation();
           // Only the second copy is broken, so the path must carry index 1 and the first
           // federation must add nothing.
           r.mutable_federations(1)->clear_issuer();
         });
       },
       {"federations[1].issuer: Field is required"}},
  });
}

// The name stays empty, which the record rule allows. The data is only a header line and passes,
// so the rules look at its presence and length and not at whether it is a real certificate.
saml::Certificate GoodCertificate() {
  saml::Certificate c;
  c.set_id("c1");
  c.set_federation_id("f1");
  c.set_data("-----BEGIN CERTIFICATE-----");
  return c;
}

// The data limit counts characters: 32000 two-byte ones are 64000 bytes and pass, while 32001
// one-byte ones fail. The request rules are looser than the record rules, since a create request
// passes without a federation id or data.
TEST(Iam2Schemas, Certificates) {
  RunCases({
      {"empty data: required only", From<saml::Certificate>(GoodCertificate(), [](auto& c) { c.clear_data(); }),
       {"data: Field is required"}},
      {"32000 two-byte characters pass",
       From<saml::Certificate>(GoodCertificate(), [](auto& c) { c.set_data(Cyrillic(32000)); }), {}},
      {"32001 characters", From<saml::Certificate>(GoodCertificate(), [](auto& c) { c.set_data(Letters(32001)); }),
       {"data: Length must be less than or equal to 32000"}},
      {"record name ab; empty passes", From<saml::Certificate>(GoodCertificate(), [](auto& c) { c.set_name("ab"); }),
       {"name: " + kRecordName}},
      {"create: empty name fails, empty federation and data pass", [] { return std::make_unique<saml::CreateCertificateRequest>(); },
       {"name: " + kCreateName}},
      {"create name starting with a digit",
       [] { return Make<saml::CreateCertificateRequest>([](auto& r) { r.set_name("1ab"); }); }, {"name: " + kCreateName}},
      {"update: empty id and name pass", [] { return std::make_unique<saml::UpdateCertificateRequest>(); }, {}},
      {"update name ab passes", [] { return Make<saml::UpdateCertificateRequest>([](auto& r) { r.set_name("ab"); }); },
       {}},
      {"list without federation; page size 1001",
       [] { return Make<saml::ListCertificatesRequest>([](auto& r) { r.set_page_size(1001); }); },
       {"federation_id: Field is required", "page_size: " + kPageRange}},
      {"operations: -1 page size",
       [] { return Make<saml::ListCertificateOperationsRequest>([](auto& r) { r.set_page_size(-1); }); },
       {"page_size: " + kPageRange}},
      {"list reply: the second certificate's id",
       [] {
         return Make<saml::ListCertificatesResponse>([](auto& r) {
           *r.add_certificates() = GoodCertificate();
           *r.add_certificates() = GoodCertificate();
           r.mutable_certificates(1)->clear_id();
         });
       },
       {"certificates[1].id: Field is required"}},
  });
}

TEST(Iam2Schemas, LogMasks) {
  // Only the operation lists mask: each operation's own masking reaches the
  // secrets it carries and leaves plain metadata as it was.
  zarvok::cloud::operation::Operation op;
  // Packing writes the type URL even for a message without fields, so the metadata isn't empty and
  // its bytes can be compared later.
  op.mutable_metadata()->PackFrom(saml::UpdateFederationMetadata());
  iam::CreateKeyResponse secret;
  secret.set_private_key("PRIVATE");
  op.mutable_response()->PackFrom(secret);
  // The bytes are taken before masking. Since op is copied into both lists and never masked
  // itself, this one value serves for both rounds.
  const std::string metadata_before = op.metadata().SerializeAsString();
  saml::ListFederationOperationsResponse federations;
  saml::ListCertificateOperationsResponse certificates;
  // The two lists have no common type with an operations accessor, so they are handled as plain
  // messages and the field is found by name and filled through reflection.
  for (google::protobuf::Message* list : std::vector<google::protobuf::Message*>{&federations, &certificates}) {
    const auto* f = list->GetDescriptor()->FindFieldByName("operations");
    list->GetReflection()->AddMessage(list, f)->CopyFrom(op);
    // Masking works in place on the list, which is why the result is read back from the same
    // message.
    EXPECT_TRUE(pkg::logutil::HideSensitive(list));
    const auto& masked =
        static_cast<const zarvok::cloud::operation::Operation&>(list->GetReflection()->GetRepeatedMessage(*list, f, 0));
    iam::CreateKeyResponse inner;
    // Unpacking succeeds only if the type URL still matches and the bytes still parse, so this
    // shows that the masked response was packed again as the same type. It is an ASSERT because
    // the next check reads the unpacked key.
    ASSERT_TRUE(masked.response().UnpackTo(&inner)) << list->GetTypeName();
    EXPECT_EQ(inner.private_key(), "*** hidden ***") << list->GetTypeName();
    EXPECT_EQ(masked.metadata().SerializeAsString(), metadata_before) << list->GetTypeName();
  }
  saml::ListFederationOperationsResponse empty;
  // The result is true although there was nothing to hide. It tells that the type has a mask, not
  // that a value was changed. The size of 0 shows that masking added nothing to the empty list.
  EXPECT_TRUE(pkg::logutil::HideSensitive(&empty));
  EXPECT_EQ(empty.ByteSizeLong(), 0u);

  // Everything else goes to the log as it is.
  iam::UserAccount account;
  account.mutable_zarvok_passport_user_account()->set_default_email("ann@example.com");
  saml::ListCertificatesResponse listed;
  *listed.add_certificates() = GoodCertificate();
  iam::Role role;
  role.set_id("viewer");
  iam::ListServicesResponse services;
  services.add_services()->set_service_id("compute");
  saml::Federation federation = GoodFederation();
  for (google::protobuf::Message* m :
       std::vector<google::protobuf::Message*>{&account, &listed, &role, &services, &federation}) {
    const std::string before = m->SerializeAsString();
    // False means that the type has no mask, and the bytes must then be the same as before. The
    // passport e-mail and the certificate data therefore reach the log in full.
    EXPECT_FALSE(pkg::logutil::HideSensitive(m)) << m->GetTypeName();
    EXPECT_EQ(m->SerializeAsString(), before) << m->GetTypeName();
  }
}

// Gtest builds a new fixture for each test, so what one test puts into its cloud or sets as a
// handler isn't seen by the next.
class Iam2ClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cloud has to be running before the SDK connects to it. If the SDK is null, the fatal
    // failure in SetUp keeps the test body from running.
    cloud_ = tests::testcloud::TestCloud::StartPlain();
    sdk_ = oru::testing::ConnectSDK(*cloud_);
    ASSERT_NE(sdk_, nullptr);
  }
  template <typename M>
  M Sent(const std::string& method) {
    return oru::testing::SentRequest<M>(*cloud_, method);
  }
  template <typename C>
  C Client() {
    // The service id is compared at compile time, so a client that belongs to another service
    // doesn't build here.
    static_assert(C::kServiceId == std::string_view("iam"));
    return sdk_->ServiceClient<C>();
  }
  pkg::context::Context ctx_ = pkg::context::Context::Background();
  // Members are destroyed in reverse order, so the fixture lets go of the SDK before the cloud it
  // is connected to.
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
};

TEST_F(Iam2ClientsTest, RolesAndUserAccounts) {
  for (const char* id : {"viewer", "editor"}) {
    auto role = std::make_unique<iam::Role>();
    role->set_id(id);
    // Objects are stored under the full name of their service, and the cloud takes over ownership.
    // The order matters here, since the test expects the role put in first to be listed first.
    cloud_->Put("zarvok.cloud.iam.v1.RoleService", std::move(role));
  }
  iam::ListRolesRequest list;
  // Two roles are stored but only one is asked for. The request leaves page_size unset, and the
  // iterator sends 1, so it doesn't fetch more than Take needs.
  auto roles = Client<iam::RoleServiceClient>().RoleIterator(ctx_, list).Take(1);
  ASSERT_TRUE(roles.ok()) << fendral::errors::TextOf(roles.error());
  ASSERT_EQ(roles->size(), 1u);
  EXPECT_EQ((*roles)[0].id(), "viewer");
  EXPECT_EQ(Sent<iam::ListRolesRequest>("/zarvok.cloud.iam.v1.RoleService/List").page_size(), 1);

  auto account = std::make_unique<iam::UserAccount>();
  account->set_id("u1");
  account->mutable_zarvok_passport_user_account()->set_login("ann");
  cloud_->Put("zarvok.cloud.iam.v1.UserAccountService", std::move(account));
  iam::GetUserAccountRequest get;
  get.set_user_account_id("u1");
  auto got = Client<iam::UserAccountServiceClient>().Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->zarvok_passport_user_account().login(), "ann");

  const std::string by_login = "/zarvok.cloud.iam.v1.ZarvokPassportUserAccountService/GetByLogin";
  // The handler must be in place before the call. It answers with "u2", which differs from the
  // stored "u1", so the reply can only have come from here. The reply hands out a base pointer,
  // and the cast has to name the response type of the method.
  cloud_->SetHandler(by_login, [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
    static_cast<iam::UserAccount*>(reply.Add())->set_id("u2");
    return grpc::Status::OK;
  });
  iam::GetUserAccountByLoginRequest login;
  login.set_login("bob");
  auto by = Client<iam::ZarvokPassportUserAccountServiceClient>().GetByLogin(ctx_, login);
  ASSERT_TRUE(by.ok()) << fendral::errors::TextOf(by.error());
  EXPECT_EQ(by->id(), "u2");
  // The handler ignores the login, so the recorded request is what proves that "bob" was sent.
  EXPECT_EQ(Sent<iam::GetUserAccountByLoginRequest>(by_login).login(), "bob");
}

TEST_F(Iam2ClientsTest, ServiceControl) {
  auto compute = std::make_unique<iam::Service>();
  compute->set_service_id("compute");
  compute->set_status(iam::Service::ENABLED);
  cloud_->Put("zarvok.cloud.iam.v1.ServiceControlService", std::move(compute));
  iam::ListServicesRequest list;
  *list.mutable_resource() = Cloud();
  // TakeAll has no count to go by and asks for pages of 1000, the largest size the rule for this
  // request allows. The check on the resource type shows that the caller's own fields are kept
  // when the page size is filled in.
  auto services = Client<iam::ServiceControlServiceClient>().ServiceControlIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(services.ok()) << fendral::errors::TextOf(services.error());
  ASSERT_EQ(services->size(), 1u);
  EXPECT_EQ((*services)[0].status(), iam::Service::ENABLED);
  auto sent = Sent<iam::ListServicesRequest>("/zarvok.cloud.iam.v1.ServiceControlService/List");
  EXPECT_EQ(sent.page_size(), 1000);
  EXPECT_EQ(sent.resource().type(), "resource-manager.cloud");

  const std::string pause = "/zarvok.cloud.iam.v1.ServiceControlService/Pause";
  cloud_->SetHandler(pause, [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
    auto* op = static_cast<zarvok::cloud::operation::Operation*>(reply.Add());
    op->set_id("op1");
    // The operation is returned as done and carries no response, which is enough because the test
    // reads only its id.
    op->set_done(true);
    return grpc::Status::OK;
  });
  iam::PauseServiceRequest request;
  request.set_service_id("compute");
  *request.mutable_resource() = Cloud();
  request.set_force(true);
  auto op = Client<iam::ServiceControlServiceClient>().Pause(ctx_, request);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  EXPECT_EQ(op->id(), "op1");
  // False is the default of a bool and wouldn't be told apart from an unset field, so the request
  // sets true to show that the flag arrives.
  EXPECT_TRUE(Sent<iam::PauseServiceRequest>(pause).force());
}

TEST_F(Iam2ClientsTest, SamlFederationsAndCertificates) {
  saml::CreateFederationRequest create;
  create.set_folder_id("b1");
  create.set_name("corp");
  create.set_issuer("https://idp");
  create.set_sso_url("https://idp/sso");
  // No handler is set here: the test cloud itself answers with an operation whose response holds
  // the new federation. It also keeps the federation, and the list call below relies on that, so
  // the create has to come first.
  auto op = Client<saml::FederationServiceClient>().Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  saml::Federation federation;
  ASSERT_TRUE(op->response().UnpackTo(&federation));
  EXPECT_EQ(federation.issuer(), "https://idp");
  saml::ListFederationsRequest list;
  list.set_folder_id("b1");
  // The page size follows the count given to Take, 5 here, even though only one federation exists.
  // The result is simply shorter than asked for.
  auto federations = Client<saml::FederationServiceClient>().FederationIterator(ctx_, list).Take(5);
  ASSERT_TRUE(federations.ok()) << fendral::errors::TextOf(federations.error());
  ASSERT_EQ(federations->size(), 1u);
  EXPECT_EQ((*federations)[0].name(), "corp");
  auto sent = Sent<saml::ListFederationsRequest>("/zarvok.cloud.iam.v1.saml.FederationService/List");
  EXPECT_EQ(sent.page_size(), 5);
  EXPECT_EQ(sent.folder_id(), "b1");

  saml::GetCertificateRequest get;
  // No certificate with this id has been stored, so the call fails. The error text must give the
  // code, the kind of resource and the id.
  get.set_certificate_id("missing");
  auto cert = Client<saml::CertificateServiceClient>().Get(ctx_, get);
  EXPECT_EQ(fendral::errors::TextOf(cert.error()), "rpc error: code = NotFound desc = Certificate missing not found");
  // The request is recorded even when the call ends in an error.
  EXPECT_EQ(Sent<saml::GetCertificateRequest>("/zarvok.cloud.iam.v1.saml.CertificateService/Get").certificate_id(),
            "missing");
}

}  // namespace
