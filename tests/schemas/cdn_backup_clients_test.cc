// The CDN and backup clients against the test cloud: one call and more
// through each client, the paged and single-call iterators, the by-id
// resolvers of both families (origins by their 64-bit ids, protected
// instances by compute instance id), and no client for the services that
// are part of the schema only.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "fendral/errors/error.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/backup_handlers.h"
#include "tests/testcloud/cdn_handlers.h"
#include "zarvok/cloud/backup/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/backup/v1/policy_service.oru.pb.h"
#include "zarvok/cloud/backup/v1/provider_service.oru.pb.h"
#include "zarvok/cloud/backup/v1/resource_service.oru.pb.h"
#include "zarvok/cloud/cdn/v1/cache_service.oru.pb.h"
#include "zarvok/cloud/cdn/v1/origin_group_service.oru.pb.h"
#include "zarvok/cloud/cdn/v1/origin_service.oru.pb.h"
#include "zarvok/cloud/cdn/v1/provider_service.oru.pb.h"
#include "zarvok/cloud/cdn/v1/resource_service.oru.pb.h"

// Raw logs and resource rules are registered with the schema, with no client.
#if __has_include("zarvok/cloud/cdn/v1/raw_logs_service.oru.pb.h") || \
    __has_include("zarvok/cloud/cdn/v1/rule_service.oru.pb.h")
#error "a service that is part of the schema only has a client"
#endif

