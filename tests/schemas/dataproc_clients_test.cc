// The data processing clients against the test cloud: a cluster's life, its
// subclusters and jobs found within it, a job that runs while its output is
// read, and one call through the preset client and the single-call list.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "fendral/errors/error.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/dataproc_jobs.h"
#include "zarvok/cloud/dataproc/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/dataproc/v1/job_service.oru.pb.h"
#include "zarvok/cloud/dataproc/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/dataproc/v1/subcluster_service.oru.pb.h"
#include "zarvok/cloud/operation/operation_service.oru.pb.h"

namespace {

namespace dp = zarvok::cloud::dataproc::v1;
namespace rs = sdk::sdkresolvers;
using fendral::errors::TextOf;
using oru::testing::Unpacked;

using DataprocClientsTest = oru::testing::CloudClientsTest;

// The steps share one cluster and build on each other: create it, read its parts, update, stop,
// start, list its operations, resolve it, and delete it last. Later requests carry the id taken
// from the create reply, so a new step that needs a live cluster belongs before the delete. A
// failing ASSERT leaves the test at once, which keeps the steps after it from reading a result
// that is not there.
TEST_F(DataprocClientsTest, ClusterLifecycle) {
  // Checked at compile time. The string_view around the literal makes this a comparison of
  // characters, not of pointers.
  static_assert(dp::ClusterServiceClient::kServiceId == std::string_view("dataproc"));
  auto clusters = sdk_->ServiceClient<dp::ClusterServiceClient>();

  dp::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("cluster-1");
  create.set_zone_id("zone-a");
  create.set_service_account_id("sa-1");
  (*create.mutable_labels())["env"] = "test";
  create.mutable_config_spec()->set_version_id("2.0");
  auto* hadoop = create.mutable_config_spec()->mutable_hadoop();
  // Services, a property and an SSH key are all set here so that the later update can replace the
  // properties alone and show that a neighbouring field stays.
  hadoop->add_services(dp::HadoopConfig::SPARK);
  (*hadoop->mutable_properties())["yarn:a"] = "1";
  hadoop->add_ssh_public_keys("ssh-key-1");
  // The first tuple fixes the element type, so the second can be a bare braced list. One master
  // host and two data hosts make the three hosts expected further down.
  for (const auto& [name, role, hosts] : {std::tuple{"master", dp::MASTERNODE, 1}, {"data", dp::DATANODE, 2}}) {
    auto* sub = create.mutable_config_spec()->add_subclusters_spec();
    sub->set_name(name);
    sub->set_role(role);
    sub->mutable_resources()->set_resource_preset_id("preset-1");
    sub->set_subnet_id("subnet-1");
    sub->set_hosts_count(hosts);
  }
  // Create answers with an operation that already holds its response, so the cluster is unpacked
  // from it without polling.
  auto created = clusters.Create(ctx_, create);
  // The text after << is evaluated only when the check fails, so error() is not read on a
  // successful result.
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto cluster = Unpacked<dp::Cluster>(created->response());
  const std::string id = cluster.id();
  // The operation names the cluster twice, in its metadata and in its response, and both must give
  // the same id.
  EXPECT_EQ(Unpacked<dp::CreateClusterMetadata>(created->metadata()).cluster_id(), id);
  EXPECT_EQ(cluster.status(), dp::Cluster::RUNNING);
  EXPECT_EQ(cluster.config().version_id(), "2.0");
  EXPECT_EQ(cluster.config().hadoop().properties().at("yarn:a"), "1");

  // The spec's subclusters are the subcluster service's, with their hosts.
  dp::ListSubclustersRequest subclusters;
  subclusters.set_cluster_id(id);
  auto made_subclusters = sdk_->ServiceClient<dp::SubclusterServiceClient>().SubclusterIterator(ctx_, subclusters)
                              .TakeAll();
  ASSERT_TRUE(made_subclusters.ok()) << TextOf(made_subclusters.error());
  ASSERT_EQ(made_subclusters->size(), 2u);
  // Subclusters come back in the order of the spec, so index 1 is "data" with its two hosts.
  EXPECT_EQ((*made_subclusters)[1].name(), "data");
  EXPECT_EQ((*made_subclusters)[1].hosts_count(), 2);
  dp::ListClusterHostsRequest hosts;
  hosts.set_cluster_id(id);
  auto listed_hosts = clusters.ClusterHostsIterator(ctx_, hosts).TakeAll();
  ASSERT_TRUE(listed_hosts.ok()) << TextOf(listed_hosts.error());
  // 1 master host + 2 data hosts = 3. They follow the order of the subclusters: index 0 is the
  // master, indexes 1 and 2 belong to "data", which is why the last one is compared with the
  // second subcluster's id.
  ASSERT_EQ(listed_hosts->size(), 3u);
  EXPECT_EQ((*listed_hosts)[0].role(), dp::MASTERNODE);
  EXPECT_EQ((*listed_hosts)[2].subcluster_id(), (*made_subclusters)[1].id());

  // An update of the Hadoop properties replaces them and keeps the rest.
  dp::UpdateClusterRequest update;
  update.set_cluster_id(id);
  update.set_bucket("bucket-1");
  (*update.mutable_config_spec()->mutable_hadoop()->mutable_properties())["hdfs:b"] = "2";
  // The mask decides what changes, not the fields that happen to be set. This path stops at the
  // properties, so the Hadoop config in the request, which carries no SSH keys, does not clear the
  // stored ones.
  update.mutable_update_mask()->add_paths("config_spec.hadoop.properties");
  update.mutable_update_mask()->add_paths("bucket");
  auto updated = clusters.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  const auto changed = Unpacked<dp::Cluster>(updated->response());
  EXPECT_EQ(changed.bucket(), "bucket-1");
  // A size of 1 proves replacement: had the maps been merged, "yarn:a" would still be there beside
  // "hdfs:b" and the size would be 2.
  EXPECT_EQ(changed.config().hadoop().properties().size(), 1u);
  EXPECT_EQ(changed.config().hadoop().properties().at("hdfs:b"), "2");
  EXPECT_EQ(changed.config().hadoop().ssh_public_keys(0), "ssh-key-1");
  // The labels are in neither mask path and were not sent, so they must survive from the create
  // request.
  EXPECT_EQ(changed.labels().at("env"), "test");

  // Stop comes before start so that the RUNNING status seen after the start is a real change and
  // not the status left by the create.
  dp::StopClusterRequest stop;
  stop.set_cluster_id(id);
  stop.set_decommission_timeout(60);
  auto stopped = clusters.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok());
  EXPECT_EQ(Unpacked<dp::Cluster>(stopped->response()).status(), dp::Cluster::STOPPED);
  dp::StartClusterRequest start;
  start.set_cluster_id(id);
  auto started = clusters.Start(ctx_, start);
  ASSERT_TRUE(started.ok());
  EXPECT_EQ(Unpacked<dp::StartClusterMetadata>(started->metadata()).cluster_id(), id);
  EXPECT_EQ(Unpacked<dp::Cluster>(started->response()).status(), dp::Cluster::RUNNING);

