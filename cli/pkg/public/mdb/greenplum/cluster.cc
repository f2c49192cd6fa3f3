// The cluster subgroup.
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/greenplum/greenplum_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"

namespace cli::public_::mdb::greenplum {

namespace {

namespace gp = google::protobuf;
namespace rc = resourcecmd;
using engine::internal::Call;
using fendral::errors::Result;
using framework::Command;
using rc::FieldType;

// Adds segment hosts and segments; none of the counts may be negative.
class ExpandCmd : public engine::internal::ClusterCmd {
 public:
  ExpandCmd() : ClusterCmd(GreenplumEngine(), rc::Naming::kIdOrName) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.Int64(&hosts_, "segment-host-count", "", 1, "Number of hosts for add to the segment subcluster. Default is 1.");
    fs.Int64(&segments_, "add-segments-per-host-count", "", 1, "Number of segments per host to add. Default is 1.");
    fs.Int64(&duration_, "duration-seconds", "", 7200,
             "Redistribute duration, in seconds. Default is 2 hours (7200 seconds)");
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
  }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    using framework::clierrors::Newf;
    if (hosts_ < 0) return Newf("Segment host count cannot be less then 0, actual value is {}", hosts_);
    if (segments_ < 0) return Newf("Add segment per host count cannot be less then 0, actual value is {}", segments_);
    if (duration_ < 0) return Newf("Duration cannot be less then 0, actual value is {}", duration_);
    Call call = NewCall("Expand");
    rc::pieces::SetInt64(call.request(), "segment_host_count", hosts_);
    rc::pieces::SetInt64(call.request(), "add_segments_per_host_count", segments_);
    rc::pieces::SetInt64(call.request(), "duration", duration_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method("Expand"),
             .request_fields = {kind_.id_field, "segment_host_count", "add_segments_per_host_count", "duration"}}};
  }

 private:
  int64_t hosts_ = 0, segments_ = 0, duration_ = 0;
  opwait::Syncer syncer_;
};

std::shared_ptr<framework::BindRunner> Update(const engine::Engine& e) {
  std::vector<rc::Field> fields = {
      {.flag = "description", .usage = "Cluster description."},
      {.flag = "labels", .type = FieldType::kStringMap, .usage = "A list of label KEY=VALUE pairs to add."},
      {.flag = "new-name", .usage = "New name for the Greenplum cluster", .path = "name"},
      {.flag = "deletion-protection",
       .type = FieldType::kBool,
       .usage = "Deletion Protection inhibits deletion of the cluster."},
      {.flag = "user-password", .usage = "Owner user password. Must be 8-128 characters long.", .secret = true},
      {.flag = "security-group-ids",
       .type = FieldType::kStringList,
       .usage = "A list of security groups for the Greenplum cluster."}};
  // The access switches come right after these, before the configuration flags.
  std::vector<std::string> order = {"id", "name", "async"};
  for (const auto& f : fields) order.push_back(f.flag);
  for (const auto& f : e.write.access) order.push_back(f.flag);
  order.push_back(rc::kOtherFlags);
  return rc::InOrder(engine::ClusterUpdate(e, std::move(fields)), std::move(order));
}

}  // namespace

framework::Command ClusterCMD() {
  const engine::Engine& e = GreenplumEngine();
  const rc::Kind& cluster = e.cluster;
  engine::RegisterClusterTable(e);
  const std::string the = "<CLUSTER-NAME>|<CLUSTER-ID>";
  auto one = [&](const std::string& verb, const std::string& rest) { return verb + " " + the + rest; };
  const std::string flags = " [Flags...] [Global Flags...]";
  const std::string global = " [Global Flags...]";
  return Command{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Manage Greenplum clusters",
      .sub_commands =
          {
              Command{.use = "get " + the + " [" + the + "...]" + global,
                      .short_help = "Show information about the specified Greenplum cluster",
                      .bind_runner = rc::Get(cluster)},
              rc::Leaf(one("update", flags), "Update the specified Greenplum cluster", 1, Update(e)),
              rc::Leaf(one("update-config", flags), "Update the specified Greenplum cluster config", 1,
                       engine::UpdateConfig(e)),
              Command{.use = "list" + flags,
                      .short_help = "List Greenplum clusters",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = engine::ClusterList(cluster, rc::Paging::kAll)},
              rc::Leaf(one("add-labels", " --labels KEY=VALUE[,KEY=VALUE...]" + flags),
                       "Add labels to Greenplum cluster", 1, rc::Labels(cluster, true)),
              rc::Leaf(one("remove-labels", " --labels KEY,[KEY...]" + flags), "Remove labels from Greenplum cluster",
                       1, rc::Labels(cluster, false)),
              rc::Leaf("create <CLUSTER-NAME>" + flags, "Create Greenplum cluster", 1, ClusterCreate(false)),
              Command{.use = "restore" + flags,
                      .short_help = "Restore Greenplum cluster",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = ClusterCreate(true)},
              Command{.use = "delete " + the + " [" + the + "...]" + global,
                      .short_help = "Delete the specified Greenplum cluster",
                      .bind_runner = rc::Delete(cluster)},
              // The response is shown as it comes.
              rc::Leaf(one("backup", global), "Create a backup for the specified Greenplum cluster", 1,
                       rc::Action(cluster, {.method = "Backup"})),
              rc::Leaf(
                  one("list-backups", global), "List available backups for the specified Greenplum cluster", 1,
                  rc::ListItems(cluster,
                                {.method = "ListBackups", .items_field = "backups", .paging = rc::Paging::kOnePage})),
              rc::Leaf(one("expand", flags), "Expands the specified Greenplum cluster", 1,
                       std::make_shared<ExpandCmd>()),
              rc::Leaf(one("list-logs", flags), "Retrieves logs for the specified Greenplum cluster", 1,
                       engine::ListLogs(e)),
              rc::Leaf(one("list-operations", flags), "List operations for the specified Greenplum cluster", 1,
                       rc::ListOperations(cluster)),
              rc::Leaf(one("start", flags), "Start the specified Greenplum cluster", 1,
                       rc::Action(cluster, {.method = "Start", .response = cluster.resource})),
              rc::Leaf(one("stop", flags), "Stop the specified Greenplum cluster", 1,
                       rc::Action(cluster, {.method = "Stop", .response = cluster.resource})),
          },
  };
}

}  // namespace cli::public_::mdb::greenplum