namespace {

namespace cdn = zarvok::cloud::cdn::v1;
namespace backup = zarvok::cloud::backup::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;
using sdk::sdkresolvers::FolderID;
using sdk::sdkresolvers::Out;

using CdnBackupClientsTest = oru::testing::CloudClientsTest;

// The origin list has the plain call only; the activated providers, whose
// request has no paging either, have their single-call iterator.
template <class Client, class Request>
constexpr bool kListsThroughIterator = requires(Client c, const pkg::context::Context& ctx, Request& r) {
  // The parameters of a requires-expression are only notation: nothing is constructed or called.
  // Because Client and Request are template parameters, a client without the named method makes
  // the expression false instead of stopping the build. Either method name is enough to make the
  // constant true, and an iterator under a third name would go unnoticed.
  c.OriginIterator(ctx, r);
}
|| requires(Client c, const pkg::context::Context& ctx, Request& r) { c.ProviderActivatedIterator(ctx, r); };
// Both checks run at compile time, so giving the origin client an OriginIterator that accepts this
// request stops this test from building. The true case beside it shows that the constant can come
// out true for a real client.
static_assert(!kListsThroughIterator<cdn::OriginServiceClient, cdn::ListOriginsRequest>);
static_assert(kListsThroughIterator<cdn::ProviderServiceClient, cdn::ListActivatedProvidersRequest>);

// The group id assigned by the create is used in every later step: the update, the origin
// requests, the group resolver and the delete. The steps therefore depend on their order, and the
// group is removed last. The body installs no handlers, unlike the three tests after it.
TEST_F(CdnBackupClientsTest, OriginGroupsAndTheirOrigins) {
  // Comparing through string_view compares the characters at compile time. Two plain character
  // pointers would be compared by address.
  static_assert(cdn::OriginGroupServiceClient::kServiceId == std::string_view("cdn"));
  auto groups = sdk_->ServiceClient<cdn::OriginGroupServiceClient>();
  cdn::CreateOriginGroupRequest create;
  create.set_folder_id("folder-1");
  create.set_name("group-1");
  // The flag travels in a wrapper message, so an unset flag and an explicit false are different
  // requests. The update further down relies on that: it leaves the wrapper out and expects the
  // value to stay true.
  create.mutable_use_next()->set_value(true);
  // The first origin states only its source, while the second also has the backup flag and a
  // nested bucket name. The checks at index 1 therefore cover the optional parts as well as the
  // order of the list.
  create.add_origins()->set_source("a.example.com");
  auto* second = create.add_origins();
  second->set_source("b.example.com");
  second->set_backup(true);
  second->mutable_meta()->mutable_bucket()->set_name("bucket-1");
  auto created = groups.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  // The call returns an operation whose response is a packed message, and Unpacked turns it into
  // the concrete type. The result is read straight from the returned operation, with no wait or
  // poll step in between.
  const auto group = Unpacked<cdn::OriginGroup>(created->response());
  // This is an assertion that ends the test, because the later requests are built from the id.
  // Zero is what an unset integer field reads as, so a reply without an id fails here and not in
  // some later step.
  ASSERT_GT(group.id(), 0);
  EXPECT_EQ(Unpacked<cdn::CreateOriginGroupMetadata>(created->metadata()).origin_group_id(), group.id());
  EXPECT_TRUE(group.use_next());
  ASSERT_EQ(group.origins_size(), 2);
  // The request gave neither the group nor its origins any ids. The group id inside the origin and
  // the two distinct origin ids must therefore have been filled in while the create was handled.
  EXPECT_EQ(group.origins(1).origin_group_id(), group.id());
  EXPECT_NE(group.origins(0).id(), group.origins(1).id());
  EXPECT_TRUE(group.origins(1).backup());
  EXPECT_EQ(group.origins(1).meta().bucket().name(), "bucket-1");

  cdn::UpdateOriginGroupRequest update;
  update.set_folder_id("folder-1");
  update.set_origin_group_id(group.id());
  // The field is called group_name in the request but comes back as name on the group, so the
  // check below reads a different accessor from the one written here.
  update.mutable_group_name()->set_value("group-2");
  auto updated = groups.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  const auto renamed = Unpacked<cdn::OriginGroup>(updated->response());
  EXPECT_EQ(renamed.name(), "group-2");
  EXPECT_TRUE(renamed.use_next()) << "an unset wrapper changes nothing";
  // The update mentions no origins, and both are still there: leaving them out does not clear the
  // group.
  EXPECT_EQ(renamed.origins_size(), 2);

  // Paged: the request's page size is what each page asks for.
  cdn::ListOriginGroupsRequest list;
  // No page size is set here, yet the check below finds 1000 in the request that was sent. The
  // iterator therefore fills in a size when the caller gives none. 1000 is also the largest page
  // size the schema's rule for this request accepts, so a bigger default would be rejected by that
  // rule.
  list.set_folder_id("folder-1");
  auto listed = groups.OriginGroupIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(Sent<cdn::ListOriginGroupsRequest>("/zarvok.cloud.cdn.v1.OriginGroupService/List").page_size(), 1000);

  // Origins of two groups, listed by group.
  auto origins = sdk_->ServiceClient<cdn::OriginServiceClient>();
  cdn::Origin made;
  // The second id belongs to no group made here: with a group id of 5 the loop creates origins in
  // 5 and 105. The second origin exists so that a list that ignored the group would return too
  // many entries. Both creates must succeed, so the test cloud does not insist that the group
  // exists.
  for (int64_t in_group : {group.id(), group.id() + 100}) {
    cdn::CreateOriginRequest origin;
    origin.set_folder_id("folder-1");
    origin.set_origin_group_id(in_group);
    origin.set_source("c.example.com");
    origin.mutable_enabled()->set_value(true);
    auto op = origins.Create(ctx_, origin);
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    // Only the origin in the real group is kept. It is stored outside the loop because the list
    // check and the resolver both need its id.
    if (in_group == group.id()) made = Unpacked<cdn::Origin>(op->response());
  }
  EXPECT_TRUE(made.enabled());
  EXPECT_GT(made.id(), 0);
  cdn::ListOriginsRequest list_origins;
  list_origins.set_folder_id("folder-1");
  list_origins.set_origin_group_id(group.id());
  auto in_group = origins.List(ctx_, list_origins);
  ASSERT_TRUE(in_group.ok()) << TextOf(in_group.error());
  // The answer is one origin, although the group was created with two inline ones. Origins given
  // inside a group's create request stay with the group message and do not show up in the origin
  // service's list here.
  ASSERT_EQ(in_group->origins_size(), 1);
  EXPECT_EQ(in_group->origins(0).id(), made.id());

  // The by-id resolvers parse the decimal id and send the folder.
  std::string origin_id, group_id;
  // Out takes the address of the string and the resolver writes to it during Run, so the string
  // has to outlive the resolver. The id goes in as decimal text and comes back as the same text,
  // although the request carries it as an integer.
  auto origin_resolver =
      cli::resolver::CDNOriginArgResolver(std::to_string(made.id()), {FolderID("folder-1"), Out(&origin_id)});
  // Run returns an error pointer, so nullptr is the success value.
  ASSERT_EQ(origin_resolver->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(origin_id, std::to_string(made.id()));
  // The test never calls Get on the origin client itself, so the single recorded call has to be
  // the resolver's. The cast below is to a reference and throws if the recorded request has
  // another type, so a wrong type cannot pass unnoticed.
  const auto gets = cloud_->Calls("/zarvok.cloud.cdn.v1.OriginService/Get");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(dynamic_cast<const cdn::GetOriginRequest&>(gets[0].request()).folder_id(), "folder-1");
  auto group_resolver =
      cli::resolver::CDNOriginGroupArgResolver(std::to_string(group.id()), {FolderID("folder-1"), Out(&group_id)});
  ASSERT_EQ(group_resolver->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(group_id, std::to_string(group.id()));
  // The text starts with valid digits on purpose. A parser that stopped at the first other
  // character would read 12 and carry on, while this one has to reject the whole argument.
  auto bad = cli::resolver::CDNOriginArgResolver("12a", {FolderID("folder-1")});
  EXPECT_EQ(TextOf(bad->Run(ctx_, *sdk_, {})), "cannot parse \"12a\" as an integer: invalid syntax");
  // The one call counted here is the earlier successful lookup. The number staying at one shows
  // that the text is parsed before any request goes out.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.cdn.v1.OriginService/Get").size(), 1u) << "no call for a bad id";

  cdn::DeleteOriginGroupRequest remove;
  remove.set_folder_id("folder-1");
  remove.set_origin_group_id(group.id());
  auto removed = groups.Delete(ctx_, remove);
  ASSERT_TRUE(removed.ok()) << TextOf(removed.error());
  // An Empty has no fields to compare, so the check is on the type recorded in the packed
  // response.
  EXPECT_TRUE(removed->response().Is<google::protobuf::Empty>());
  cdn::GetOriginGroupRequest get;
  get.set_folder_id("folder-1");
  get.set_origin_group_id(group.id());
  // The lookup uses the id that worked throughout the test, so its failure can be put down to the
  // delete. Only the failure is checked, not its code or text.
  EXPECT_FALSE(groups.Get(ctx_, get).ok());
}

// One resource is carried through create, update, list, lookup, purge and delete, with the
// provider calls in between. The last check expects the resource service's store to be empty, so a
// further resource created in this test would need its own delete.
TEST_F(CdnBackupClientsTest, ResourcesCacheAndProviders) {
  tests::testcloud::CdnHandlers::Install(*cloud_);
  auto resources = sdk_->ServiceClient<cdn::ResourceServiceClient>();
  cdn::CreateResourceRequest create;
  create.set_folder_id("folder-1");
  create.set_cname("cdn.example.com");
  // The create request nests the origin as a choice, while the resource holds the result flat: 7
  // goes in as origin.origin_group_id and comes out as origin_group_id. No group 7 is created, so
  // the call does not depend on a stored group.
  create.mutable_origin()->set_origin_group_id(7);
  // The host names sit in a message of their own in the request but are a plain list on the
  // resource, where this entry is index 0.
  create.mutable_secondary_hostnames()->add_values("www.example.com");
  create.mutable_active()->set_value(true);
  create.set_origin_protocol(cdn::HTTPS);
  // This is the field that the schema test expects to be masked by HideSensitive. Here it must
  // come back unchanged, because a caller who reads a resource needs the real key.
  create.mutable_options()->mutable_secure_key()->set_key("signing-key-1");
  create.mutable_ssl_certificate()->set_type(cdn::DONT_USE);
  auto created = resources.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto resource = Unpacked<cdn::Resource>(created->response());
  // Resource ids are strings, unlike the integer ids of origins and groups, so the check for a
  // missing id is on emptiness.
  ASSERT_FALSE(resource.id().empty());
  EXPECT_EQ(Unpacked<cdn::CreateResourceMetadata>(created->metadata()).resource_id(), resource.id());
  EXPECT_EQ(resource.origin_group_id(), 7);
  EXPECT_EQ(resource.secondary_hostnames(0), "www.example.com");
  EXPECT_TRUE(resource.active());
  EXPECT_EQ(resource.ssl_certificate().type(), cdn::DONT_USE);
  EXPECT_EQ(resource.options().secure_key().key(), "signing-key-1") << "answers are not masked";

  // An update changes what it states and keeps the rest.
  cdn::UpdateResourceRequest update;
  update.set_resource_id(resource.id());
  // Setting the wrapper to false is an explicit request to switch the resource off. Leaving the
  // wrapper out would mean no change, and the resource would stay active.
  update.mutable_active()->set_value(false);
  // The update has the group id directly on the request, without the nested origin choice of the
  // create.
  update.mutable_origin_group_id()->set_value(8);
  auto updated = resources.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  const auto changed = Unpacked<cdn::Resource>(updated->response());
  EXPECT_FALSE(changed.active());
  EXPECT_EQ(changed.origin_group_id(), 8);
  // The three values the update left out are of different kinds: an enumeration, a string deep in
  // a nested message and a list. Each kind could be lost in its own way if the update overwrote
  // the resource instead of merging into it.
  EXPECT_EQ(changed.origin_protocol(), cdn::HTTPS);
  EXPECT_EQ(changed.options().secure_key().key(), "signing-key-1");
  EXPECT_EQ(changed.secondary_hostnames_size(), 1);

  cdn::ListResourcesRequest list;
  list.set_folder_id("folder-1");
  list.set_page_size(50);
  // The limit of 100 is larger than the page size of 50, and the request sent must still say 50.
  // The limit given to Take does not replace a page size that the caller has set.
  auto listed = resources.ResourceIterator(ctx_, list).Take(100);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(Sent<cdn::ListResourcesRequest>("/zarvok.cloud.cdn.v1.ResourceService/List").page_size(), 50);
  std::string by_id;
  // No folder is passed here, unlike for the origin and group resolvers, whose requests carry one.
  ASSERT_EQ(cli::resolver::CDNResourceArgResolver(resource.id(), {Out(&by_id)})->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, resource.id());

  cdn::GetProviderCNameRequest cname;
  cname.set_folder_id("folder-1");
  auto got = resources.GetProviderCName(ctx_, cname);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  // The expected name comes from the handler class that also serves the call, so a change to how
  // the test cloud forms it needs no change here.
  EXPECT_EQ(got->cname(), tests::testcloud::CdnHandlers::ProviderCName("folder-1"));

  cdn::PurgeCacheRequest purge;
  purge.set_resource_id(resource.id());
  purge.add_paths("/static/*");
  auto purged = sdk_->ServiceClient<cdn::CacheServiceClient>().Purge(ctx_, purge);
  ASSERT_TRUE(purged.ok()) << TextOf(purged.error());
  // Only the metadata ties the operation to the resource, since the response is an Empty.
  EXPECT_EQ(Unpacked<cdn::PurgeCacheMetadata>(purged->metadata()).resource_id(), resource.id());
  EXPECT_TRUE(purged->response().Is<google::protobuf::Empty>());

  // The activated providers: one call, strings handed out, nothing more.
  auto providers = sdk_->ServiceClient<cdn::ProviderServiceClient>();
  // One type is activated twice. The second activation has to succeed like the first, but must not
  // add a second entry: three calls leave two names in the list below.
  for (const char* type : {"provider-1", "provider-2", "provider-1"}) {
    cdn::ActivateProviderRequest activate;
    activate.set_folder_id("folder-1");
    activate.set_provider_type(type);
    auto op = providers.Activate(ctx_, activate);
    ASSERT_TRUE(op.ok()) << TextOf(op.error());
    EXPECT_EQ(Unpacked<cdn::ActivateProviderMetadata>(op->metadata()).folder_id(), "folder-1");
  }
  cdn::ListActivatedProvidersRequest activated;
  activated.set_folder_id("folder-1");
  // The iterator is kept in a variable because it is drained twice, and what matters is what it
  // remembers between the two calls.
  auto iterator = providers.ProviderActivatedIterator(ctx_, activated);
  auto names = iterator.TakeAll();
  ASSERT_TRUE(names.ok()) << TextOf(names.error());
  // The elements are plain strings, not messages. The expected order is both the order of first
  // activation and the alphabetical one, so this check does not tell the two apart.
  EXPECT_EQ(*names, (std::vector<std::string>{"provider-1", "provider-2"}));
  // A drained iterator gives an empty success, not an error and not the same names again. The call
  // count below shows that it did not ask the service a second time.
  auto again = iterator.TakeAll();
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.cdn.v1.ProviderService/ListActivated").size(), 1u);

  cdn::DeleteResourceRequest remove;
  remove.set_resource_id(resource.id());
  ASSERT_TRUE(resources.Delete(ctx_, remove).ok());
  // The store is addressed by the bare service name, while recorded calls are looked up by a
  // leading slash, the service and the method.
  EXPECT_TRUE(cloud_->Stored("zarvok.cloud.cdn.v1.ResourceService").empty());
}

// Builds the settings that the create and the update of a policy both start from: one weekly
// backup set on Mondays, and a retention rule that keeps at most three. It returns a fresh message
// each time, so a test can change its own copy without affecting another use.
backup::PolicySettings Settings() {
  backup::PolicySettings s;
  s.set_compression(backup::PolicySettings::NORMAL);
  s.set_format(backup::AUTO);
  // The pointer refers to a message owned by s, so it may be used only while s is alive and its
  // list of backup sets is left alone.
  auto* every = s.mutable_scheduling()->add_backup_sets()->mutable_time();
  every->add_weekdays(backup::PolicySettings::MONDAY);
  every->set_type(backup::PolicySettings::WEEKLY);
  s.mutable_retention()->add_rules()->set_max_count(3);
  return s;
}

// The policy is created, changed, applied to two instances, revoked from one and executed on the
// other before it is deleted. The queries in the middle rely on exactly one application being left
// at that point.
TEST_F(CdnBackupClientsTest, PoliciesAndTheirApplications) {
  static_assert(backup::PolicyServiceClient::kServiceId == std::string_view("backup"));
  // The returned state is kept because the test later counts the applications in it directly,
  // without going through a client.
  auto backup_state = tests::testcloud::BackupHandlers::Install(*cloud_);
  auto policies = sdk_->ServiceClient<backup::PolicyServiceClient>();
  backup::CreatePolicyRequest create;
  create.set_folder_id("folder-1");
  create.set_name("policy-a");
  *create.mutable_settings() = Settings();
  auto created = policies.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto policy = Unpacked<backup::Policy>(created->response());
  EXPECT_EQ(Unpacked<backup::CreatePolicyMetadata>(created->metadata()).policy_id(), policy.id());
  EXPECT_EQ(policy.settings().retention().rules(0).max_count(), 3);

  backup::UpdatePolicyRequest update;
  update.set_policy_id(policy.id());
  *update.mutable_settings() = Settings();
  // The shared settings say NORMAL, so reading MAX back proves that the update was stored. The
  // name is not sent at all and must survive.
  update.mutable_settings()->set_compression(backup::PolicySettings::MAX);
  auto updated = policies.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<backup::Policy>(updated->response()).settings().compression(), backup::PolicySettings::MAX);
  EXPECT_EQ(Unpacked<backup::Policy>(updated->response()).name(), "policy-a");

  // Single call: the whole folder in one reply, nothing sent about paging.
  backup::ListPoliciesRequest list;
  list.set_folder_id("folder-1");
  auto listed = policies.PolicyIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id(), policy.id());

  // Two applications are made so that the revoke below has one to remove and one to leave alone.
  for (const char* instance : {"instance-1", "instance-2"}) {
    backup::ApplyPolicyRequest apply;
    apply.set_policy_id(policy.id());
    apply.set_compute_instance_id(instance);
    auto applied = policies.Apply(ctx_, apply);
    ASSERT_TRUE(applied.ok()) << TextOf(applied.error());
    EXPECT_EQ(Unpacked<backup::ApplyPolicyMetadata>(applied->metadata()).compute_instance_id(), instance);
  }
  backup::RevokeRequest revoke;
  revoke.set_policy_id(policy.id());
  revoke.set_compute_instance_id("instance-1");
  ASSERT_TRUE(policies.Revoke(ctx_, revoke).ok());
  backup::ExecuteRequest execute;
  // The policy runs on instance-2, where it is still applied after the revoke for instance-1.
  execute.set_policy_id(policy.id());
  execute.set_compute_instance_id("instance-2");
  auto executed = policies.Execute(ctx_, execute);
  ASSERT_TRUE(executed.ok()) << TextOf(executed.error());
  EXPECT_TRUE(executed->response().Is<google::protobuf::Empty>());
  for (auto set : std::vector<std::function<void(backup::ListApplicationsRequest&)>>{
           [&](auto& r) { r.set_policy_id(policy.id()); }, [](auto& r) { r.set_folder_id("folder-1"); },
           [](auto& r) { r.set_compute_instance_id("instance-2"); }}) {
    // Each turn starts from a new request, so it carries one selector only: the policy, then the
    // folder, then the instance. All three have to find the same remaining application. Reusing
    // one request would pile the selectors up and hide one that did not work alone.
    backup::ListApplicationsRequest applications;
    set(applications);
    auto found = policies.PolicyApplicationsIterator(ctx_, applications).TakeAll();
    ASSERT_TRUE(found.ok()) << TextOf(found.error());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].compute_instance_id(), "instance-2");
    EXPECT_EQ((*found)[0].status(), backup::PolicyApplication::OK);
  }
  // This reads the state behind the service. It shows that the revoke removed the application
  // itself, and that the lists above were not merely leaving it out.
  EXPECT_EQ(backup_state->Applications().size(), 1u);

  std::string by_id;
  // The lookup has to come before the delete, while the policy can still be found.
  ASSERT_EQ(cli::resolver::BackupPolicyArgResolver(policy.id(), {Out(&by_id)})->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, policy.id());

  backup::DeletePolicyRequest remove;
  remove.set_policy_id(policy.id());
  ASSERT_TRUE(policies.Delete(ctx_, remove).ok());
  backup::GetPolicyRequest get;
  get.set_policy_id(policy.id());
  EXPECT_FALSE(policies.Get(ctx_, get).ok());
}

