// The cdn group end to end: origins, origin groups, resources with their
// options, the cache and the provider, with the requests each command sends.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/cdn_handlers.h"
#include "zarvok/cloud/cdn/v1/origin.pb.h"
#include "zarvok/cloud/cdn/v1/origin_group.pb.h"
#include "zarvok/cloud/cdn/v1/resource.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace cdn = zarvok::cloud::cdn::v1;

constexpr const char* kOrigins = "zarvok.cloud.cdn.v1.OriginService";
constexpr const char* kGroups = "zarvok.cloud.cdn.v1.OriginGroupService";
constexpr const char* kResources = "zarvok.cloud.cdn.v1.ResourceService";

class CdnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    tests::testcloud::CdnHandlers::Install(*cloud_);
    for (int64_t id : {12, 13}) {
      auto o = std::make_unique<cdn::Origin>();
      o->set_id(id);
      o->set_origin_group_id(7);
      o->set_source("origin-" + std::to_string(id));
      o->set_enabled(true);
      if (id == 13) o->mutable_meta()->mutable_website()->set_name("site-a");
      cloud_->Put(kOrigins, std::move(o));
    }
    auto g = std::make_unique<cdn::OriginGroup>();
    g->set_id(7);
    g->set_folder_id("folder-1");
    g->set_name("group-1");
    g->add_origins()->set_source("a");
    g->add_origins()->set_source("b");
    cloud_->Put(kGroups, std::move(g));
    auto r = std::make_unique<cdn::Resource>();
    r->set_id("resource-1");
    r->set_folder_id("folder-1");
    r->set_cname("site-1");
    r->set_active(true);
    r->mutable_created_at()->set_seconds(1700000000);
    r->mutable_options()->mutable_slice()->set_enabled(true);
    cloud_->Put(kResources, std::move(r));
  }

  std::unique_ptr<TestCloud> cloud_;
};

