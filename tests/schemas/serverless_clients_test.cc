// The serverless clients against the test cloud: functions with versions,
// tags, tag history, scaling policies, runtimes and access bindings; used
// networks; containers with revisions deployed and rolled back; gateways
// with their specification and custom domains; websocket connections;
// database proxies and triggers; each kind's resolvers by name and by id.
#include <google/protobuf/empty.pb.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/serverless_handlers.h"
#include "zarvok/cloud/serverless/apigateway/v1/apigateway_service.oru.pb.h"
#include "zarvok/cloud/serverless/apigateway/websocket/v1/connection_service.oru.pb.h"
#include "zarvok/cloud/serverless/containers/v1/container_service.oru.pb.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.oru.pb.h"
#include "zarvok/cloud/serverless/functions/v1/network_service.oru.pb.h"
#include "zarvok/cloud/serverless/mdbproxy/v1/proxy_service.oru.pb.h"
#include "zarvok/cloud/serverless/triggers/v1/trigger_service.oru.pb.h"

namespace {

namespace fn = zarvok::cloud::serverless::functions::v1;
namespace ct = zarvok::cloud::serverless::containers::v1;
namespace gw = zarvok::cloud::serverless::apigateway::v1;
namespace ws = zarvok::cloud::serverless::apigateway::websocket::v1;
namespace px = zarvok::cloud::serverless::mdbproxy::v1;
namespace tr = zarvok::cloud::serverless::triggers::v1;
namespace access = zarvok::cloud::access;
using fendral::errors::TextOf;
using oru::testing::Unpacked;
using sdk::sdkresolvers::FolderID;
using sdk::sdkresolvers::Out;

// The alias methods marked skip_generate have no client method; the methods
// they repeat do.
template <class C>
constexpr bool kHasGetVersion = requires(const C& c, const pkg::context::Context& ctx) {
  // Being inside a requires-expression of a template, a call that does not compile turns the value
  // to false instead of stopping the build. C has to stay a template parameter for that to hold.
  c.GetVersion(ctx, fn::GetFunctionVersionRequest());
};
template <class C>
constexpr bool kHasAnAlias = requires(const C& c, const pkg::context::Context& ctx) {
  // The alias calls sit in separate requires-expressions joined by ||, so one alias that compiles
  // is enough to make the value true. Put together in one requires-expression they would give true
  // just when every one of them exists, and the negated assertion below would pass with a single
  // alias present.
  c.GetFunctionVersion(ctx, fn::GetFunctionVersionRequest());
}
|| requires(const C& c, const pkg::context::Context& ctx) {
  c.GetFunctionVersionByTag(ctx, fn::GetFunctionVersionByTagRequest());
}
|| requires(const C& c, const pkg::context::Context& ctx) {
  c.ListFunctionVersions(ctx, fn::ListFunctionsVersionsRequest());
}
|| requires(const C& c, const pkg::context::Context& ctx) {
  c.ListFunctionTagHistory(ctx, fn::ListFunctionTagHistoryRequest());
}
|| requires(const C& c, const pkg::context::Context& ctx) {
  c.CreateFunctionVersion(ctx, fn::CreateFunctionVersionRequest());
}
|| requires(const C& c, const pkg::context::Context& ctx) {
  c.FunctionFunctionVersionsIterator(ctx, fn::ListFunctionsVersionsRequest());
};
// This positive check guards the negative one that follows: it shows that a const client called
// with a context and a request is a call shape that compiles, so the false result for the aliases
// is not owed to a wrong shape.
static_assert(kHasGetVersion<fn::FunctionServiceClient>);
static_assert(!kHasAnAlias<fn::FunctionServiceClient>);

// Copies the tags into a vector so that a test can compare the whole list, order included, in one
// EXPECT_EQ. The strings are copied, so passing a temporary Version, as the Unpacked call on the
// moved tag does, leaves nothing dangling.
std::vector<std::string> Tags(const fn::Version& v) { return {v.tags().begin(), v.tags().end()}; }

// Keeps what follows the last dot of the type URL: a URL ending in "v1.PauseTriggerMetadata" gives
// "PauseTriggerMetadata". Without a dot, rfind returns npos, adding 1 wraps it to 0, and the whole
// URL comes back. The package is dropped, so two messages of the same name in different packages
// look equal here.
std::string TypeOf(const google::protobuf::Any& any) { return any.type_url().substr(any.type_url().rfind('.') + 1); }

// Fixture that adds the serverless and access binding handlers to the cloud of the base fixture.
// Tests act through clients made from sdk_, and use the two handler pointers to put in state that
// they do not create through a client and to look at what the handlers recorded.
class ServerlessClientsTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because both Install calls dereference cloud_, which has to be
    // in place by then.
    CloudClientsTest::SetUp();
    serverless_ = tests::testcloud::ServerlessHandlers::Install(*cloud_);
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
  }

  // Used to seed networks, connected resources and websocket connections, and to read back the
  // messages that were sent.
  std::shared_ptr<tests::testcloud::ServerlessHandlers> serverless_;
  // Gives a test the stored bindings directly, looked up by full service name and resource id,
  // without another client call.
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
};

