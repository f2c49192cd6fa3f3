// SAML federations and their certificates end to end: the requests each
// command sends to the test cloud and what it prints.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/organizationmanager/v1/saml/certificate.pb.h"
#include "zarvok/cloud/organizationmanager/v1/saml/federation.pb.h"
#include "zarvok/cloud/organizationmanager/v1/saml/federation_service.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
namespace om = zarvok::cloud::organizationmanager::v1;
namespace saml = zarvok::cloud::organizationmanager::v1::saml;

constexpr const char* kFederations = "zarvok.cloud.organizationmanager.v1.saml.FederationService";
constexpr const char* kCertificates = "zarvok.cloud.organizationmanager.v1.saml.CertificateService";
constexpr const char* kFederationMethods = "/zarvok.cloud.organizationmanager.v1.saml.FederationService/";

// Answers with a done operation around `response`.
void AnswerDone(Reply& reply, const google::protobuf::Message& response) {
  zarvok::cloud::operation::Operation op;
  op.set_id("op-users");
  op.set_done(true);
  op.mutable_response()->PackFrom(response);
  reply.Add()->CopyFrom(op);
}

class FederationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto corp = std::make_unique<saml::Federation>();
    corp->set_id("fed1");
    corp->set_organization_id("org1");
    corp->set_name("corp");
    corp->set_issuer("https://idp.example");
    corp->mutable_cookie_max_age()->set_seconds(43200);
    corp->set_auto_create_account_on_login(true);
    corp->set_sso_binding(saml::POST);
    corp->set_sso_url("https://idp.example/sso");
    corp->mutable_security_settings()->set_force_authn(true);
    cloud_->Put(kFederations, std::move(corp));
    // No cookie lifetime and no security settings.
    auto ext = std::make_unique<saml::Federation>();
    ext->set_id("fed2");
    ext->set_organization_id("org1");
    ext->set_name("ext");
    ext->set_sso_binding(saml::REDIRECT);
    ext->set_case_insensitive_name_ids(true);
    cloud_->Put(kFederations, std::move(ext));
    for (auto [id, name] : {std::pair{"c1", "main"}, std::pair{"c2", "backup"}}) {
      auto c = std::make_unique<saml::Certificate>();
      c->set_id(id);
      c->set_federation_id("fed1");
      c->set_name(name);
      c->mutable_created_at()->set_seconds(1700000000);
      c->set_data("PEM");
      cloud_->Put(kCertificates, std::move(c));
    }
    cloud_->SetHandler(std::string(kFederationMethods) + "AddUserAccounts", [](const RecordedCall&, Reply& reply) {
      saml::AddFederatedUserAccountsResponse out;
      out.add_user_accounts()->set_id("u1");
      AnswerDone(reply, out);
      return grpc::Status::OK;
    });
    cloud_->SetHandler(std::string(kFederationMethods) + "DeleteUserAccounts", [](const RecordedCall&, Reply& reply) {
      saml::DeleteFederatedUserAccountsResponse out;
      out.add_deleted_subjects("s1");
      out.add_non_existing_subjects("s2");
      AnswerDone(reply, out);
      return grpc::Status::OK;
    });
    cloud_->SetHandler(std::string(kFederationMethods) + "ListUserAccounts", [](const RecordedCall&, Reply& reply) {
      saml::ListFederatedUserAccountsResponse out;
      auto* federated = out.add_user_accounts();
      federated->set_id("u1");
      federated->mutable_saml_user_account()->set_federation_id("fed1");
      federated->mutable_saml_user_account()->set_name_id("alice@example");
      auto* passport = out.add_user_accounts();
      passport->set_id("u2");
      passport->mutable_zarvok_passport_user_account()->set_login("bob");
      reply.Add()->CopyFrom(out);
      return grpc::Status::OK;
    });
  }

  // A home whose profile names the organization org1.
  std::string HomeInOrg1() {
    std::string home = MakeTempDir();
    const std::string config = home + "/.config/zarvok-cloud/config.yaml";
    std::filesystem::create_directories(std::filesystem::path(config).parent_path());
    std::ofstream(config) << "current: default\nprofiles:\n    default:\n        organization-id: org1\n";
    return home;
  }

  // A certificate file of the test's own.
  std::string WriteFile(const std::string& name, const std::string& content) {
    std::string path = MakeTempDir() + "/" + name;
    std::ofstream(path) << content;
    return path;
  }

  std::unique_ptr<TestCloud> cloud_;
};

