// The cluster subgroup on the engine template, with its own expand and
// update rows.
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/greenplum/greenplum_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::greenplum {

namespace {

using engine::internal::Call;

// Adds segment hosts and segments; none of the counts may be negative.
class ExpandCmd : public engine::internal::ClusterCmd {
 public:
  // The naming mode differs from the kFlagPair used by the hosts and PXF commands of this group.
  ExpandCmd() : ClusterCmd(GreenplumEngine(), rc::Naming::kIdOrName) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.Int64(&hosts_, "segment-host-count", "", 1, "Number of hosts for add to the segment subcluster. Default is 1.");
    fs.Int64(&segments_, "add-segments-per-host-count", "", 1, "Number of segments per host to add. Default is 1.");
    fs.Int64(&duration_, "duration-seconds", "", 7200,
             "Redistribute duration, in seconds. Default is 2 hours (7200 seconds)");
    arg_.BindFlags(fs);
    // The named syncer has to be in place before its flags are bound; bound earlier, they would
    // belong to the default one that this assignment replaces.
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
  }
  // Checks the numbers, lets Start prepare the run, then fills the Expand request and waits on its
  // operation through the syncer.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    using framework::clierrors::Newf;
    // The three checks come before Start, so a bad number is reported without any further work.
    // Zero passes: -1 is refused, 0 is sent as it is.
    if (hosts_ < 0) return Newf("Segment host count cannot be less then 0, actual value is {}", hosts_);
    if (segments_ < 0) return Newf("Add segment per host count cannot be less then 0, actual value is {}", segments_);
    if (duration_ < 0) return Newf("Duration cannot be less then 0, actual value is {}", duration_);
    // Has to precede the lines below: this class uses sdk_ without setting it, and NewCall builds
    // on what the base class holds.
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    Call call = NewCall("Expand");
    rc::pieces::SetInt64(call.request(), "segment_host_count", hosts_);
    rc::pieces::SetInt64(call.request(), "add_segments_per_host_count", segments_);
    // Sent as the plain number of seconds, so the default goes out as 7200.
    rc::pieces::SetInt64(call.request(), "duration", duration_);
    // The waiter is made before the request is sent. It is given the result of sending, so a
    // failed send passes through Wait as well.
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }
  // Mirrors the fields set in Run, plus the cluster's id field; a new request field belongs in
  // both places.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method("Expand"),
             .request_fields = {kind_.id_field, "segment_host_count", "add_segments_per_host_count", "duration"}}};
  }

 private:
  // Filled by the flags; the defaults a user sees are those given in BindFlags, not these zeros.
  int64_t hosts_ = 0, segments_ = 0, duration_ = 0;
  opwait::Syncer syncer_;
};

// Builds the rows particular to Greenplum and the order of all update flags. Only new-name states
// a path, because its flag does not match the field `name` that it writes.
std::shared_ptr<framework::BindRunner> Update(const engine::Engine& e) {
  std::vector<rc::Field> fields = {
      {.flag = "description", .usage = "Cluster description."},
      {.flag = "labels", .type = ValueType::kStringMap, .usage = "A list of label KEY=VALUE pairs to add."},
      {.flag = "new-name", .usage = "New name for the Greenplum cluster", .path = "name"},
      {.flag = "deletion-protection",
       .type = ValueType::kBool,
       .usage = "Deletion Protection inhibits deletion of the cluster."},
      {.flag = "user-password", .usage = "Owner user password. Must be 8-128 characters long.", .secret = true},
      {.flag = "security-group-ids",
       .type = ValueType::kCommaList,
       .usage = "A list of security groups for the Greenplum cluster."}};
  // The subcluster and maintenance window specifications come right after
  // these, then the access switches, then the configuration flags.
  std::vector<std::string> order = {"id", "name", "async"};
  // The order is derived from the rows themselves, so a row added above takes its place without a
  // second list to maintain. The result starts id, name, async, description, labels, new-name.
  for (const auto& f : fields) order.push_back(f.flag);
  // Adds master-config and segment-config, in the order the engine row holds them.
  for (const auto& spec : e.write.object_specs) order.push_back(spec.flag);
  order.push_back("maintenance-window");
  for (const auto& f : e.write.access) order.push_back(f.flag);
  // Stands for the flags not named so far, so those of the engine's update_config need no mention
  // here.
  order.push_back(rc::kOtherFlags);
  // `fields` is moved away here, so the loop that reads its flags has to stay above this line.
  return rc::InOrder(engine::ClusterUpdate(e, std::move(fields)), std::move(order));
}

}  // namespace

framework::Command ClusterCMD() {
  const engine::Engine& e = GreenplumEngine();
  // `order` names the subcommands in sequence. The leaf for "expand" is handed over in `own`,
  // while create, restore and update plug their runners into the template's slots. ClusterCreate
  // serves two of them, told apart by its argument.
  return engine::ClusterGroup(
      e, {.order = {"get", "update", "update-config", "list", "add-labels", "remove-labels", "create", "restore",
                    "delete", "backup", "list-backups", "expand", "list-logs", "list-operations", "start", "stop"},
          .own = {engine::ClusterLeaf("expand", rc::kAllFlags, "Expands the specified Greenplum cluster",
                                      std::make_shared<ExpandCmd>())},
          .list_paging = rc::Paging::kAll,
          .operations_paging = rc::Paging::kAll,
          .create = ClusterCreate(false),
          .restore = ClusterCreate(true),
          .update = Update(e)});
}

}  // namespace cli::public_::mdb::greenplum