  dp::ListClusterOperationsRequest operations;
  operations.set_cluster_id(id);
  // Create, update, stop and start have made four operations by now. Taking two gives the oldest
  // first, so index 0 is the create operation.
  auto made = clusters.ClusterOperationsIterator(ctx_, operations).Take(2);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  ASSERT_EQ(made->size(), 2u);
  EXPECT_EQ((*made)[0].id(), created->id());
  // The request left its page size unset, so the 2 seen by the server was filled in by the
  // iterator from the number of items asked for in Take(2).
  EXPECT_EQ(Sent<dp::ListClusterOperationsRequest>("/zarvok.cloud.dataproc.v1.ClusterService/ListOperations")
                .page_size(),
            2);

  // The resolvers find it by name in its folder and by id.
  std::string by_name, by_id;
  // Run returns null on success and writes the id it found through the Out pointer, so by_name
  // must outlive the resolver's run.
  auto name_resolver = rs::DataprocClusterResolver("cluster-1", {rs::FolderID("folder-1"), rs::Out(&by_name)});
  ASSERT_EQ(name_resolver->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_name, id);
  // This resolver is given the id itself and needs no folder, while the lookup by name is made
  // within one.
  auto id_resolver = cli::resolver::DataprocClusterArgResolver(id, {rs::Out(&by_id)});
  ASSERT_EQ(id_resolver->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, id);
  auto lookup = Sent<dp::ListClustersRequest>("/zarvok.cloud.dataproc.v1.ClusterService/List");
  // The name resolver sends the name as a quoted filter expression and asks for pages of 100.
  EXPECT_EQ(lookup.filter(), "name = \"cluster-1\"");
  EXPECT_EQ(lookup.page_size(), 100);