// Follows one function through its whole life. The steps depend on each other: which version holds
// a tag, which one is deleted and the final list of operations all follow from the order of the
// calls above them.
TEST_F(ServerlessClientsTest, FunctionVersionsTagsAndScaling) {
  // Comparing with a string_view compares the characters, and does so at compile time, so a
  // changed service id breaks the build and not a test run.
  static_assert(fn::FunctionServiceClient::kServiceId == std::string_view("serverless-functions"));
  auto functions = sdk_->ServiceClient<fn::FunctionServiceClient>();
  fn::CreateFunctionRequest create;
  create.set_folder_id("folder-1");
  create.set_name("function-a");
  auto created = functions.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto function = Unpacked<fn::Function>(created->response());
  EXPECT_EQ(function.status(), fn::Function::ACTIVE);
  ExpectResolved("function-a", function.id(), "folder-1", sdk::sdkresolvers::FunctionResolver,
                 cli::resolver::FunctionArgResolver);

  // Every package source makes a version; "$latest" follows the newest.
  auto version = [&](auto fill) {
    fn::CreateFunctionVersionRequest r;
    r.set_function_id(function.id());
    // The fields shared by the versions are set before fill runs, so a caller adds its package
    // source and may still override what is set here.
    r.set_runtime("python");
    r.set_entrypoint("main.handler");
    fill(r);
    auto made = functions.CreateVersion(ctx_, r);
    // An ASSERT macro returns from the enclosing function without a value, which a lambda
    // returning a Version cannot do. Hence EXPECT, followed by an explicit return of an empty
    // Version, so that a failed result is not dereferenced.
    EXPECT_TRUE(made.ok()) << TextOf(made.error());
    if (!made.ok()) return fn::Version();
    const auto v = Unpacked<fn::Version>(made->response());
    // The version id appears in the operation's metadata as well as in its response, and the two
    // must agree.
    EXPECT_EQ(Unpacked<fn::CreateFunctionVersionMetadata>(made->metadata()).function_version_id(), v.id());
    return v;
  };
  // The size expected below is the length of the content: "zip-bytes" has 9 characters. No tag was
  // asked for, so "$latest" is the one tag on this version.
  const auto inline_package = version([](auto& r) { r.set_content("zip-bytes"); });
  EXPECT_EQ(inline_package.image_size(), 9);
  EXPECT_EQ(Tags(inline_package), (std::vector<std::string>{"$latest"}));
  // This version gets "stable" besides the "$latest" that it takes over from the first one. It is
  // the version that later loses its tag and is deleted.
  const auto stored_package = version([](auto& r) {
    r.mutable_package()->set_bucket_name("bucket-1");
    r.mutable_package()->set_object_name("function.zip");
    r.add_tag("stable");
  });
  // The source here is an earlier version's id. The new version reports the same 9 bytes as the
  // one it reuses, and as the newest it now holds "$latest".
  const auto reused = version([&](auto& r) { r.set_version_id(inline_package.id()); });
  EXPECT_EQ(reused.image_size(), 9);
  // A request without any package source is refused, so it adds neither a version nor an
  // operation. The counts of three versions further down rely on that.
  fn::CreateFunctionVersionRequest no_source;
  no_source.set_function_id(function.id());
  EXPECT_NE(TextOf(functions.CreateVersion(ctx_, no_source).error()).find("InvalidArgument"), std::string::npos);

  // With the tag left unset the lookup gives the newest version, the same one that "$latest"
  // follows. With "stable" set it gives the version that asked for that tag.
  fn::GetFunctionVersionByTagRequest by_tag;
  by_tag.set_function_id(function.id());
  EXPECT_EQ(functions.GetVersionByTag(ctx_, by_tag)->id(), reused.id());
  by_tag.set_tag("stable");
  EXPECT_EQ(functions.GetVersionByTag(ctx_, by_tag)->id(), stored_package.id());

  // A tag moves: the version it left loses it, and the history records both.
  fn::SetFunctionTagRequest set;
  set.set_function_version_id(inline_package.id());
  set.set_tag("stable");
  auto moved = functions.SetTag(ctx_, set);
  ASSERT_TRUE(moved.ok()) << TextOf(moved.error());
  // Just "stable" is expected: the first version had already lost "$latest" when newer versions
  // were made.
  EXPECT_EQ(Tags(Unpacked<fn::Version>(moved->response())), (std::vector<std::string>{"stable"}));
  fn::GetFunctionVersionRequest get;
  // The second version had given up "$latest" to the third, so losing "stable" leaves it with no
  // tags. The same request is used again after the deletion, when it must fail.
  get.set_function_version_id(stored_package.id());
  EXPECT_TRUE(functions.GetVersion(ctx_, get)->tags().empty());
  fn::RemoveFunctionTagRequest remove;
  remove.set_function_version_id(inline_package.id());
  remove.set_tag("stable");
  ASSERT_TRUE(functions.RemoveTag(ctx_, remove).ok());
  // Repeating the removal fails because the version no longer has the tag. The failed call leaves
  // no entry in the history or among the operations.
  EXPECT_NE(TextOf(functions.RemoveTag(ctx_, remove).error()).find("NotFound"), std::string::npos);
  fn::ListFunctionTagHistoryRequest history;
  history.set_function_id(function.id());
  history.set_tag("stable");
  auto records = functions.FunctionTagHistoryIterator(ctx_, history).TakeAll();
  ASSERT_TRUE(records.ok()) << TextOf(records.error());
  // One record stands for each version that held "stable", oldest first. The first was closed when
  // the tag moved, the second when the tag was removed, so both have an end time.
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].function_version_id(), stored_package.id());
  EXPECT_TRUE((*records)[0].has_effective_to());
  EXPECT_EQ((*records)[1].function_version_id(), inline_package.id());
  EXPECT_TRUE((*records)[1].has_effective_to());

  fn::ListFunctionsVersionsRequest versions;
  versions.set_folder_id("folder-1");
  // Three versions with a page size of 2 need a second page, so a total of 3 shows that the
  // iterator goes on past the first page.
  versions.set_page_size(2);
  auto all = functions.FunctionVersionsIterator(ctx_, versions).TakeAll();
  ASSERT_TRUE(all.ok()) << TextOf(all.error());
  EXPECT_EQ(all->size(), 3u);
  fn::DeleteFunctionVersionRequest del;
  // Deletes the version that get still names, so that the same request which succeeded above now
  // returns NotFound.
  del.set_function_version_id(stored_package.id());
  auto deleted = functions.DeleteVersion(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  EXPECT_NE(TextOf(functions.GetVersion(ctx_, get).error()).find("NotFound"), std::string::npos);

  fn::SetScalingPolicyRequest policy;
  policy.set_function_id(function.id());
  policy.set_tag("$latest");
  policy.set_zone_instances_limit(3);
  auto scaled = functions.SetScalingPolicy(ctx_, policy);
  ASSERT_TRUE(scaled.ok()) << TextOf(scaled.error());
  EXPECT_EQ(Unpacked<fn::ScalingPolicy>(scaled->response()).zone_instances_limit(), 3);
  // A second policy for the same function and tag replaces the first: the list below holds one
  // entry, with the limit 5 and not 3. Both calls still count as operations.
  policy.set_zone_instances_limit(5);
  ASSERT_TRUE(functions.SetScalingPolicy(ctx_, policy).ok());
  fn::ListScalingPoliciesRequest policies;
  policies.set_function_id(function.id());
  auto listed = functions.FunctionScalingPoliciesIterator(ctx_, policies).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].zone_instances_limit(), 5);
  fn::RemoveScalingPolicyRequest unscale;
  unscale.set_function_id(function.id());
  unscale.set_tag("$latest");
  ASSERT_TRUE(functions.RemoveScalingPolicy(ctx_, unscale).ok());
  // Removing a policy that is already gone is an error, not a silent success.
  EXPECT_NE(TextOf(functions.RemoveScalingPolicy(ctx_, unscale).error()).find("NotFound"), std::string::npos);

  // One call for the runtimes; the request has no paging.
  auto runtimes = functions.FunctionRuntimesIterator(ctx_, fn::ListRuntimesRequest()).TakeAll();
  ASSERT_TRUE(runtimes.ok()) << TextOf(runtimes.error());
  EXPECT_EQ(*runtimes, tests::testcloud::FunctionHandlers::Runtimes());
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.serverless.functions.v1.FunctionService/ListRuntimes").size(), 1u);

  // The function's operations list those of its versions and policies too.
  fn::ListFunctionOperationsRequest ops;
  ops.set_function_id(function.id());
  auto made = functions.FunctionOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  std::vector<std::string> metadata;
  for (const auto& op : *made) metadata.push_back(TypeOf(op.metadata()));
  // Entries come in the order of the calls that succeeded: one create, three versions, a tag set
  // and removed, a version deleted, a policy set twice and removed, ten in all. The refused calls,
  // such as the version without a source, add none. A new successful call above this point has to
  // be added here too.
  EXPECT_EQ(metadata, (std::vector<std::string>{
                          "CreateFunctionMetadata", "CreateFunctionVersionMetadata", "CreateFunctionVersionMetadata",
                          "CreateFunctionVersionMetadata", "SetFunctionTagMetadata", "RemoveFunctionTagMetadata",
                          "DeleteFunctionVersionMetadata", "SetScalingPolicyMetadata", "SetScalingPolicyMetadata",
                          "RemoveScalingPolicyMetadata"}));

  // The binding is added after the operations have been read, which keeps it out of the exact list
  // above.
  access::UpdateAccessBindingsRequest bind;
  bind.set_resource_id(function.id());
  auto* delta = bind.add_access_binding_deltas();
  delta->set_action(access::ADD);
  delta->mutable_access_binding()->set_role_id("functions.functionInvoker");
  delta->mutable_access_binding()->mutable_subject()->set_id("allUsers");
  delta->mutable_access_binding()->mutable_subject()->set_type("system");
  ASSERT_TRUE(functions.UpdateAccessBindings(ctx_, bind).ok());
  access::ListAccessBindingsRequest bindings;
  bindings.set_resource_id(function.id());
  auto bound = functions.FunctionAccessBindingsIterator(ctx_, bindings).TakeAll();
  ASSERT_TRUE(bound.ok()) << TextOf(bound.error());
  ASSERT_EQ(bound->size(), 1u);
  EXPECT_EQ((*bound)[0].subject().id(), "allUsers");
}