// Instances, tasks, backups and archives are placed straight into the test cloud, and the clients
// then read them and remove some. Recovery comes before the backup's delete, and the instance is
// deleted after the last read that needs it.
TEST_F(CdnBackupClientsTest, ProtectedInstancesBackupsAndProviders) {
  tests::testcloud::BackupHandlers::Install(*cloud_);
  const std::string kResources = "zarvok.cloud.backup.v1.ResourceService";
  auto resource = std::make_unique<backup::Resource>();
  resource->set_compute_instance_id("instance-1");
  // The two ids differ on purpose, so that code mixing up the compute instance id and the
  // service's own resource id gives a visibly wrong answer.
  resource->set_resource_id("resource-1");
  resource->set_status(backup::Resource::IDLE);
  // The cloud takes ownership here, so the pointer must not be used afterwards.
  cloud_->Put(kResources, std::move(resource));
  for (int i = 1; i <= 3; ++i) {
    auto task = std::make_unique<backup::Task>();
    // The ids run from 1 to 3, so the third listed task having id 3 shows that order is kept
    // across the page boundary.
    task->set_id(i);
    task->set_compute_instance_id("instance-1");
    task->set_type(backup::Task::BACKUP);
    cloud_->Put(kResources, std::move(task));
  }
  // This task belongs to another instance and must not be listed. If it slipped in, the list would
  // hold four entries instead of three, so the size check is what catches it; four tasks also fill
  // two pages.
  auto other = std::make_unique<backup::Task>();
  other->set_id(9);
  other->set_compute_instance_id("instance-2");
  cloud_->Put(kResources, std::move(other));

  // The reply wraps the instance; the resolver records its instance id.
  auto instances = sdk_->ServiceClient<backup::ResourceServiceClient>();
  backup::GetResourceRequest get;
  get.set_compute_instance_id("instance-1");
  auto got = instances.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_EQ(got->resource().resource_id(), "resource-1");
  std::string by_id;
  ASSERT_EQ(cli::resolver::BackupResourceArgResolver("instance-1", {Out(&by_id)})->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, "instance-1");

  // Paged: two pages of the instance's three tasks.
  backup::ListTasksRequest tasks;
  tasks.set_compute_instance_id("instance-1");
  // With a page size of 2, the three tasks arrive as 1 and 2, then 3, which is why two calls are
  // expected.
  tasks.set_page_size(2);
  auto listed = instances.ResourceTasksIterator(ctx_, tasks).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[2].id(), 3);
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.backup.v1.ResourceService/ListTasks").size(), 2u);
  backup::ListResourcesRequest list;
  list.set_folder_id("folder-1");
  auto all = instances.ResourceIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << TextOf(all.error());
  // Four tasks are stored under the same service name as the instance, yet the list holds one
  // entry: stored messages are told apart by type as well as by service.
  ASSERT_EQ(all->size(), 1u);

  // Stores a backup under the given id and instance. Both backups made with it share one archive
  // id, so only the instance can tell them apart in the filtered list.
  auto backup_of = [&](const std::string& id, const std::string& instance) {
    auto b = std::make_unique<backup::Backup>();
    b->set_id(id);
    b->set_compute_instance_id(instance);
    b->set_archive_id("archive-1");
    cloud_->Put("zarvok.cloud.backup.v1.BackupService", std::move(b));
  };
  backup_of("backup-1", "instance-1");
  backup_of("backup-2", "instance-2");
  // The archive goes under the same service name as the backups, and the two lists below must each
  // return only their own type.
  auto archive = std::make_unique<backup::Archive>();
  archive->set_id("archive-1");
  archive->set_compute_instance_id("instance-1");
  cloud_->Put("zarvok.cloud.backup.v1.BackupService", std::move(archive));
  auto backups = sdk_->ServiceClient<backup::BackupServiceClient>();
  backup::ListBackupsRequest of_instance;
  of_instance.set_compute_instance_id("instance-1");
  auto found = backups.BackupIterator(ctx_, of_instance).TakeAll();
  ASSERT_TRUE(found.ok()) << TextOf(found.error());
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].id(), "backup-1");
  backup::ListArchivesRequest archives;
  archives.set_compute_instance_id("instance-1");
  auto archived = backups.BackupArchivesIterator(ctx_, archives).TakeAll();
  ASSERT_TRUE(archived.ok()) << TextOf(archived.error());
  ASSERT_EQ(archived->size(), 1u);
  EXPECT_EQ((*archived)[0].id(), "archive-1");
  backup::StartRecoveryRequest recover;
  // The target is a different instance from the one the backup was taken of, and it is not stored
  // in the test cloud. The call is still accepted, and what is checked is the type of its
  // metadata.
  recover.set_compute_instance_id("instance-3");
  recover.set_backup_id("backup-1");
  auto recovering = backups.StartRecovery(ctx_, recover);
  ASSERT_TRUE(recovering.ok()) << TextOf(recovering.error());
  EXPECT_TRUE(recovering->metadata().Is<backup::StartRecoveryMetadata>());
  backup::DeleteBackupRequest delete_backup;
  delete_backup.set_compute_instance_id("instance-1");
  delete_backup.set_backup_id("backup-1");
  auto deleted = backups.Delete(ctx_, delete_backup);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  EXPECT_EQ(Unpacked<backup::DeleteBackupMetadata>(deleted->metadata()).backup_id(), "backup-1");

  // An instance goes by its service's own resource id.
  backup::DeleteResourceRequest remove;
  remove.set_compute_instance_id("instance-1");
  remove.set_resource_id("resource-1");
  auto removed = instances.Delete(ctx_, remove);
  ASSERT_TRUE(removed.ok()) << TextOf(removed.error());
  EXPECT_EQ(Unpacked<backup::DeleteResourceMetadata>(removed->metadata()).compute_instance_id(), "instance-1");
  // This is the same request that succeeded at the start of the test. It names the compute
  // instance, so its failure shows that the delete removed the record that this id leads to.
  EXPECT_FALSE(instances.Get(ctx_, get).ok());

  auto providers = sdk_->ServiceClient<backup::ProviderServiceClient>();
  backup::ActivateProviderRequest activate;
  activate.set_folder_id("folder-1");
  // The backup service calls the provider's field name, where the CDN service calls it
  // provider_type.
  activate.set_name("provider-1");
  ASSERT_TRUE(providers.Activate(ctx_, activate).ok());
  backup::ListActivatedProvidersRequest activated;
  activated.set_folder_id("folder-1");
  auto names = providers.ProviderActivatedIterator(ctx_, activated).TakeAll();
  ASSERT_TRUE(names.ok()) << TextOf(names.error());
  EXPECT_EQ(*names, std::vector<std::string>{"provider-1"});
}

}  // namespace