std::vector<std::string> Cdn(std::vector<std::string> args) {
  std::vector<std::string> out = {"cdn"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

TEST_F(CdnTest, Origins) {
  RunCases(
      *cloud_,
      {
          {.name = "one origin prints alone",
           .args = Cdn({"origin", "get", "12"}),
           .out = "id: \"12\"\norigin_group_id: \"7\"\nsource: origin-12\nenabled: true\n\n",
           .calls = {{"OriginService/Get", R"({"folder_id":"folder-1","origin_id":"12"})"}}},
          {.name = "two origins print a table with single-line cells",
           .args = Cdn({"origin", "get", "12", "13"}),
           .out = "+----+-----------------+-----------+---------+--------+-------------------------+\n"
                  "| ID | ORIGIN GROUP ID |  SOURCE   | ENABLED | BACKUP |          META           |\n"
                  "+----+-----------------+-----------+---------+--------+-------------------------+\n"
                  "| 12 |               7 | origin-12 | true    | false  | <nil>                   |\n"
                  "| 13 |               7 | origin-13 | true    | false  | website:{name:\"site-a\"} |\n"
                  "+----+-----------------+-----------+---------+--------+-------------------------+\n\n",
           .check_calls = false},
          {.name = "an id takes its sign",
           .args = Cdn({"origin", "get", "+12"}),
           .out_contains = "source: origin-12",
           .calls = {{"OriginService/Get", R"({"folder_id":"folder-1","origin_id":"12"})"}}},
          // Every id is read as a number before the first is fetched.
          {.name = "an id that is no number fails before any call",
           .args = Cdn({"origin", "get", "12", "abc"}),
           .exit_code = 1,
           .out = "",
           .err_contains = "failed to parse origin id 'abc'",
           .calls = {}},
          {.name = "no id",
           .args = Cdn({"origin", "get"}),
           .exit_code = 1,
           .err_contains = "either --id or positional arg are required",
           .calls = {}},
          {.name = "an empty positional id is an id, judged as a number",
           .args = Cdn({"origin", "get", ""}),
           .exit_code = 1,
           .err_contains = "failed to parse origin id ''",
           .calls = {}},
          {.name = "a positional id and --id",
           .args = Cdn({"origin", "get", "5", "--id", "6"}),
           .exit_code = 1,
           .err_contains = "positional argument 'origin' cannot be used together with --id",
           .calls = {}},
          {.name = "list keeps the first --limit origins of the one reply",
           .args = Cdn({"origin", "list", "7", "--limit", "1", "--format", "json"}),
           .out_contains = "\"source\": \"origin-12\"",
           .calls = {{"OriginService/List", R"({"folder_id":"folder-1","origin_group_id":"7"})"}}},
          {.name = "list --limit 0 asks and prints none",
           .args = Cdn({"origin", "list", "--id", "7", "--limit", "0", "--format", "json"}),
           .out = "[]\n\n",
           .calls = {{"OriginService/List", R"({"folder_id":"folder-1","origin_group_id":"7"})"}}},
          {.name = "a negative limit",
           .args = Cdn({"origin", "list", "7", "--limit", "-1"}),
           .exit_code = 1,
           .err_contains = "limit has negative value",
           .calls = {}},
          {.name = "create sends both wrappers, false when not given, and no meta",
           .args = Cdn({"origin", "create", "--group-id", "7", "--source", "a", "--format", "json"}),
           .out_contains = "\"source\": \"a\"",
           .calls =
               {{"OriginService/Create",
                 R"({"folder_id":"folder-1","origin_group_id":"7","source":"a","enabled":false,"backup":false})"}}},
          {.name = "two meta flags",
           .args = Cdn({"origin", "create", "--group-id", "7", "--meta-bucket-name", "b", "--meta-website-name", "c"}),
           .exit_code = 1,
           .err_contains =
               "maximum one of '--meta-bucket-name', '--meta-website-name' or '--meta-balancer-id' should be set",
           .calls = {}},
          {.name = "update replaces the whole origin; an empty meta flag still counts",
           .args =
               Cdn({"origin", "update", "--id", "12", "--source", "b", "--meta-website-name", "", "--format", "json"}),
           .out_contains = "\"source\": \"b\"",
           .calls = {{"OriginService/Update",
                      R"({"folder_id":"folder-1","origin_id":"12","source":"b","meta":{"website":{}}})"}}},
          {.name = "deleting two says so before each",
           .args = Cdn({"origin", "delete", "12", "13"}),
           .out = "",
           .err_contains = "'13' is deleting\n",
           .calls = {{"OriginService/Delete", R"({"folder_id":"folder-1","origin_id":"12"})"},
                     {"OriginService/Delete", R"({"folder_id":"folder-1","origin_id":"13"})"}}},
          {.name = "an id that is no number deletes none of the ones before it",
           .args = Cdn({"origin", "delete", "12", "abc"}),
           .exit_code = 1,
           .out = "",
           .err_contains = "failed to parse origin id 'abc'",
           .calls = {}},
      });
}

TEST_F(CdnTest, OriginGroups) {
  RunCases(
      *cloud_,
      {
          {.name = "the origins of a group in one cell, each without braces",
           .args = Cdn({"origin-group", "list"}),
           .out = "+----+---------+----------+-------------------------+\n"
                  "| ID |  NAME   | USE NEXT |         ORIGINS         |\n"
                  "+----+---------+----------+-------------------------+\n"
                  "|  7 | group-1 | false    | [source:\"a\" source:\"b\"] |\n"
                  "+----+---------+----------+-------------------------+\n\n",
           .calls = {{"OriginGroupService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "create with two origin specs in order, use_next left out",
           .args = Cdn({"origin-group", "create", "g1", "--origin", "source=a", "--origin",
                        "source=b,backup,meta-bucket-name=bk", "--format", "json"}),
           .out_contains = "\"name\": \"g1\"",
           .calls = {{"OriginGroupService/Create",
                      R"({"folder_id":"folder-1","name":"g1","origins":[{"source":"a"},)"
                      R"({"source":"b","backup":true,"meta":{"bucket":{"name":"bk"}}}]})"}}},
          {.name = "a spec with two meta properties",
           .args = Cdn({"origin-group", "create", "g1", "--origin", "source=a,meta-bucket-name=b,meta-balancer-id=c"}),
           .exit_code = 1,
           .err_contains = "flag --origin: maximum one of '--meta-bucket-name', '--meta-website-name' or "
                           "'--meta-balancer-id' should be set",
           .calls = {}},
          {.name = "a spec with an unknown property fails while parsing",
           .args = Cdn({"origin-group", "create", "g1", "--origin", "color=red"}),
           .exit_code = 1,
           .err_contains = "color",
           .calls = {}},
          {.name = "update sends only what was given",
           .args = Cdn({"origin-group", "update", "--id", "7", "--use-next=false", "--name", "", "--format", "json"}),
           .out_contains = "\"id\": \"7\"",
           .calls = {{"OriginGroupService/Update",
                      R"({"folder_id":"folder-1","origin_group_id":"7","use_next":false})"}}},
          {.name = "a tri-state flag takes the next word as its value",
           .args = Cdn({"origin-group", "update", "--id", "7", "--use-next", "--name", "x"}),
           .exit_code = 1,
           .err_contains = "--use-next",
           .calls = {}},
          {.name = "list sends --limit as the page size",
           .args = Cdn({"origin-group", "list", "--limit", "5", "--format", "json"}),
           .out_contains = "\"name\": \"group-1\"",
           .calls = {{"OriginGroupService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
          {.name = "an empty positional id is an id, judged as a number",
           .args = Cdn({"origin-group", "get", ""}),
           .exit_code = 1,
           .err_contains = "failed to parse origin group id ''",
           .calls = {}},
          {.name = "get parses the id",
           .args = Cdn({"origin-group", "get", "x7"}),
           .exit_code = 1,
           .err_contains = "failed to parse origin group id 'x7'",
           .calls = {}},
      });
}

TEST_F(CdnTest, OptionalBoolForms) {
  // --active on create: absent, true, false; a bare flag needs a value.
  const std::vector<std::pair<std::vector<std::string>, std::string>> forms = {
      {{}, ""},
      {{"--active=true"}, R"("active":true,)"},
      {{"--active", "false"}, R"("active":false,)"},
  };
  for (const auto& [flags, active] : forms) {
    std::vector<std::string> args = {"resource", "create", "site-2", "--origin-group-id", "7", "--origin-protocol",
                                     "https", "--format", "json"};
    args.insert(args.end(), flags.begin(), flags.end());
    RunCases(*cloud_, {{.name = "active " + active,
                        .args = Cdn(args),
                        .out_contains = "\"cname\": \"site-2\"",
                        .calls = {{"ResourceService/Create",
                                   R"({"folder_id":"folder-1","cname":"site-2","origin":{"origin_group_id":"7"},)"
                                   R"("origin_protocol":"HTTPS",)" +
                                       active + R"("options":{}})"}}}});
  }
  RunCases(*cloud_, {{.name = "a value that is no boolean",
                      .args = Cdn({"resource", "update", "resource-1", "--active", "maybe"}),
                      .exit_code = 1,
                      .err_contains = "--active",
                      .calls = {}}});
}

TEST_F(CdnTest, Resources) {
  const std::string create_prefix = R"({"folder_id":"folder-1","cname":"site-2",)";
  RunCases(
      *cloud_,
      {
          {.name = "list shows the times and the options in their one-line form, an unset one as <nil>",
           .args = Cdn({"resource", "list"}),
           .out_contains =
               "| resource-1 | site-1 | seconds:1700000000 | <nil>      | true   | slice:{enabled:true} |\n",
           .check_calls = false},
          {.name = "create needs the protocol",
           .args = Cdn({"resource", "create", "site-2", "--origin-group-id", "7"}),
           .exit_code = 1,
           .err_contains = "--origin-protocol is not set",
           .calls = {}},
          {.name = "create needs one origin",
           .args = Cdn({"resource", "create", "site-2", "--origin-protocol", "MATCH"}),
           .exit_code = 1,
           .err_contains = "exactly one of '--origin-group-id', '--origin-custom-source', '--origin-bucket-source' or "
                           "'--origin-balancer-source' should be set, but nothing is set",
           .calls = {}},
          {.name = "a bucket source needs its name",
           .args = Cdn({"resource", "create", "site-2", "--origin-protocol", "http", "--origin-bucket-source", "b1"}),
           .exit_code = 1,
           .err_contains = "bucket name should be set for bucket source",
           .calls = {}},
          {.name = "a balancer source needs its id",
           .args = Cdn({"resource", "create", "site-2", "--origin-protocol", "http", "--origin-balancer-source", "b1"}),
           .exit_code = 1,
           .err_contains = "balancer id should be set for balancer source",
           .calls = {}},
          {.name = "two certificates",
           .args = Cdn({"resource", "create", "site-2", "--origin-protocol", "http", "--origin-custom-source", "s1",
                        "--dont-use-ssl-cert", "--cert-manager-ssl-cert-id", "c1"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--dont-use-ssl-cert', '--lets-encrypt-gcore-ssl-cert' or "
                           "'--cert-manager-ssl-cert-id' should be set",
           .calls = {}},
          {.name = "a custom source, host names and a managed certificate",
           .args = Cdn({"resource", "create", "--cname", "site-2", "--origin-protocol", "http",
                        "--origin-custom-source", "s1", "--secondary-hostnames", "a,b", "--secondary-hostnames", "c",
                        "--cert-manager-ssl-cert-id", "cert-1", "--format", "json"}),
           .out_contains = "\"cname\": \"site-2\"",
           .calls = {{"ResourceService/Create",
                      create_prefix +
                          R"("origin":{"origin_source_params":{"source":"s1"}},)"
                          R"("secondary_hostnames":{"values":["a,b","c"]},"origin_protocol":"HTTP",)"
                          R"("options":{},"ssl_certificate":{"type":"CM","data":{"cm":{"id":"cert-1"}}}})"}}},
          {.name = "a balancer source",
           .args = Cdn({"resource", "create", "site-2", "--origin-protocol", "http", "--origin-balancer-source", "lb",
                        "--origin-balancer-id", "lb-1", "--format", "json"}),
           .out_contains = "\"cname\": \"site-2\"",
           .calls = {{"ResourceService/Create",
                      create_prefix + R"("origin":{"origin_source_params":{"source":"lb","meta":{"balancer":)"
                                      R"({"id":"lb-1"}}}},"origin_protocol":"HTTP","options":{}})"}}},
          {.name = "update: the clear flag of host names, protocol unspecified sends none",
           .args = Cdn({"resource", "update", "resource-1", "--clear-secondary-hostnames", "--origin-protocol",
                        "origin-protocol-unspecified", "--format", "json"}),
           .out_contains = "\"id\": \"resource-1\"",
           .calls = {{"ResourceService/Update",
                      R"({"resource_id":"resource-1","secondary_hostnames":{},"options":{}})"}}},
          {.name = "update: the group id as a wrapper and the certificate choice",
           .args = Cdn({"resource", "update", "--id", "resource-1", "--origin-group-id", "8", "--dont-use-ssl-cert",
                        "--active=false", "--format", "json"}),
           .out_contains = "\"id\": \"resource-1\"",
           .calls = {{"ResourceService/Update",
                      R"({"resource_id":"resource-1","origin_group_id":"8","options":{},"active":false,)"
                      R"("ssl_certificate":{"type":"DONT_USE"}})"}}},
          {.name = "update: a certificate switch given as false still counts in the rule",
           .args = Cdn({"resource", "update", "--id", "resource-1", "--dont-use-ssl-cert=false",
                        "--cert-manager-ssl-cert-id", "cert-1"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--dont-use-ssl-cert', '--lets-encrypt-gcore-ssl-cert' or "
                           "'--cert-manager-ssl-cert-id' should be set",
           .calls = {}},
          {.name = "update: the clear flag of host names given as false still counts in the rule",
           .args = Cdn({"resource", "update", "resource-1", "--clear-secondary-hostnames=false", "--secondary-hostnames",
                        "a"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--secondary-hostnames' or '--clear-secondary-hostnames' should be set",
           .calls = {}},
          {.name = "update: both host-name flags",
           .args =
               Cdn({"resource", "update", "resource-1", "--secondary-hostnames", "a", "--clear-secondary-hostnames"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--secondary-hostnames' or '--clear-secondary-hostnames' should be set",
           .calls = {}},
          {.name = "update with no id",
           .args = Cdn({"resource", "update", "--active=true"}),
           .exit_code = 1,
           .err_contains = "either --id or positional arg are required",
           .calls = {}},
          {.name = "get --no-options",
           .args = Cdn({"resource", "get", "resource-1", "--no-options"}),
           .out_contains = "cname: site-1\n",
           .calls = {{"ResourceService/Get", R"({"resource_id":"resource-1"})"}}},
          {.name = "an empty positional id is an id: the call is made with it",
           .args = Cdn({"resource", "get", ""}),
           .exit_code = 1,
           .err_contains = "not found",
           .calls = {{"ResourceService/Get", "{}"}}},
          {.name = "list --no-options shows <nil> options",
           .args = Cdn({"resource", "list", "--no-options", "--limit", "3"}),
           .out_contains = "| <nil>   |",
           .calls = {{"ResourceService/List", R"({"folder_id":"folder-1","page_size":"3"})"}}},
          {.name = "provider CNAME of the folder",
           .args = Cdn({"resource", "get-provider-cname"}),
           .out = "cname: " + tests::testcloud::CdnHandlers::ProviderCName("folder-1") + "\nfolder_id: folder-1\n\n",
           .calls = {{"ResourceService/GetProviderCName", R"({"folder_id":"folder-1"})"}}},
          {.name = "delete",
           .args = Cdn({"resource", "delete", "resource-1"}),
           .out = "",
           .calls = {{"ResourceService/Delete", R"({"resource_id":"resource-1"})"}}},
      });
}

// The key reaches neither the logged command line nor the logged requests
// and results.
TEST_F(CdnTest, SecureKeyStaysOutOfLogs) {
  const std::string key = "url-signing-key-1";
  RunCases(*cloud_, {
      {.name = "create",
       .args = Cdn({"resource", "create", "site-3", "--origin-group-id", "7", "--origin-protocol", "https",
                    "--secure-key", key, "--enable-ip-url-signing", "--debug", "--format", "json"}),
       .out_contains = "\"cname\": \"site-3\"",
       .check_calls = false,
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {{"URL-signing key", key}}},
      {.name = "update",
       .args = Cdn({"resource", "update", "resource-1", "--secure-key", key, "--clear-secure-key", "--debug"}),
       .out_contains = "id: resource-1",
       .calls = {{"ResourceService/Update",
                  R"({"resource_id":"resource-1","options":{"secure_key":{"enabled":true,"key":")" + key +
                      R"(","type":"DISABLE_IP_SIGNING"}}})"}},
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {{"URL-signing key", key}}},
  });
}

TEST_F(CdnTest, CacheAndProvider) {
  RunCases(*cloud_, {
      {.name = "purge needs a path or --all",
       .args = Cdn({"cache", "purge", "--resource-id", "r1"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--path' or '--all' should be set, but nothing is set",
       .calls = {}},
      {.name = "purge with both",
       .args = Cdn({"cache", "purge", "--resource-id", "r1", "--path", "/a", "--all"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--path' or '--all' should be set, but '--path' and '--all' are set",
       .calls = {}},
      {.name = "purge two paths in order prints nothing",
       .args = Cdn({"cache", "purge", "--resource-id", "r1", "--path", "/a", "--path", "/b"}),
       .out = "",
       .calls = {{"CacheService/Purge", R"({"resource_id":"r1","paths":["/a","/b"]})"}}},
      // --all=false passes the rule alone, but a purge of no paths would purge
      // every path: refused before any call.
      {.name = "purge --all=false alone purges nothing",
       .args = Cdn({"cache", "purge", "--resource-id", "r1", "--all=false"}),
       .exit_code = 1,
       .err_contains = "nothing to purge: --all is false and no --path is given",
       .calls = {}},
      {.name = "purge --all=false beside a path counts in the rule",
       .args = Cdn({"cache", "purge", "--resource-id", "r1", "--all=false", "--path", "/a"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--path' or '--all' should be set, but '--path' and '--all' are set",
       .calls = {}},
      {.name = "purge --async prints the operation",
       .args = Cdn({"cache", "purge", "--resource-id", "r1", "--all", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"CacheService/Purge", R"({"resource_id":"r1"})"}}},
      {.name = "prefetch without paths",
       .args = Cdn({"cache", "prefetch", "--resource-id", "r1"}),
       .out = "",
       .calls = {{"CacheService/Prefetch", R"({"resource_id":"r1"})"}}},
      {.name = "activate",
       .args = Cdn({"provider", "activate", "--type", "provider-1"}),
       .out = "",
       .calls = {{"ProviderService/Activate", R"({"folder_id":"folder-1","provider_type":"provider-1"})"}}},
      {.name = "list-activated",
       .args = Cdn({"provider", "list-activated"}),
       .out = "providers:\n  - provider-1\n\n",
       .calls = {{"ProviderService/ListActivated", R"({"folder_id":"folder-1"})"}}},
      {.name = "list-activated --limit 0",
       .args = Cdn({"provider", "list-activated", "--limit", "0", "--format", "json"}),
       .out_contains = "{",
       .check_calls = false},
      {.name = "list-activated with a negative limit",
       .args = Cdn({"provider", "list-activated", "--limit", "-2"}),
       .exit_code = 1,
       .err_contains = "limit has negative value",
       .calls = {}},
  });
}

}  // namespace
}  // namespace oru::testing