// The networks and the connected resource are put straight into the handlers, and the client then
// lists them, reads them and starts a cleanup.
TEST_F(ServerlessClientsTest, UsedNetworks) {
  auto networks = sdk_->ServiceClient<fn::NetworkServiceClient>();
  for (const char* id : {"network-1", "network-2"}) {
    fn::UsedNetwork n;
    n.set_network_id(id);
    n.set_folder_id("folder-1");
    n.set_status(fn::UsedNetwork::OBSOLETE);
    n.set_connections_count(1);
    serverless_->PutUsedNetwork(n);
  }
  fn::ListConnectedResourcesResponse::ConnectedResource resource;
  resource.set_network_id("network-1");
  resource.set_resource_type("function");
  resource.set_resource_id("function-1");
  serverless_->PutConnectedResource(resource);

  std::string id;
  // The resolver writes its result through the pointer in Out, so id must outlive it. Resolve
  // takes a raw pointer, which leaves by_id as the owner during the call.
  auto by_id = cli::resolver::SlsNetworkArgResolver("network-2", {Out(&id)});
  // Resolve returns an error that tests false when there is none, so ASSERT_FALSE is the check for
  // success.
  ASSERT_FALSE(sdk_->Resolve(ctx_, {by_id.get()}));
  EXPECT_EQ(id, "network-2");
  fn::ListUsedNetworksRequest used;
  used.set_folder_id("folder-1");
  // One network to a page makes the iterator fetch more than once to reach both.
  used.set_page_size(1);
  auto listed = networks.NetworkUsedIterator(ctx_, used).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  EXPECT_EQ(listed->size(), 2u);
  fn::ListConnectedResourcesRequest connected;
  connected.set_network_id("network-1");
  auto resources = networks.NetworkConnectedResourcesIterator(ctx_, connected).TakeAll();
  ASSERT_TRUE(resources.ok()) << TextOf(resources.error());
  ASSERT_EQ(resources->size(), 1u);
  EXPECT_EQ((*resources)[0].resource_id(), "function-1");
  fn::TriggerUsedNetworkCleanupRequest cleanup;
  // The reply carries the planned cleanup time, and reading the network afterwards must show the
  // same time. The comparison is in whole seconds.
  cleanup.set_network_id("network-1");
  auto cleaned = networks.TriggerUsedCleanup(ctx_, cleanup);
  ASSERT_TRUE(cleaned.ok()) << TextOf(cleaned.error());
  fn::GetUsedNetworkRequest get;
  get.set_network_id("network-1");
  EXPECT_EQ(networks.GetUsed(ctx_, get)->will_be_cleaned_up_at().seconds(), cleaned->network_cleanup_time().seconds());
  get.set_network_id("network-9");
  EXPECT_NE(TextOf(networks.GetUsed(ctx_, get).error()).find("NotFound"), std::string::npos);
}

