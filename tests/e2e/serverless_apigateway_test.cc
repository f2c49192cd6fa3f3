// The serverless api-gateway commands and their websocket connections end
// to end against the test cloud, with the requests each sends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/serverless_handlers.h"
#include "zarvok/cloud/logging/v1/log_group.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/serverless/apigateway/v1/apigateway.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::ServerlessHandlers;
using tests::testcloud::TestCloud;
namespace gw = ::zarvok::cloud::serverless::apigateway::v1;

// The full service name is the key gateways are stored under in the test cloud. Expected calls
// shorten it to its last part, as in ApiGatewayService/List.
constexpr char kGateways[] = "zarvok.cloud.serverless.apigateway.v1.ApiGatewayService";
// A specification without a final line end, so anything added shows.
constexpr char kSpec[] = "openapi: 3.0.0\ninfo:\n  title: t";

// Fits a message that has an id, a name and a folder_id. The default folder f1 is the one Gw
// passes as --folder-id, so what is stored with it is found by a lookup by name. The caller owns
// the result and can fill in more fields before handing it to Put.
template <class M>
std::unique_ptr<M> Named(const std::string& id, const std::string& name, const std::string& folder = "f1") {
  auto m = std::make_unique<M>();
  m->set_id(id);
  m->set_name(name);
  m->set_folder_id(folder);
  return m;
}

// googletest builds a new fixture for each test, so a gateway deleted or changed in one test is
// back in the next. Within a test the cases share one cloud, and several of them rely on what an
// earlier case stored, so their order matters.
class ServerlessApiGatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    serverless_ = ServerlessHandlers::Install(*cloud_);
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    // Gateways live in f1. Folder f2 is there for --log-folder-name folder-b, which must come out
    // as f2. Both folders belong to c1, the cloud Gw names. They are built by hand because a
    // folder is placed by its cloud id, not by the folder id that Named sets.
    for (auto [id, name] : {std::pair{"f1", "folder-a"}, std::pair{"f2", "folder-b"}}) {
      auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
      folder->set_id(id);
      folder->set_name(name);
      folder->set_cloud_id("c1");
      cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
    }
    // Names and ids differ in these resources, so net-1 in a request shows that the name net-a was
    // looked up and not passed through.
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", Named<zarvok::cloud::vpc::v1::Network>("net-1", "net-a"));
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", Named<zarvok::cloud::vpc::v1::Subnet>("subnet-1", "sub-a"));
    // A second subnet lets a case check order: --subnet-name sub-b,sub-a must give subnet-2 before
    // subnet-1.
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", Named<zarvok::cloud::vpc::v1::Subnet>("subnet-2", "sub-b"));
    cloud_->Put("zarvok.cloud.logging.v1.LogGroupService", Named<zarvok::cloud::logging::v1::LogGroup>("lg-1", "logs-a"));

    // The variable x is 1 on the gateway and 2 in its canary, so a request shows which side a
    // value came from. Rolling back must leave x at 1, and releasing must send 2.
    auto a = Named<gw::ApiGateway>("gw1", "gateway-a");
    a->set_status(gw::ApiGateway::ACTIVE);
    a->set_description("first");
    (*a->mutable_variables())["x"].set_int_value(1);
    // The weight must not be zero here, or the rollback case could not tell a weight it reset from
    // one that was zero all along.
    a->mutable_canary()->set_weight(10);
    (*a->mutable_canary()->mutable_variables())["x"].set_int_value(2);
    // The rollback and release cases expect this network and the description in their requests,
    // which shows that the command sends back what it read from the stored gateway.
    a->mutable_connectivity()->set_network_id("net-1");
    // Put takes the message over and leaves the pointer null, so the gateway must be complete by
    // this point.
    cloud_->Put(kGateways, std::move(a));
    // This gateway has no canary, which the last case of DomainsAndCanary needs for its error.
    // With no other fields set, its whole text form stays short enough to compare in
    // EverydayVerbs.
    auto b = Named<gw::ApiGateway>("gw2", "gateway-b");
    b->set_status(gw::ApiGateway::ACTIVE);
    cloud_->Put(kGateways, std::move(b));

    dir_ = MakeTempDir();
    spec_ = dir_ + "/spec.yaml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a command reads it.
    std::ofstream(spec_) << kSpec;
  }

  // Members are destroyed in reverse order, so the fixture lets go of the two handler pointers
  // below before the cloud they were installed on goes away.
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<ServerlessHandlers> serverless_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
  // New for each test. It also receives the FIFO and the websocket payload. No test creates
  // missing.yaml in it, which the case of an unreadable spec relies on.
  std::string dir_;
  std::string spec_;
};