std::vector<std::string> Saml(std::vector<std::string> args) {
  std::vector<std::string> out = {"organization-manager", "federation", "saml"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

std::vector<std::string> Certificate(std::vector<std::string> args) {
  std::vector<std::string> out = {"organization-manager", "federation", "saml", "certificate"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

TEST_F(FederationTest, ReadCommands) {
  RunCases(
      *cloud_,
      {
          {.name = "a name resolves in the organization of --organization-id",
           .args = Saml({"get", "corp", "--organization-id", "org1", "--format", "json"}),
           .out_contains = "\"id\": \"fed1\"",
           .calls = {{"FederationService/List",
                      R"({"organization_id":"org1","page_size":"100","filter":"name = \"corp\""})"},
                     {"FederationService/Get", R"({"federation_id":"corp"})"},
                     {"FederationService/Get", R"({"federation_id":"fed1"})"}}},
          {.name = "--name without any organization",
           .args = Saml({"get", "--name", "corp"}),
           .exit_code = 1,
           .err_contains = "can't resolve object by name without organization id",
           .calls = {}},
          {.name = "a positional value found neither way",
           .args = Saml({"get", "nope", "--organization-id", "org1"}),
           .exit_code = 1,
           .err_contains = "federation with id or name \"nope\" not found",
           .check_calls = false},
          {.name = "two federations print a table; missing settings show as an empty message, a missing age as <nil>",
           .args = Saml({"get", "fed1", "fed2"}),
           .out = "+------+------+---------------------+---------------+-----------------+----------+------------------"
                  "-------+------------------+-------------------+\n"
                  "|  ID  | NAME |       ISSUER        |  COOKIE AGE   | CREATE ACCOUNTS | BINDING  |         SSO URL  "
                  "       |     NAME IDS     | SECURITY SETTINGS |\n"
                  "+------+------+---------------------+---------------+-----------------+----------+------------------"
                  "-------+------------------+-------------------+\n"
                  "| fed1 | corp | https://idp.example | seconds:43200 | true            | POST     | "
                  "https://idp.example/sso | case sensitive   | force_authn:true  |\n"
                  "| fed2 | ext  |                     | <nil>         | false           | REDIRECT |                  "
                  "       | case insensitive |                   |\n"
                  "+------+------+---------------------+---------------+-----------------+----------+------------------"
                  "-------+------------------+-------------------+\n\n",
           // Without an organization a positional value is tried as an id only.
           .calls = {{"FederationService/Get", R"({"federation_id":"fed1"})"},
                     {"FederationService/Get", R"({"federation_id":"fed2"})"},
                     {"FederationService/Get", R"({"federation_id":"fed1"})"},
                     {"FederationService/Get", R"({"federation_id":"fed2"})"}}},
          {.name = "list sends the organization and the limit as page size",
           .args = Saml({"list", "--organization-id", "org1", "--limit", "5", "--format", "json"}),
           .out_contains = "\"id\": \"fed2\"",
           .calls = {{"FederationService/List", R"({"organization_id":"org1","page_size":"5"})"}}},
          {.name = "list takes no positional argument",
           .args = Saml({"list", "corp"}),
           .exit_code = 1,
           .err_contains = "Usage: oru organization-manager federation saml list [Flags...] [Global Flags...]",
           .calls = {}},
          {.name = "list-operations of a federation by id",
           .args = Saml({"list-operations", "--id", "fed1"}),
           .out_contains = "| ID | CREATED AT |",
           .calls = {{"FederationService/ListOperations", R"({"federation_id":"fed1","page_size":"1000"})"}}},
          {.name = "list-user-accounts shows an empty name id for accounts of another kind",
           .args = Saml({"list-user-accounts", "--id", "fed1"}),
           .out = "+----+---------------+\n"
                  "| ID |    NAME ID    |\n"
                  "+----+---------------+\n"
                  "| u1 | alice@example |\n"
                  "| u2 |               |\n"
                  "+----+---------------+\n\n",
           .calls = {{"FederationService/ListUserAccounts", R"({"federation_id":"fed1","page_size":"1000"})"}}},
      });
}

TEST_F(FederationTest, CreateAndUpdate) {
  RunCases(*cloud_, {
      {.name = "create without settings flags asks for the defaults and always sends security settings",
       .args = Saml({"create", "new-fed", "--organization-id", "org1", "--issuer", "i", "--sso-url", "u",
                     "--format", "json"}),
       .out_contains = "\"name\": \"new-fed\"",
       .calls = {{"FederationService/Create",
                  R"({"organization_id":"org1","name":"new-fed","cookie_max_age":"43200s",)"
                  R"("auto_create_account_on_login":true,"issuer":"i","sso_binding":"POST","sso_url":"u",)"
                  R"("security_settings":{}})"}}},
      {.name = "create with the switch off and an empty cookie lifetime",
       .args = Saml({"create", "--name", "n2", "--auto-create-account-on-login=false", "--cookie-max-age", "",
                     "--sso-binding", "Artifact", "--force-authn", "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"FederationService/Create",
                  R"({"name":"n2","sso_binding":"ARTIFACT","security_settings":{"force_authn":true}})"}}},
      {.name = "create with a bad binding",
       .args = Saml({"create", "a", "--sso-binding", "soap"}),
       .exit_code = 1,
       .err_contains = "Unexpected enum value, possible values: ",
       .calls = {}},
      {.name = "update of one security switch sends both switches under its own mask path",
       .args = Saml({"update", "--id", "fed1", "--force-authn", "--format", "json"}),
       .out_contains = "\"id\": \"fed1\"",
       .calls = {{"FederationService/Update",
                  R"({"federation_id":"fed1","update_mask":"securitySettings.forceAuthn",)"
                  R"("security_settings":{"force_authn":true}})"}}},
      {.name = "update of the issuer sends no security settings",
       .args = Saml({"update", "--id", "fed1", "--issuer", "x", "--format", "json"}),
       .out_contains = "\"issuer\": \"x\"",
       .calls = {{"FederationService/Update", R"({"federation_id":"fed1","update_mask":"issuer","issuer":"x"})"}}},
      {.name = "an empty binding is the unspecified binding",
       .args = Saml({"update", "--id", "fed1", "--sso-binding", "", "--new-name", "corp2", "--async"}),
       .out_contains = "done: true",
       .calls = {{"FederationService/Update",
                  R"({"federation_id":"fed1","update_mask":"name,ssoBinding","name":"corp2"})"}}},
      {.name = "update with nothing to change calls nothing, not even the lookup",
       .args = Saml({"update", "corp", "--organization-id", "org1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
  });
}

TEST_F(FederationTest, DeleteAndUserAccounts) {
  RunCases(*cloud_, {
      {.name = "add-user-accounts sends every name id in order and prints the response",
       .args = Saml({"add-user-accounts", "--id", "fed1", "--name-ids", "a,b", "--name-ids", "c", "--format",
                     "json"}),
       .out_contains = "\"id\": \"u1\"",
       .calls = {{"FederationService/AddUserAccounts", R"({"federation_id":"fed1","name_ids":["a","b","c"]})"}}},
      {.name = "delete-user-accounts",
       .args = Saml({"delete-user-accounts", "--id", "fed1", "--subject-ids", "s1,s2"}),
       .out = "deleted_subjects:\n  - s1\nnon_existing_subjects:\n  - s2\n\n",
       .calls = {{"FederationService/DeleteUserAccounts", R"({"federation_id":"fed1","subject_ids":["s1","s2"]})"}}},
      {.name = "delete of two announces each before deleting it",
       .args = Saml({"delete", "fed1", "fed2"}),
       .err_contains = "'fed1' is deleting\n",
       .calls = {{"FederationService/Get", R"({"federation_id":"fed1"})"},
                 {"FederationService/Get", R"({"federation_id":"fed2"})"},
                 {"FederationService/Delete", R"({"federation_id":"fed1"})"},
                 {"FederationService/Delete", R"({"federation_id":"fed2"})"}}},
  });
  auto again = RunCase(*cloud_, {.args = Saml({"get", "--id", "fed1"})});
  EXPECT_EQ(again.exit_code, 1);
}

TEST_F(FederationTest, CertificateCommands) {
  const std::string pem = WriteFile("cert.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  const std::string missing = ::testing::TempDir() + "/no%dfile.pem";
  RunCases(*cloud_, {
      {.name = "create in a federation named in the profile's organization sends the file unchanged",
       .args = Certificate({"create", "new-cert", "--federation-name", "corp", "--certificate-file", pem,
                            "--format", "json"}),
       .out_contains = "\"federation_id\": \"fed1\"",
       .calls = {{"FederationService/List", R"({"organization_id":"org1","page_size":"100","filter":"name = \"corp\""})"},
                 {"CertificateService/Create",
                  R"({"federation_id":"fed1","name":"new-cert","data":"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"})"}},
       .home = HomeInOrg1()},
      {.name = "create without a federation fails before the file is read",
       .args = Certificate({"create", "x", "--certificate-file", missing}),
       .exit_code = 1,
       .err_contains = "either --federation-id or --federation-name are required",
       .calls = {}},
      {.name = "update of the file alone sends the mask data",
       .args = Certificate({"update", "--id", "c1", "--certificate-file", pem, "--format", "json"}),
       .out_contains = "\"id\": \"c1\"",
       .calls = {{"CertificateService/Update",
                  R"({"certificate_id":"c1","update_mask":"data","data":"-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"})"}}},
      {.name = "a missing file is named as typed and nothing is sent",
       .args = Certificate({"update", "--id", "c1", "--certificate-file", missing}),
       .exit_code = 1,
       .err_contains = "unable to read file '" + missing + "'",
       .calls = {}},
      {.name = "update with nothing to change",
       .args = Certificate({"update", "--id", "c1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "a name is looked up within the federation of --federation-id",
       .args = Certificate({"get", "--name", "main", "--federation-id", "fed1", "--format", "json"}),
       .out_contains = "\"id\": \"c1\"",
       .calls = {{"CertificateService/List", R"({"federation_id":"fed1","page_size":"100","filter":"name = \"main\""})"},
                 {"CertificateService/Get", R"({"certificate_id":"c1"})"}}},
      {.name = "an id alone needs no federation",
       .args = Certificate({"get", "--id", "c1", "--format", "json"}),
       .out_contains = "\"id\": \"c1\"",
       .calls = {{"CertificateService/Get", R"({"certificate_id":"c1"})"}}},
      {.name = "two certificates print a table with the creation time as a message",
       .args = Certificate({"get", "c1", "c2", "--federation-id", "fed1"}),
       .out = "+----+--------+-------------+--------------------+\n"
              "| ID |  NAME  | DESCRIPTION |     CREATED AT     |\n"
              "+----+--------+-------------+--------------------+\n"
              "| c1 | main   |             | seconds:1700000000 |\n"
              "| c2 | backup |             | seconds:1700000000 |\n"
              "+----+--------+-------------+--------------------+\n\n",
       .check_calls = false},
      {.name = "list with both federation flags",
       .args = Certificate({"list", "--federation-id", "fed1", "--federation-name", "corp"}),
       .exit_code = 1,
       .err_contains = "only one of --federation-id or --federation-name should be passed",
       .calls = {}},
      {.name = "list in a federation",
       .args = Certificate({"list", "--federation-id", "fed1", "--format", "json"}),
       .out_contains = "\"id\": \"c2\"",
       .calls = {{"CertificateService/List", R"({"federation_id":"fed1","page_size":"1000"})"}}},
      {.name = "list-operations of a certificate",
       .args = Certificate({"list-operations", "--id", "c1"}),
       .out_contains = "|  ID  | CREATED AT | CREATED BY | MODIFIED AT | STATUS | DESCRIPTION |\n"
                       "+------+------------+------------+-------------+--------+-------------+\n"
                       "| op-3 |            |            |             | DONE   |             |\n",
       .calls = {{"CertificateService/ListOperations", R"({"certificate_id":"c1","page_size":"1000"})"}}},
      {.name = "delete of two announces each",
       .args = Certificate({"delete", "--federation-id", "fed1", "main", "c2"}),
       .err_contains = "'c2' is deleting\n",
       .check_calls = false},
  });
  EXPECT_EQ(RunCase(*cloud_, {.args = Certificate({"get", "--id", "c1"})}).exit_code, 1);
  EXPECT_EQ(RunCase(*cloud_, {.args = Certificate({"get", "--id", "c2"})}).exit_code, 1);
}

// What a value's own rule tells (its text, a file's content) is told before
// the federation named by name is looked up: a certificate named inside it
// as well, which its lookup comes before.
TEST_F(FederationTest, CertificateInputIsToldBeforeAnyCall) {
  const std::string bad = std::string("d\xff") + "b";
  const std::string missing = MakeTempDir() + "/missing.pem";
  auto refused = [this](std::string name, std::vector<std::string> args, std::string err) {
    CliCase c = RefusedBeforeAnyCall(std::move(name), Certificate(std::move(args)), std::move(err));
    c.home = HomeInOrg1();
    return c;
  };
  RunCases(*cloud_,
           {
               refused("update: a row's text", {"update", "main", "--federation-name", "corp", "--description", bad},
                       NotUTF8Value("description")),
               refused("update: a file that cannot be read",
                       {"update", "main", "--federation-name", "corp", "--certificate-file", missing},
                       "unable to read file '" + missing + "'"),
               refused("create: a text", {"create", "new-cert", "--federation-name", "corp", "--description", bad},
                       NotUTF8Value("description")),
               refused("create: the name as an argument", {"create", bad, "--federation-name", "corp"},
                       "ERROR: argument 1 is not valid UTF-8\n"),
               refused("create: a file that cannot be read",
                       {"create", "new-cert", "--federation-name", "corp", "--certificate-file", missing},
                       "unable to read file '" + missing + "'"),
               refused("get: the certificate's name", {"get", "--name", bad, "--federation-name", "corp"},
                       NotUTF8Value("name")),
               refused("delete: the second certificate", {"delete", "main", bad, "--federation-name", "corp"},
                       "ERROR: argument 2 is not valid UTF-8\n"),
           });
}

TEST_F(FederationTest, SubgroupHelp) {
  ExpectHelp({
      {{"organization-manager", "federations"}, "organization-manager_federation"},
      {{"organization-manager", "federation", "saml"}},
      {{"organization-manager", "federation", "saml", "certificates"},
       "organization-manager_federation_saml_certificate"},
  });
}

}  // namespace
}  // namespace oru::testing