// Deploys two revisions, rolls back to the first and checks that the two have swapped status.
TEST_F(ServerlessClientsTest, ContainerRevisionsDeployedAndRolledBack) {
  static_assert(ct::ContainerServiceClient::kServiceId == std::string_view("serverless-containers"));
  auto containers = sdk_->ServiceClient<ct::ContainerServiceClient>();
  ct::CreateContainerRequest create;
  create.set_folder_id("folder-1");
  create.set_name("container-a");
  auto created = containers.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto container = Unpacked<ct::Container>(created->response());
  ExpectResolved("container-a", container.id(), "folder-1", sdk::sdkresolvers::ContainerResolver,
                 cli::resolver::ContainerArgResolver);

  std::vector<std::string> revisions;
  for (const char* image : {"registry.example.com/app:1", "registry.example.com/app:2"}) {
    ct::DeployContainerRevisionRequest deploy;
    deploy.set_container_id(container.id());
    deploy.mutable_resources()->set_memory(134217728);
    deploy.mutable_image_spec()->set_image_url(image);
    (*deploy.mutable_image_spec()->mutable_environment())["MODE"] = "test";
    auto deployed = containers.DeployRevision(ctx_, deploy);
    // ASSERT leaves the test if a deployment fails, so after the loop revisions holds exactly two
    // ids, in deployment order, and the indexes 0 and 1 used below are valid.
    ASSERT_TRUE(deployed.ok()) << TextOf(deployed.error());
    const auto revision = Unpacked<ct::Revision>(deployed->response());
    EXPECT_EQ(revision.image().image_url(), image);
    EXPECT_EQ(revision.image().environment().at("MODE"), "test");
    EXPECT_EQ(Unpacked<ct::DeployContainerRevisionMetadata>(deployed->metadata()).container_revision_id(),
              revision.id());
    revisions.push_back(revision.id());
  }
  ct::RollbackContainerRequest rollback;
  rollback.set_container_id(container.id());
  // Index 0 is the older revision, the one with image app:1. Rolling back to the newest would not
  // show any change of status.
  rollback.set_revision_id(revisions[0]);
  auto rolled = containers.Rollback(ctx_, rollback);
  ASSERT_TRUE(rolled.ok()) << TextOf(rolled.error());
  EXPECT_EQ(Unpacked<ct::Container>(rolled->response()).id(), container.id());
  EXPECT_EQ(Unpacked<ct::RollbackContainerMetadata>(rolled->metadata()).revision_id(), revisions[0]);
  ct::GetContainerRevisionRequest get;
  get.set_container_revision_id(revisions[0]);
  // The rollback makes the first revision active again and marks the second as obsolete. The
  // second is still there to be read and listed.
  EXPECT_EQ(containers.GetRevision(ctx_, get)->status(), ct::Revision::ACTIVE);
  get.set_container_revision_id(revisions[1]);
  EXPECT_EQ(containers.GetRevision(ctx_, get)->status(), ct::Revision::OBSOLETE);
  // The request keeps its container id, so the unknown revision is what causes the NotFound.
  rollback.set_revision_id("revision-unknown");
  EXPECT_NE(TextOf(containers.Rollback(ctx_, rollback).error()).find("NotFound"), std::string::npos);

  ct::ListContainersRevisionsRequest list;
  list.set_folder_id("folder-1");
  list.set_page_size(1);
  auto listed = containers.ContainerRevisionsIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  EXPECT_EQ(listed->size(), 2u);
  // Two revisions at one to a page take exactly two calls. A third would mean that the iterator
  // asked again after the last page.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.serverless.containers.v1.ContainerService/ListRevisions").size(), 2u);
  access::SetAccessBindingsRequest set;
  set.set_resource_id(container.id());
  set.add_access_bindings()->set_role_id("viewer");
  ASSERT_TRUE(containers.SetAccessBindings(ctx_, set).ok());
  // Reads the handler's own store, which shows that the binding was kept under the container
  // service's full name and this container's id.
  EXPECT_EQ(bindings_->Get("zarvok.cloud.serverless.containers.v1.ContainerService", container.id()).size(), 1u);
}