  dp::DeleteClusterRequest remove;
  remove.set_cluster_id(id);
  auto removed = clusters.Delete(ctx_, remove);
  ASSERT_TRUE(removed.ok());
  // A delete has no resource to return, so its operation packs an Empty message.
  EXPECT_TRUE(removed->response().Is<google::protobuf::Empty>());
  dp::GetClusterRequest get;
  get.set_cluster_id(id);
  EXPECT_FALSE(clusters.Get(ctx_, get).ok());
  // Its subclusters and hosts went with it.
  EXPECT_TRUE(cloud_->Stored("zarvok.cloud.dataproc.v1.SubclusterService").empty());
  // The hosts request from above is used again. For a cluster that is gone the call must fail; an
  // empty list would not do.
  EXPECT_FALSE(clusters.ListHosts(ctx_, hosts).ok());
}

// Subclusters and jobs are found within the cluster the option names; a
// lookup without it sends an empty cluster id.
TEST_F(DataprocClientsTest, SubclustersAndJobsWithinTheirCluster) {
  auto subclusters = sdk_->ServiceClient<dp::SubclusterServiceClient>();
  std::string first;
  // Both clusters get a subcluster with the same name. That makes the scoped lookups below
  // meaningful and the unscoped one ambiguous.
  for (const char* cluster : {"cluster-1", "cluster-2"}) {
    dp::CreateSubclusterRequest create;
    create.set_cluster_id(cluster);
    create.set_name("data");
    create.set_role(dp::DATANODE);
    create.mutable_resources()->set_resource_preset_id("preset-1");
    // 1 << 30 is 1073741824, which still fits a 32-bit int. The update below leaves this field out
    // and expects it unchanged.
    create.mutable_resources()->set_disk_size(1 << 30);
    create.set_subnet_id("subnet-1");
    create.set_hosts_count(2);
    auto created = subclusters.Create(ctx_, create);
    ASSERT_TRUE(created.ok()) << TextOf(created.error());
    auto meta = Unpacked<dp::CreateSubclusterMetadata>(created->metadata());
    EXPECT_EQ(meta.cluster_id(), cluster);
    // Only the first pass finds the string empty, so it keeps the id of the subcluster in
    // cluster-1.
    if (first.empty()) first = meta.subcluster_id();
  }
  dp::ListSubclustersRequest list;
  list.set_cluster_id("cluster-1");
  auto listed = subclusters.SubclusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  // Two subcluster were created, so a single result shows that the list is limited to the cluster
  // in the request.
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id(), first);

  // A nested mask path changes the one field and keeps those beside it.
  dp::UpdateSubclusterRequest update;
  update.set_cluster_id("cluster-1");
  update.set_subcluster_id(first);
  update.mutable_resources()->set_resource_preset_id("preset-2");
  // The path goes down to one field of resources. Naming "resources" as a whole would mean
  // replacing the message, and the disk size absent from this request would be lost.
  update.mutable_update_mask()->add_paths("resources.resource_preset_id");
  auto updated = subclusters.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  const auto resources = Unpacked<dp::Subcluster>(updated->response()).resources();
  EXPECT_EQ(resources.resource_preset_id(), "preset-2");
  EXPECT_EQ(resources.disk_size(), 1 << 30);

  std::string by_name, by_id;
  // The cluster option is what picks one of the two subclusters called "data".
  auto name_resolver = rs::DataprocSubclusterResolver("data", {rs::ClusterID("cluster-1"), rs::Out(&by_name)});
  ASSERT_EQ(name_resolver->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_name, first);
  auto id_resolver = cli::resolver::DataprocSubclusterArgResolver(first, {rs::ClusterID("cluster-1"), rs::Out(&by_id)});
  ASSERT_EQ(id_resolver->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, first);
  // A subcluster is addressed by two ids, so the resolver has to pass on the cluster id from its
  // option together with the subcluster id it was given.
  auto get = Sent<dp::GetSubclusterRequest>("/zarvok.cloud.dataproc.v1.SubclusterService/Get");
  EXPECT_EQ(get.cluster_id(), "cluster-1");
  EXPECT_EQ(get.subcluster_id(), first);

  // Without a cluster option both names match: the lookup is not scoped.
  auto unscoped = rs::DataprocSubclusterResolver("data");
  // A non-null result is an error: with two subclusters called "data" the resolver cannot choose
  // one.
  EXPECT_NE(unscoped->Run(ctx_, *sdk_, {}), nullptr);
  auto lookups = cloud_->Calls("/zarvok.cloud.dataproc.v1.SubclusterService/List");
  ASSERT_FALSE(lookups.empty());
  // The earlier lookup by name was scoped to cluster-1, so the last recorded call is the one to
  // look at. The cast to a reference throws if the recorded request has another type.
  EXPECT_EQ(dynamic_cast<const dp::ListSubclustersRequest&>(lookups.back().request()).cluster_id(), "");

  // Jobs alike, by name and id within the cluster.
  auto job = std::make_unique<dp::Job>();
  job->set_id("job-a");
  job->set_cluster_id("cluster-2");
  job->set_name("wordcount");
  // The job is put straight into the store, with an id known beforehand, and ownership passes to
  // the test cloud.
  cloud_->Put("zarvok.cloud.dataproc.v1.JobService", std::move(job));
  std::string job_by_name, job_by_id;
  auto job_name = rs::DataprocJobResolver("wordcount", {rs::ClusterID("cluster-2"), rs::Out(&job_by_name)});
  ASSERT_EQ(job_name->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(job_by_name, "job-a");
  // The name exists, but only in cluster-2, so a search within cluster-1 must report it as not
  // found.
  auto other_cluster = rs::DataprocJobResolver("wordcount", {rs::ClusterID("cluster-1")});
  ASSERT_NE(other_cluster->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(TextOf(other_cluster->Err()), "job with name \"wordcount\" not found");
  auto job_id = cli::resolver::DataprocJobArgResolver("job-a", {rs::ClusterID("cluster-2"), rs::Out(&job_by_id)});
  ASSERT_EQ(job_id->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(job_by_id, "job-a");
  EXPECT_EQ(Sent<dp::GetJobRequest>("/zarvok.cloud.dataproc.v1.JobService/Get").cluster_id(), "cluster-2");
}

// A submitted job runs until its output has been read to the end; its log
// pages one piece at a time.
TEST_F(DataprocClientsTest, AJobRunsWhileItsOutputIsRead) {
  // Installed before any job is created, as the job's script and its progress are driven through
  // this handle for the rest of the test.
  auto jobs_cloud = tests::testcloud::DataprocJobs::Install(*cloud_);
  // The script applies to the next job created, so it has to be set before Create. The fields not
  // named here keep their defaults.
  jobs_cloud->ScriptNextJob({.output = {"line 1\n", "line 2\n"}});
  auto jobs = sdk_->ServiceClient<dp::JobServiceClient>();
  auto operations = sdk_->ServiceClient<zarvok::cloud::operation::OperationServiceClient>();

  dp::CreateJobRequest create;
  create.set_cluster_id("cluster-1");
  create.set_name("pi");
  create.mutable_spark_job()->set_main_class("org.example.Pi");
  auto created = jobs.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  // Unlike the cluster calls, this operation comes back unfinished; the job id can therefore be
  // read only from the metadata.
  EXPECT_FALSE(created->done());
  const auto meta = Unpacked<dp::CreateJobMetadata>(created->metadata());
  EXPECT_EQ(meta.cluster_id(), "cluster-1");
  const std::string job_id = meta.job_id();
  ASSERT_FALSE(job_id.empty());

  zarvok::cloud::operation::GetOperationRequest poll;
  poll.set_operation_id(created->id());
  auto polled = operations.Get(ctx_, poll);
  ASSERT_TRUE(polled.ok()) << TextOf(polled.error());
  // One poll must not finish the job while its output is still unread.
  EXPECT_FALSE(polled->done());
  dp::GetJobRequest get;
  get.set_cluster_id("cluster-1");
  get.set_job_id(job_id);
  auto running = jobs.Get(ctx_, get);
  ASSERT_TRUE(running.ok());
  EXPECT_EQ(running->status(), dp::Job::RUNNING);
  EXPECT_EQ(running->spark_job().main_class(), "org.example.Pi");

  // The pieces, then nothing more while the job runs, then the end.
  struct Page {
    std::string token, content, next;
  };
  // A failed read is recorded and gives an empty Page, so the loop goes on to its comparisons
  // instead of touching a reply that is not there.
  auto read = [&](const std::string& token) {
    dp::ListJobLogRequest request;
    request.set_cluster_id("cluster-1");
    request.set_job_id(job_id);
    request.set_page_token(token);
    auto reply = jobs.ListLog(ctx_, request);
    EXPECT_TRUE(reply.ok()) << TextOf(reply.error());
    return reply.ok() ? Page{token, reply->content(), reply->next_page_token()} : Page{};
  };
  // The token counts the pieces already read: "" gives piece one and "1", "1" gives piece two and
  // "2". At "2" there is nothing yet, and the same "2" comes back, which tells the reader to ask
  // again later.
  for (const Page& want : {Page{"", "line 1\n", "1"}, Page{"1", "line 2\n", "2"}, Page{"2", "", "2"}}) {
    const Page got = read(want.token);
    EXPECT_EQ(got.content, want.content) << want.token;
    EXPECT_EQ(got.next, want.next) << want.token;
  }
  // The loop has read past the last piece, so this poll finds the operation done.
  polled = operations.Get(ctx_, poll);
  ASSERT_TRUE(polled.ok());
  ASSERT_TRUE(polled->done());
  EXPECT_EQ(Unpacked<dp::Job>(polled->response()).status(), dp::Job::DONE);
  // With the job done, the token that earlier returned itself now returns none, which ends the
  // reading. Token "1" leads to the last piece, so it has no successor either.
  EXPECT_EQ(read("2").next, "");
  EXPECT_EQ(read("1").next, "");
  EXPECT_EQ(jobs.Get(ctx_, get)->status(), dp::Job::DONE);

  // A failing job's operation fails; a cancelled one ends at once; a job
  // without a script is done when made; a read can fail and a token be bad.
  jobs_cloud->ScriptNextJob({.output = {"boom\n"}, .end = dp::Job::ERROR, .polls = 1});
  // 100 polls are far more than the test makes, so only the cancel can end this job.
  jobs_cloud->ScriptNextJob({.output = {"slow\n"}, .polls = 100});
  auto failing = jobs.Create(ctx_, create);
  auto slow = jobs.Create(ctx_, create);
  auto quick = jobs.Create(ctx_, create);
  ASSERT_TRUE(failing.ok() && slow.ok() && quick.ok());
  poll.set_operation_id(failing->id());
  polled = operations.Get(ctx_, poll);
  ASSERT_TRUE(polled.ok());
  EXPECT_TRUE(polled->done());
  // The poll itself succeeds; the job's failure is carried as an error inside the finished
  // operation.
  EXPECT_EQ(polled->error().code(), static_cast<int>(grpc::StatusCode::FAILED_PRECONDITION));
  dp::CancelJobRequest cancel;
  cancel.set_cluster_id("cluster-1");
  cancel.set_job_id(Unpacked<dp::CreateJobMetadata>(slow->metadata()).job_id());
  auto cancelled = jobs.Cancel(ctx_, cancel);
  ASSERT_TRUE(cancelled.ok()) << TextOf(cancelled.error());
  // Cancel returns an operation of its own, whose metadata has the same type as that of Create.
  EXPECT_EQ(Unpacked<dp::CreateJobMetadata>(cancelled->metadata()).job_id(), cancel.job_id());
  EXPECT_EQ(Unpacked<dp::Job>(cancelled->response()).status(), dp::Job::CANCELLED);
  // The operation from Create ends as well, with the cancelled job as its response and not with an
  // error.
  poll.set_operation_id(slow->id());
  EXPECT_EQ(Unpacked<dp::Job>(operations.Get(ctx_, poll)->response()).status(), dp::Job::CANCELLED);
  EXPECT_TRUE(quick->done());
  EXPECT_EQ(Unpacked<dp::Job>(quick->response()).status(), dp::Job::DONE);

  // One read is set to fail. The same request sent a second time succeeds, so the failure is used
  // up and does not stick to the job.
  jobs_cloud->FailLogReads(1);
  dp::ListJobLogRequest request;
  request.set_cluster_id("cluster-1");
  request.set_job_id(job_id);
  auto failed = jobs.ListLog(ctx_, request);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(pkg::grpcstatus::FromError(failed.error()).first->code, pkg::grpcstatus::Code::kInternal);
  EXPECT_TRUE(jobs.ListLog(ctx_, request).ok());
  request.set_page_token("x");
  EXPECT_FALSE(jobs.ListLog(ctx_, request).ok());
  // The token is cleared again so that the unknown job is the only thing wrong with this request.
  request.set_job_id("job-none");
  request.set_page_token("");
  EXPECT_FALSE(jobs.ListLog(ctx_, request).ok());
}

TEST_F(DataprocClientsTest, PresetsAndTheSingleCallLinkList) {
  for (const char* id : {"s2.micro", "s2.small", "s2.medium"}) {
    auto preset = std::make_unique<dp::ResourcePreset>();
    preset->set_id(id);
    preset->set_cores(2);
    cloud_->Put("zarvok.cloud.dataproc.v1.ResourcePresetService", std::move(preset));
  }
  auto presets = sdk_->ServiceClient<dp::ResourcePresetServiceClient>();
  dp::GetResourcePresetRequest get;
  get.set_resource_preset_id("s2.small");
  auto got = presets.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_EQ(got->cores(), 2);
  dp::ListResourcePresetsRequest list;
  // Three presets in pages of two need two List calls, 2 + 1, which the recorded calls confirm
  // below.
  list.set_page_size(2);
  auto listed = presets.ResourcePresetIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  EXPECT_EQ(listed->size(), 3u);
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.dataproc.v1.ResourcePresetService/List").size(), 2u);

  // A cluster's links, seeded, come in one reply however many are taken.
  auto cluster = std::make_unique<dp::Cluster>();
  cluster->set_id("cluster-1");
  cloud_->Put("zarvok.cloud.dataproc.v1.ClusterService", std::move(cluster));
  for (const char* name : {"HDFS", "YARN", "Spark"}) {
    dp::UILink link;
    link.set_name(name);
    link.set_url(std::string("https://ui.example/") + name);
    // Links are stored as parts under the cluster's id, apart from the cluster message itself.
    ASSERT_TRUE(cloud_->Parts().Put("cluster-1", link));
  }
  dp::ListUILinksRequest links;
  links.set_cluster_id("cluster-1");
  auto iterator = sdk_->ServiceClient<dp::ClusterServiceClient>().ClusterUILinksIterator(ctx_, links);
  // The iterator keeps what it has fetched but not handed out: after one link is taken, TakeAll on
  // the same iterator returns the other 3 - 1 = 2, and Next then reports the end.
  auto one = iterator.Take(1);
  ASSERT_TRUE(one.ok()) << TextOf(one.error());
  ASSERT_EQ(one->size(), 1u);
  auto rest = iterator.TakeAll();
  ASSERT_TRUE(rest.ok());
  ASSERT_EQ(rest->size(), 2u);
  EXPECT_EQ((*rest)[1].name(), "Spark");
  EXPECT_FALSE(iterator.Next());
  EXPECT_EQ(Sent<dp::ListUILinksRequest>("/zarvok.cloud.dataproc.v1.ClusterService/ListUILinks").cluster_id(),
            "cluster-1");
}

}  // namespace