// Puts the folder and cloud flags after the caller's arguments, so the verb must be the first of
// them: {"list", "--limit", "5"} becomes serverless api-gateway list --limit 5 --folder-id f1
// --cloud-id c1. Cases that test the aliases sls and gw write their arguments out instead.
std::vector<std::string> Gw(std::vector<std::string> args) {
  std::vector<std::string> out = {"serverless", "api-gateway"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "f1", "--cloud-id", "c1"});
  return out;
}

// The spec text as it stands in a request's JSON.
const char kSpecJSON[] = R"("openapi_spec":"openapi: 3.0.0\ninfo:\n  title: t")";

// Shared by list and by get of two gateways. It shows both gateways as SetUp stores them, so a
// case that compares against it must run before a gateway is deleted or renamed. The blank line at
// the end is part of the output.
const char kTable[] =
    "+-----+-----------+-----------+--------+\n"
    "| ID  |   NAME    | FOLDER ID | STATUS |\n"
    "+-----+-----------+-----------+--------+\n"
    "| gw1 | gateway-a | f1        | ACTIVE |\n"
    "| gw2 | gateway-b | f1        | ACTIVE |\n"
    "+-----+-----------+-----------+--------+\n\n";

// The access binding listed by the last case is the one the case before it adds. The deletions
// come after the whole list because the tables need both gateways.
TEST_F(ServerlessApiGatewayTest, EverydayVerbs) {
  // Page sizes are quoted in the expected requests because the JSON form of protobuf writes 64-bit
  // integers as strings. With no --limit, list-access-bindings asks for a page of 1000.
  RunCases(*cloud_, {
      {.name = "list asks for one page of --limit",
       .args = Gw({"list", "--limit", "5"}),
       .out = kTable,
       .calls = {{"ApiGatewayService/List", R"({"folder_id":"f1","page_size":"5"})"}}},
      {.name = "list takes no arguments: a word is an unknown command",
       .args = Gw({"list", "x"}),
       .exit_code = 1,
       .err_contains = "ERROR: unknown command \"x\" for \"oru serverless api-gateway list\"\n\nUsage: ",
       .calls = {}},
      {.name = "get of two prints the table, by the alias gw",
       .args = {"sls", "gw", "get", "gw1", "gateway-b", "--folder-id", "f1"},
       .out = kTable,
       .check_calls = false},
      {.name = "get of one prints it whole",
       .args = Gw({"show", "--id", "gw2"}),
       .out = "id: gw2\nfolder_id: f1\nname: gateway-b\nstatus: ACTIVE\n\n",
       .calls = {{"ApiGatewayService/Get", R"({"api_gateway_id":"gw2"})"}}},
      {.name = "list-operations asks for one page",
       .args = Gw({"list-operations", "--id", "gw1", "--limit", "3"}),
       .out_contains = "ID",
       .calls = {{"ApiGatewayService/ListOperations", R"({"api_gateway_id":"gw1","page_size":"3"})"}}},
      {.name = "add-access-binding sends one delta",
       .args = Gw({"add-access-binding", "--id", "gw1", "--role", "viewer", "--subject", "userAccount:u1"}),
       .calls = {{"ApiGatewayService/UpdateAccessBindings",
                  R"({"resource_id":"gw1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                  R"({"role_id":"viewer","subject":{"id":"u1","type":"userAccount"}}}]})"}}},
      {.name = "list-access-bindings asks for one page",
       .args = Gw({"list-access-bindings", "--id", "gw1"}),
       .out_contains = "viewer",
       .calls = {{"ApiGatewayService/ListAccessBindings", R"({"resource_id":"gw1","page_size":"1000"})"}}},
  });
  // Removes gw2 and leaves gw1, which is why another gateway must be stored before two can be
  // deleted together.
  auto one = RunCase(*cloud_, {.args = Gw({"delete", "gw2"})});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  // A single deletion prints no progress line, unlike the deletion of two below.
  EXPECT_EQ(one.err.find("is deleting"), std::string::npos) << one.err;
  // Two deletions: a line before each, the argument as typed.
  cloud_->Put(kGateways, Named<gw::ApiGateway>("gw3", "gateway-c"));
  // Forgets the requests recorded so far, so that the deletion of gw2 cannot add to the count of
  // two checked at the end.
  cloud_->ClearCalls();
  // One argument is a name and the other an id. The message for the first must say gateway-a
  // although the gateway deleted is gw1.
  auto two = RunCase(*cloud_, {.args = Gw({"delete", "gateway-a", "gw3"})});
  EXPECT_EQ(two.exit_code, 0) << two.err;
  EXPECT_NE(two.err.find("'gateway-a' is deleting\n"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("'gw3' is deleting\n"), std::string::npos) << two.err;
  EXPECT_EQ(CountCalls(*cloud_, "ApiGatewayService/Delete"), 2u);
}

// Many cases create a gateway with the same name, gateway-c, and all of them must succeed. None
// looks that name up afterwards, so the copies do not disturb one another.
TEST_F(ServerlessApiGatewayTest, CreateRequests) {
  const std::string spec = spec_;
  // Builds a create command that differs from the plain one by the given flags alone, so its
  // expected request is request("") plus what those flags add.
  auto create = [&](std::vector<std::string> args) {
    std::vector<std::string> all = {"create", "gateway-c", "--spec", spec, "--async", "--format", "json"};
    all.insert(all.end(), args.begin(), args.end());
    return Gw(all);
  };
  // The rest goes straight after the spec field, so it must be empty or begin with its own comma:
  // ,"log_options":{"disabled":true} closes into a valid object, while the same text without the
  // comma would not.
  auto request = [](const std::string& rest) {
    return std::string(R"({"folder_id":"f1","name":"gateway-c",)") + kSpecJSON + rest + "}";
  };
  // A FIFO whose writer waits for the run that reads it.
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer must run in the
  // background. Its streams point to /dev/null so that it does not hold the pipes of RunBash open.
  // The inner sh does the opening, which puts the wait under timeout; a redirect in the outer
  // shell would block before timeout had started. The spec is written once, so a single case can
  // read the FIFO.
  RunBash("((exec </dev/null >/dev/null 2>&1; timeout " + std::to_string(kHangGuard.count()) + " sh -c 'cat " + spec +
          " > " + dir_ + "/fifo') &)");
  // In the case of typed variables, integer is tried first, then double, then boolean, and text is
  // what remains. So h=0 is an integer, and g, one above the largest signed 64-bit integer, falls
  // through to double. Hexadecimal 0x1p-2 is 0.25, and -Inf is a double that JSON writes as a
  // string. TRUE is a boolean but tRuE is text, and the leading space keeps j from being a number.
  // The pair k=a=b splits at its first equals sign, leaving a=b as the value.
  RunCases(*cloud_, {
      {.name = "without --spec nothing is called",
       .args = Gw({"create", "gateway-c"}),
       .exit_code = 1,
       .err_contains = "Openapi specification required",
       .calls = {}},
      {.name = "a spec file that cannot be read",
       .args = Gw({"create", "gateway-c", "--spec", dir_ + "/missing.yaml"}),
       .exit_code = 1,
       .err_contains = "missing.yaml",
       .calls = {}},
      {.name = "an empty --spec names no file and fails on the read",
       .args = Gw({"create", "gateway-c", "--spec", ""}),
       .exit_code = 1,
       .err_contains = "cannot open \"\": no such file or directory",
       .calls = {}},
      {.name = "a spec through a pipe, as /dev/stdin",
       .args = Gw({"create", "gateway-c", "--spec", "/dev/stdin", "--async", "--format", "json"}),
       .stdin_text = kSpec,
       .out_contains = "\"done\": true",
       .calls = {{"ApiGatewayService/Create", request("")}}},
      {.name = "a spec from a FIFO",
       .args = Gw({"create", "gateway-c", "--spec", dir_ + "/fifo", "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"ApiGatewayService/Create", request("")}}},
      {.name = "the spec sent as it is, the name empty when none is given",
       .args = Gw({"create", "--spec", spec, "--description", "d", "--labels", "k=v", "--async"}),
       .out_contains = "done: true",
       .calls = {{"ApiGatewayService/Create", std::string(R"({"folder_id":"f1","description":"d","labels":{"k":"v"},)") +
                                                  kSpecJSON + "}"}}},
      {.name = "variables take the first type their text fits",
       .args = create({"--variables", "a=1,b=1.5,c=true,d=yes,e=1e3,f=+7,g=9223372036854775808,h=0,i=tRuE,j= 1,"
                                      "k=a=b,l=TRUE,m=0x1p-2,n=-Inf"}),
       .out_contains = "\"done\": true",
       .calls = {{"ApiGatewayService/Create",
                  request(R"(,"variables":{"a":{"int_value":"1"},"b":{"double_value":1.5},"c":{"bool_value":true},)"
                          R"("d":{"string_value":"yes"},"e":{"double_value":1000},"f":{"int_value":"7"},)"
                          R"("g":{"double_value":9223372036854775808},"h":{"int_value":"0"},)"
                          R"("i":{"string_value":"tRuE"},"j":{"string_value":" 1"},"k":{"string_value":"a=b"},)"
                          R"("l":{"bool_value":true},"m":{"double_value":0.25},"n":{"double_value":"-Infinity"}})")}}},
      {.name = "a weight without canary variables sends no canary",
       .args = create({"--canary-weight", "20"}),
       .out_contains = "\"done\": true",
       .calls = {{"ApiGatewayService/Create", request("")}}},
      {.name = "canary variables make the canary with the weight",
       .args = create({"--canary-weight", "20", "--canary-variables", "x=2"}),
       .out_contains = "\"done\": true",
       .calls = {{"ApiGatewayService/Create",
                  request(R"(,"canary":{"weight":"20","variables":{"x":{"int_value":"2"}}})")}}},
      {.name = "a network name replaces the id; subnet names follow the ids in order",
       .args = create({"--network-id", "net-given", "--network-name", "net-a", "--subnet-id", "s-given",
                       "--subnet-name", "sub-b,sub-a"}),
       .out_contains = "\"done\": true",
       .calls = {{"NetworkService/List", ""},
                 {"SubnetService/List", ""},
                 {"SubnetService/List", ""},
                 {"ApiGatewayService/Create",
                  request(R"(,"connectivity":{"network_id":"net-1","subnet_id":["s-given","subnet-2","subnet-1"]})")}}},
      {.name = "--no-logging alone",
       .args = create({"--no-logging"}),
       .out_contains = "\"done\": true",
       .calls = {{"ApiGatewayService/Create", request(R"(,"log_options":{"disabled":true})")}}},
      {.name = "--min-log-level alone sends no destination",
       .args = create({"--min-log-level", "info"}),
       .out_contains = "\"done\": true",
       .calls = {{"ApiGatewayService/Create", request(R"(,"log_options":{"min_level":"INFO"})")}}},
      {.name = "a log group by name",
       .args = create({"--log-group-name", "logs-a"}),
       .out_contains = "\"done\": true",
       .calls = {{"LogGroupService/List", ""},
                 {"ApiGatewayService/Create", request(R"(,"log_options":{"log_group_id":"lg-1"})")}}},
      {.name = "a log folder by name, in the cloud",
       .args = create({"--log-folder-name", "folder-b"}),
       .out_contains = "\"done\": true",
       .calls = {{"FolderService/List", ""},
                 {"ApiGatewayService/Create", request(R"(,"log_options":{"folder_id":"f2"})")}}},
      {.name = "two log destinations, one of them empty",
       .args = create({"--log-group-id", "lg-1", "--log-folder-id", ""}),
       .exit_code = 1,
       .err_contains = "maximum one of '--log-group-id', '--log-group-name', '--log-folder-id' or "
                       "'--log-folder-name' should be set",
       .calls = {}},
      {.name = "an unknown network name",
       .args = create({"--network-name", "nope"}),
       .exit_code = 1,
       .err_contains = "nope",
       .check_calls = false},
  });
  // Earlier cases did create gateways, so zero holds because the record covers the last case
  // alone. That case fails while looking up the network, before anything is created.
  EXPECT_EQ(CountCalls(*cloud_, "ApiGatewayService/Create"), 0u);
}

// Order matters here. The update by name renames gateway-a to gateway-z, so later cases address
// gw1 by its id. The same update stores the text that get-spec prints: SetUp gives gw1 no spec,
// and an earlier case updates it with an empty one.
TEST_F(ServerlessApiGatewayTest, UpdateAndSpec) {
  // The JSON form of a field mask is one string of camelCase paths, hence openapiSpec in the mask
  // beside openapi_spec in the message. The paths are expected in alphabetical order, whatever the
  // order of the flags. A positional gateway is tried as an id first and then looked up by name,
  // so gateway-a costs a Get and a List before the Update, while --id gw1 goes straight to it.
  RunCases(*cloud_, {
      {.name = "nothing to update",
       .args = Gw({"update", "--id", "gw1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "an empty --spec is masked and sends no text",
       .args = Gw({"update", "--id", "gw1", "--spec", "", "--description", "d", "--async"}),
       .out_contains = "done: true",
       .calls = {{"ApiGatewayService/Update",
                  R"({"api_gateway_id":"gw1","update_mask":"description,openapiSpec","description":"d"})"}}},
      // Its value is the options' `disabled`: given as false it sends the
      // path with no options, which resets them.
      {.name = "--no-logging=false sends the log options' path",
       .args = Gw({"update", "--id", "gw1", "--no-logging=false", "--async"}),
       .out_contains = "done: true",
       .calls = {{"ApiGatewayService/Update", R"({"api_gateway_id":"gw1","update_mask":"logOptions"})"}}},
      // The weight builds no canary: alone it would mask the canary with
      // nothing under it and remove the stored one.
      {.name = "a weight alone is refused",
       .args = Gw({"update", "--id", "gw1", "--canary-weight", "20", "--async"}),
       .exit_code = 1,
       .err_contains = "'--canary-variables' should be set with '--canary-weight'",
       .calls = {}},
      {.name = "a weight with canary variables sends the canary",
       .args = Gw({"update", "--id", "gw1", "--canary-weight", "20", "--canary-variables", "x=3", "--async"}),
       .out_contains = "done: true",
       .calls = {{"ApiGatewayService/Update",
                  R"({"api_gateway_id":"gw1","update_mask":"canary",)"
                  R"("canary":{"weight":"20","variables":{"x":{"int_value":"3"}}}})"}}},
      {.name = "the spec, log options and connectivity by name",
       .args = Gw({"update", "gateway-a", "--spec", spec_, "--new-name", "gateway-z", "--subnet-name", "sub-a",
                   "--min-log-level", "warn", "--variables", "y=s", "--format", "json"}),
       .out_contains = "\"name\": \"gateway-z\"",
       .calls = {{"ApiGatewayService/Get", ""},
                 {"ApiGatewayService/List", ""},
                 {"SubnetService/List", ""},
                 {"ApiGatewayService/Update",
                  std::string(R"({"api_gateway_id":"gw1","update_mask":"connectivity,logOptions,name,openapiSpec,)"
                              R"(variables","name":"gateway-z",)") +
                      kSpecJSON +
                      R"(,"connectivity":{"subnet_id":["subnet-1"]},"log_options":{"min_level":"WARN"},)"
                      R"("variables":{"y":{"string_value":"s"}}})"}}},
      {.name = "get-spec prints the text exactly as kept",
       .args = Gw({"get-spec", "gw1"}),
       .out = kSpec,
       .check_calls = false},
      {.name = "get-spec in yaml shows the message",
       .args = Gw({"get-spec", "--id", "gw1", "--format", "yaml"}),
       .out_contains = "api_gateway_id: gw1",
       .calls = {{"ApiGatewayService/GetOpenapiSpec", R"({"api_gateway_id":"gw1"})"}}},
  });
}

// The domain id gw1-domain-1 comes from the add-domain case, so the removal must follow it.
// Rollback must come before release: it keeps the canary, while release masks the canary and sends
// none, which removes it.
TEST_F(ServerlessApiGatewayTest, DomainsAndCanary) {
  // Both canary commands read the gateway, change it and send it back, so name, description and
  // connectivity travel along although the mask does not list them. After the rollback the canary
  // has x=2 and no weight in the JSON, because zero is left out there. The release that follows
  // still finds this canary, so a weight of 0 does not count as having none. It then moves x=2
  // into the gateway's own variables in place of 1.
  RunCases(*cloud_, {
      {.name = "add-domain by the short flags",
       .args = Gw({"add-domain", "--id", "gw1", "-d", "api.example.test", "-c", "cert-1", "--async"}),
       .out_contains = "done: true",
       .calls = {{"ApiGatewayService/AddDomain",
                  R"({"api_gateway_id":"gw1","domain_name":"api.example.test","certificate_id":"cert-1"})"}}},
      {.name = "remove-domain of the domain attached",
       .args = Gw({"remove-domain", "--id", "gw1", "--domain-id", "gw1-domain-1"}),
       .calls = {{"ApiGatewayService/RemoveDomain", R"({"api_gateway_id":"gw1","domain_id":"gw1-domain-1"})"}}},
      {.name = "rollback-canary keeps the canary's variables at weight 0",
       .args = Gw({"rollback-canary", "--id", "gw1", "--async"}),
       .out_contains = "done: true",
       .calls = {{"ApiGatewayService/Get", R"({"api_gateway_id":"gw1"})"},
                 {"ApiGatewayService/Update",
                  R"({"api_gateway_id":"gw1","update_mask":"canary","name":"gateway-a","description":"first",)"
                  R"("connectivity":{"network_id":"net-1"},"variables":{"x":{"int_value":"1"}},)"
                  R"("canary":{"variables":{"x":{"int_value":"2"}}}})"}}},
      {.name = "release-canary makes the canary's variables the gateway's",
       .args = Gw({"release-canary", "gateway-a", "--format", "json"}),
       .out_contains = "\"int_value\": \"2\"",
       .calls = {{"ApiGatewayService/Get", ""},
                 {"ApiGatewayService/List", ""},
                 {"ApiGatewayService/Get", R"({"api_gateway_id":"gw1"})"},
                 {"ApiGatewayService/Update",
                  R"({"api_gateway_id":"gw1","update_mask":"canary,variables","name":"gateway-a",)"
                  R"("description":"first","connectivity":{"network_id":"net-1"},)"
                  R"("variables":{"x":{"int_value":"2"}}})"}}},
      {.name = "a gateway without a canary is reported",
       .args = Gw({"release-canary", "--id", "gw2"}),
       .exit_code = 1,
       .err_contains = "api-gateway 'gw2' has no canary release",
       .calls = {{"ApiGatewayService/Get", R"({"api_gateway_id":"gw2"})"}}},
  });
}

// Adds stored connections to the gateways of the base fixture. There are five because the cases
// disconnect all of them, and a connection is closed once at most. The name conn-9 is left unused
// for the case of an unknown connection.
class WebsocketTest : public ServerlessApiGatewayTest {
 protected:
  void SetUp() override {
    // Must come first: it creates the handlers that the loop stores connections in. This override
    // replaces the base SetUp, so without the call serverless_ would be null.
    ServerlessApiGatewayTest::SetUp();
    for (const char* id : {"conn-1", "conn-2", "conn-3", "conn-4", "conn-5"}) {
      ServerlessHandlers::Connection c;
      c.set_id(id);
      c.set_gateway_id("gw1");
      serverless_->PutConnection(c);
    }
  }
};

// Unlike Gw, adds no folder or cloud flags, since a connection is addressed by its id alone:
// {"close", "conn-2"} becomes serverless api-gateway websocket close conn-2.
std::vector<std::string> Ws(std::vector<std::string> args) {
  std::vector<std::string> out = {"serverless", "api-gateway", "websocket"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// The sends go to conn-1, so the case that disconnects it has to stay after them.
TEST_F(WebsocketTest, GetSendDisconnect) {
  const std::string file = dir_ + "/payload.bin";
  // The file holds four characters that are themselves valid Base64 for "hi", so decoding it by
  // mistake would show. Sent as they are, the four bytes appear in the request's JSON as YUdrPQ==,
  // because protobuf encodes bytes once more. The same text given through --data is decoded first
  // and appears as aGk=. A line end in the file would change the expected value.
  std::ofstream(file) << "aGk=";
  // The refused sends fix the order of the checks: a wrong type is reported even when the source
  // is missing too, and bad flags or bad Base64 end the command before a request is made. The
  // first send leaves its calls unchecked here; its message is examined after the list.
  RunCases(
      *cloud_,
      {
          {.name = "get of two prints the table",
           .args = Ws({"get", "conn-1", "conn-2"}),
           .out = "+--------+------------+\n"
                  "|   ID   | GATEWAY ID |\n"
                  "+--------+------------+\n"
                  "| conn-1 | gw1        |\n"
                  "| conn-2 | gw1        |\n"
                  "+--------+------------+\n\n",
           .check_calls = false},
          {.name = "get of one by the alias ws",
           .args = {"sls", "gw", "ws", "show", "--id", "conn-1"},
           .out = "id: conn-1\ngateway_id: gw1\n\n",
           .calls = {{"ConnectionService/Get", R"({"connection_id":"conn-1"})"}}},
          {.name = "an empty positional id is an id: the call is made with it",
           .args = Ws({"get", ""}),
           .exit_code = 1,
           .err_contains = "not found",
           .calls = {{"ConnectionService/Get", "{}"}}},
          {.name = "a positional id beside --id",
           .args = Ws({"get", "conn-1", "--id", "conn-2"}),
           .exit_code = 1,
           .err_contains = "positional argument 'connection' cannot be used together with --id",
           .calls = {}},
          {.name = "text from --data, the type in any case",
           .args = Ws({"send", "conn-1", "--type", "text", "--data", "hi"}),
           .out = "{}\n\n",
           .check_calls = false},
          {.name = "binary --data is decoded",
           .args = Ws({"send", "conn-1", "-t", "Binary", "-d", "aGk="}),
           .out = "{}\n\n",
           .calls = {{"ConnectionService/Send", R"({"connection_id":"conn-1","data":"aGk=","type":"BINARY"})"}}},
          {.name = "a binary file is sent unchanged",
           .args = Ws({"send", "conn-1", "-t", "BINARY", "-f", file}),
           .out = "{}\n\n",
           .calls = {{"ConnectionService/Send", R"({"connection_id":"conn-1","data":"YUdrPQ==","type":"BINARY"})"}}},
          {.name = "invalid base64",
           .args = Ws({"send", "conn-1", "-t", "BINARY", "-d", "a!"}),
           .exit_code = 1,
           .err_contains = "failed to send data to connection\ninvalid Base64 at byte",
           .calls = {}},
          {.name = "two sources",
           .args = Ws({"send", "conn-1", "--data", "x", "--file", file}),
           .exit_code = 1,
           .err_contains = "only one of [data, file, stdin] flags should be specified",
           .calls = {}},
          {.name = "a wrong type comes before the missing source",
           .args = Ws({"send", "conn-1", "--type", "json"}),
           .exit_code = 1,
           .err_contains = "Unknown value of type. Type should be TEXT or BINARY.",
           .calls = {}},
          {.name = "no source",
           .args = Ws({"send", "conn-1"}),
           .exit_code = 1,
           .err_contains = "one of [data, file, stdin] flags should be specified",
           .calls = {}},
          {.name = "no id",
           .args = Ws({"send", "--data", "x"}),
           .exit_code = 1,
           .err_contains = "failed to send data to connection\neither --id or positional arg are required",
           .calls = {}},
          {.name = "an unknown connection: the call error as it is",
           .args = Ws({"send", "conn-9", "--data", "x"}),
           .exit_code = 1,
           .err_contains = "Connection conn-9 not found",
           .check_calls = false},
          {.name = "disconnect of one",
           .args = Ws({"close", "conn-2"}),
           .out = "{}\n\n",
           .calls = {{"ConnectionService/Disconnect", R"({"connection_id":"conn-2"})"}}},
          {.name = "disconnect of two with --format yaml prints both empty responses",
           .args = Ws({"disconnect", "conn-1", "conn-3", "--format", "yaml"}),
           .out = "- {}\n- {}\n\n",
           .calls = {{"ConnectionService/Disconnect", R"({"connection_id":"conn-1"})"},
                     {"ConnectionService/Disconnect", R"({"connection_id":"conn-3"})"}}},
          {.name = "disconnect of two in the text format prints both empty responses as YAML",
           .args = Ws({"disconnect", "conn-4", "conn-5"}),
           .out = "- {}\n- {}\n\n",
           .calls = {{"ConnectionService/Disconnect", R"({"connection_id":"conn-4"})"},
                     {"ConnectionService/Disconnect", R"({"connection_id":"conn-5"})"}}},
      });
  // Stops the test when nothing was sent, since the next lines read the first element. That
  // element belongs to the text case, the first one here that sends.
  ASSERT_GE(serverless_->Sent().size(), 1u);
  EXPECT_EQ(serverless_->Sent()[0].data(), "hi");
  // The command was given the type in lower case, so this shows that it was mapped to the enum
  // value.
  EXPECT_EQ(serverless_->Sent()[0].type(), ServerlessHandlers::SendRequest::TEXT);
}

// One message per line, each answered before the next; a carriage return
// before the line end dropped, an empty line sent empty, a last line without
// a line end sent too.
TEST_F(WebsocketTest, SendLinesOfStandardInput) {
  // An empty --data beside --stdin does not count as a second source, unlike the pair --data x and
  // --file refused in the test above. The input splits into "a\r", "" and "b", which gives the
  // three messages expected below.
  auto run = RunCase(*cloud_, {.args = Ws({"send", "conn-1", "--data", "", "--stdin"}), .stdin_text = "a\r\n\nb"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Sending lines prints nothing on success, where a single send prints {}.
  EXPECT_EQ(run.out, "");
  std::vector<std::string> sent;
  for (const auto& r : serverless_->Sent()) sent.push_back(r.data());
  // Comparing the whole list checks the order as well as the number of messages. It works because
  // the handlers are new for this test and hold no earlier messages.
  EXPECT_EQ(sent, (std::vector<std::string>{"a", "", "b"}));

  // A bad line stops there; the lines before it stay sent.
  auto bad = RunCase(*cloud_, {.args = Ws({"send", "conn-1", "-l", "-t", "binary"}), .stdin_text = "YQ==\n!!\nYg==\n"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("failed to send data to connection\ninvalid Base64"), std::string::npos) << bad.err;
  // Messages add up over the runs of a test: three from the first run and one from this one. Had
  // the command skipped the bad line and gone on, Yg== would have made it five.
  ASSERT_EQ(serverless_->Sent().size(), 4u);
  // The decoded byte is what arrives, not the text YQ== that was read.
  EXPECT_EQ(serverless_->Sent()[3].data(), "a");

  // The line bound: 65535 bytes pass with a line end and without; 65536
  // without one do not (an input the pipe takes whole, so that the run
  // may stop reading early).
  const std::string longest(65535, 'x');
  // The first line shows that the line end does not count towards the bound, the second that the
  // end of input closes a line just as well.
  auto fits = RunCase(*cloud_, {.args = Ws({"send", "conn-1", "--stdin"}), .stdin_text = longest + "\n" + longest});
  EXPECT_EQ(fits.exit_code, 0) << fits.err;
  // Four messages from before and two from this run.
  EXPECT_EQ(serverless_->Sent().size(), 6u);
  // This input is 65536 bytes, the default capacity of a pipe on Linux. A longer one could leave
  // the writer with data to deliver after the command has stopped reading.
  auto over = RunCase(*cloud_, {.args = Ws({"send", "conn-1", "--stdin"}), .stdin_text = longest + "x"});
  EXPECT_EQ(over.exit_code, 1);
  EXPECT_NE(over.err.find("failed to send data to connection\nline too long"), std::string::npos) << over.err;
  // The count has not moved, so the long line was neither cut to the bound and sent nor sent in
  // pieces.
  EXPECT_EQ(serverless_->Sent().size(), 6u);
}

}  // namespace
}  // namespace oru::testing