// Works on one gateway from its specification to its domains, then on a websocket connection that
// belongs to it.
TEST_F(ServerlessClientsTest, GatewaysSpecificationsDomainsAndConnections) {
  static_assert(gw::ApiGatewayServiceClient::kServiceId == std::string_view("serverless-apigateway"));
  static_assert(ws::ConnectionServiceClient::kServiceId == std::string_view("apigateway-connections"));
  auto gateways = sdk_->ServiceClient<gw::ApiGatewayServiceClient>();
  gw::CreateApiGatewayRequest create;
  create.set_folder_id("folder-1");
  create.set_name("gateway-a");
  create.set_openapi_spec("openapi: 3.0.0\n");
  auto created = gateways.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto gateway = Unpacked<gw::ApiGateway>(created->response());
  EXPECT_EQ(gateway.status(), gw::ApiGateway::ACTIVE);
  ExpectResolved("gateway-a", gateway.id(), "folder-1", sdk::sdkresolvers::APIGatewayResolver,
                 cli::resolver::ApigatewayArgResolver);

  gw::GetOpenapiSpecRequest spec;
  spec.set_api_gateway_id(gateway.id());
  spec.set_format(gw::GetOpenapiSpecRequest::YAML);
  EXPECT_EQ(gateways.GetOpenapiSpec(ctx_, spec)->openapi_spec(), "openapi: 3.0.0\n");
  gw::UpdateApiGatewayRequest update;
  update.set_api_gateway_id(gateway.id());
  update.set_openapi_spec("openapi: 3.1.0\n");
  // The mask names the one field that this update is meant to change. The spec request from before
  // is then sent again to see the new text.
  update.mutable_update_mask()->add_paths("openapi_spec");
  ASSERT_TRUE(gateways.Update(ctx_, update).ok());
  EXPECT_EQ(gateways.GetOpenapiSpec(ctx_, spec)->openapi_spec(), "openapi: 3.1.0\n");

  gw::AddDomainRequest add;
  add.set_api_gateway_id(gateway.id());
  add.set_domain_name("api.example.com");
  add.set_certificate_id("certificate-1");
  auto added = gateways.AddDomain(ctx_, add);
  ASSERT_TRUE(added.ok()) << TextOf(added.error());
  EXPECT_EQ(Unpacked<gw::AddDomainMetadata>(added->metadata()).domain_name(), "api.example.com");
  // The identical request is refused the second time, which leaves a single domain for the size
  // check below.
  EXPECT_NE(TextOf(gateways.AddDomain(ctx_, add).error()).find("AlreadyExists"), std::string::npos);
  gw::GetApiGatewayRequest get;
  get.set_api_gateway_id(gateway.id());
  auto got = gateways.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  // The size is asserted before element 0 is read here and again for the removal.
  ASSERT_EQ(got->attached_domains_size(), 1);
  EXPECT_EQ(got->attached_domains(0).certificate_id(), "certificate-1");
  gw::RemoveDomainRequest remove;
  remove.set_api_gateway_id(gateway.id());
  // A domain is added by name but removed by its id. The id is not set by the caller when adding,
  // so it is taken from the gateway that was read back.
  remove.set_domain_id(got->attached_domains(0).domain_id());
  ASSERT_TRUE(gateways.RemoveDomain(ctx_, remove).ok());
  EXPECT_EQ(gateways.Get(ctx_, get)->attached_domains_size(), 0);
  // The same id is no longer attached, so a second removal gives NotFound.
  EXPECT_NE(TextOf(gateways.RemoveDomain(ctx_, remove).error()).find("NotFound"), std::string::npos);

  // A connection is read, sent to in order and closed.
  ws::Connection connection;
  connection.set_id("connection-1");
  // The connection is put into the handlers directly, tied to the gateway made above, since this
  // test opens no real websocket.
  connection.set_gateway_id(gateway.id());
  connection.mutable_identity()->set_source_ip("192.0.2.10");
  serverless_->PutConnection(connection);
  auto connections = sdk_->ServiceClient<ws::ConnectionServiceClient>();
  std::string id;
  auto by_id = cli::resolver::APIGatewayWebsocketConnectionArgResolver("connection-1", {Out(&id)});
  ASSERT_FALSE(sdk_->Resolve(ctx_, {by_id.get()}));
  EXPECT_EQ(id, "connection-1");
  for (const char* data : {"first", "second"}) {
    ws::SendToConnectionRequest send;
    send.set_connection_id("connection-1");
    send.set_data(data);
    send.set_type(ws::SendToConnectionRequest::TEXT);
    ASSERT_TRUE(connections.Send(ctx_, send).ok());
  }
  // What arrived is read from the handlers and not from the replies to Send. The size is asserted
  // first because both elements are indexed next.
  const auto sent = serverless_->Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].data(), "first");
  EXPECT_EQ(sent[1].data(), "second");
  ws::DisconnectRequest disconnect;
  disconnect.set_connection_id("connection-1");
  ASSERT_TRUE(connections.Disconnect(ctx_, disconnect).ok());
  ws::GetConnectionRequest read;
  read.set_connection_id("connection-1");
  // Disconnecting removes the connection, so reading it afterwards is an error and not a
  // connection with a closed state.
  EXPECT_NE(TextOf(connections.Get(ctx_, read).error()).find("NotFound"), std::string::npos);
}

// Creates a proxy and a trigger, finds both by their resolvers, and takes the trigger through
// pause and resume.
TEST_F(ServerlessClientsTest, ProxiesAndTriggers) {
  static_assert(px::ProxyServiceClient::kServiceId == std::string_view("mdbproxy"));
  static_assert(tr::TriggerServiceClient::kServiceId == std::string_view("serverless-triggers"));
  auto proxies = sdk_->ServiceClient<px::ProxyServiceClient>();
  px::CreateProxyRequest create;
  create.set_folder_id("folder-1");
  create.set_name("proxy-a");
  // The pointer refers to a message inside create, so the fields set through it are part of the
  // request sent below.
  auto* pg = create.mutable_target()->mutable_postgresql();
  pg->set_cluster_id("cluster-1");
  pg->set_user("user_1");
  pg->set_password("password-1");
  pg->set_db("db1");
  auto created = proxies.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto proxy = Unpacked<px::Proxy>(created->response());
  EXPECT_EQ(proxy.target().postgresql().cluster_id(), "cluster-1");
  ExpectResolved("proxy-a", proxy.id(), "folder-1", sdk::sdkresolvers::MDBProxyResolver,
                 cli::resolver::MDBProxyArgResolver);

  auto triggers = sdk_->ServiceClient<tr::TriggerServiceClient>();
  tr::CreateTriggerRequest trigger;
  trigger.set_folder_id("folder-1");
  trigger.set_name("trigger-a");
  trigger.mutable_rule()->mutable_timer()->set_cron_expression("0 * * * ? *");
  // This test creates no function, so the id is checked just as a value that comes back unchanged
  // in the trigger's rule.
  trigger.mutable_rule()->mutable_timer()->mutable_invoke_function()->set_function_id("function-1");
  auto made = triggers.Create(ctx_, trigger);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  const auto t = Unpacked<tr::Trigger>(made->response());
  EXPECT_EQ(t.status(), tr::Trigger::ACTIVE);
  EXPECT_EQ(t.rule().timer().invoke_function().function_id(), "function-1");
  ExpectResolved("trigger-a", t.id(), "folder-1", sdk::sdkresolvers::TriggerResolver,
                 cli::resolver::TriggerArgResolver);
  tr::PauseTriggerRequest pause;
  pause.set_trigger_id(t.id());
  auto paused = triggers.Pause(ctx_, pause);
  ASSERT_TRUE(paused.ok()) << TextOf(paused.error());
  // The new status is taken from the operation's response, so it is the state that the call itself
  // reports and not one from a later read.
  EXPECT_EQ(Unpacked<tr::Trigger>(paused->response()).status(), tr::Trigger::PAUSED);
  tr::ResumeTriggerRequest resume;
  resume.set_trigger_id(t.id());
  auto resumed = triggers.Resume(ctx_, resume);
  ASSERT_TRUE(resumed.ok()) << TextOf(resumed.error());
  EXPECT_EQ(Unpacked<tr::Trigger>(resumed->response()).status(), tr::Trigger::ACTIVE);
  tr::ListTriggerOperationsRequest ops;
  // Listing by trigger id gives the three calls made on this trigger in their order. The proxy
  // created earlier in the test does not appear.
  ops.set_trigger_id(t.id());
  auto listed = triggers.TriggerOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  std::vector<std::string> metadata;
  for (const auto& op : *listed) metadata.push_back(TypeOf(op.metadata()));
  EXPECT_EQ(metadata,
            (std::vector<std::string>{"CreateTriggerMetadata", "PauseTriggerMetadata", "ResumeTriggerMetadata"}));
}

}  // namespace
