// hosts update and the shards subgroup.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/internal/mask/mask.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/redis/redis_cmd.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/protoregistry/registry.h"

namespace cli::public_::mdb::redis {

namespace {

// Implements `hosts update` and the `shards` subgroup. The update command fills one host spec from
// the flags, reads the cluster to learn whether it is sharded, and then sends a single UpdateHosts
// request with a copy of that spec for each named host. The flag-to-field table behind the update
// mask depends on sharding, and the same table feeds the declared list of fields used. The shard
// commands need no class of their own: they are put together from generic runners and the engine's
// shard kind.
#define RD "zarvok.cloud.mdb.redis.v1."

using engine::internal::Call;

// A cluster named by --cluster-id / --cluster-name.
class PairCmd : public engine::internal::ClusterCmd {
 protected:
  // The constructor is protected, so this class serves only as a base. The cluster comes from
  // flags, which leaves the positional arguments free for host names.
  PairCmd() : ClusterCmd(RedisEngine(), rc::Naming::kFlagPair) {}
  // The waiter is made before the request goes out, then is given the result of sending it. This
  // dereferences sdk_, so Run calls it only after Start has succeeded.
  Result<encoder::Value> SendAndWait(const framework::Context& ctx, framework::Deps& deps, const Call& call) {
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }
  opwait::EmptySyncerCmd syncer_;
};

// One mask for every named host. A sharded cluster's replica priority is
// not the hosts' to change: it stays out of the mask there, and a priority
// given for such a cluster is refused rather than silently not applied.
class HostsUpdateCmd : public PairCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_.BindFlags(fs);
    // The message is made from the registry by name and owned here. It must exist before the flags
    // are bound to it, and Run later copies it for each host.
    spec_.reset(pkg::protoregistry::Prototype(RD "UpdateHostSpec")->New());
    // Every host carries a priority, 0 unless given.
    spec_->GetReflection()->MutableMessage(spec_.get(), spec_->GetDescriptor()->FindFieldByName("replica_priority"));
    specs::Bind(fs, *spec_, Rows());
    // Taken once the command's flags are all bound; Run uses it to tell which of them the user
    // gave.
    flags_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    // Checked with the wider table and before the cluster is read, so a call that names no field
    // to change fails without a request for the cluster. Giving just `--replica-priority` passes
    // here and is judged below, once sharding is known.
    if (mask::UpdateMaskFromFlags(flags_, Table(false)).paths_size() == 0) return flags::ErrNoFieldsToUpdate();
    ORU_ASSIGN_OR_RETURN(auto cluster, GetCluster(ctx));
    const bool sharded =
        cluster->GetReflection()->GetBool(*cluster, cluster->GetDescriptor()->FindFieldByName("sharded"));
    // Asks whether the flag was given, not what it holds, so an explicit 0 is refused as well.
    if (sharded && flags_.Changed("replica-priority")) {
      return framework::clierrors::New(
          "'--replica-priority' cannot be set for the hosts of a sharded cluster: it would not be applied");
    }
    // Cannot be empty at this point: on a sharded cluster a replica priority has already been
    // refused, so what passed the first check must be `--assign-public-ip`.
    const gp::FieldMask mask = mask::UpdateMaskFromFlags(flags_, Table(sharded));
    Call call = NewCall("UpdateHosts");
    gp::Message& request = call.request();
    const gp::FieldDescriptor* specs = request.GetDescriptor()->FindFieldByName("update_host_specs");
    // Two names give two specs in one request, with equal values and equal masks, differing only
    // in host_name.
    for (const std::string& host : args) {
      gp::Message* spec = request.GetReflection()->AddMessage(&request, specs);
      // CopyFrom replaces the whole target, so the host name and the mask have to be set after it.
      spec->CopyFrom(*spec_);
      rc::pieces::SetString(*spec, "host_name", host);
      rc::pieces::SetUpdateMask(*spec, mask);
    }
    return SendAndWait(ctx, deps, call);
  }

  // Declares the methods and fields that Run relies on: Get, for `sharded`, and UpdateHosts. Keep
  // it in step with Run when a field is added to the request or read from the cluster.
  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method("UpdateHosts"),
                  .request_fields = {kind_.id_field, "update_host_specs[].host_name", "update_host_specs[].update_mask",
                                     "update_host_specs[].replica_priority", "update_host_specs[].assign_public_ip"},
                  .mask_of = "update_host_specs[]"};
    // Uses the table for an unsharded cluster because it is the larger one and so covers each path
    // the mask can hold.
    for (const auto& [flag, path] : Table(false)) use.mask.emplace_back(flag, path);
    return {{.method = Method("Get"), .request_fields = {kind_.id_field}, .reply_fields = {"sharded"}}, use};
  }

 private:
  static const std::vector<resourcecmd::Field>& Rows() { return HostSettingRows(); }
  // Maps flag names to mask paths. For a sharded cluster only `assign-public-ip` is left, which
  // keeps the priority out of the mask even though every copied spec carries one.
  static std::map<std::string, std::string> Table(bool sharded) {
    std::map<std::string, std::string> table = {{"assign-public-ip", "assign_public_ip"}};
    if (!sharded) table["replica-priority"] = "replica_priority";
    return table;
  }

  std::unique_ptr<gp::Message> spec_;
  flags::MaskFlagSet flags_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> HostsUpdate() { return std::make_shared<HostsUpdateCmd>(); }

framework::Command ShardsCMD() {
  const engine::Engine& rd = RedisEngine();
  // Get, add and delete work on this kind. List asks the cluster for its shards instead, so it
  // uses a cluster kind named by flags and takes no arguments.
  const rc::Kind shard = engine::ShardKind(rd);
  encoder::MustRegisterFieldTable(shard.resource, {{"NAME", "name"}});
  // Add accepts at most one argument and writes it to `shard_name`. Its `--host` keys come from
  // ShardHostRows(), so a host with a replica priority is refused here as it is in `hosts update`
  // on a sharded cluster.
  return Command{
      .use = "shards",
      .aliases = {"shard"},
      .short_help = "Manage shards in a Redis cluster.",
      .sub_commands =
          {
              Command{.use = "get <SHARD-NAME> [<SHARD-NAME>...] [Flags...] [Global Flags...]",
                      .short_help = "Get information about a shard in a Redis cluster.",
                      .bind_runner = rc::Get(shard, "GetShard")},
              Command{.use = "list [Flags...] [Global Flags...]",
                      .short_help = "List shards for a Redis cluster.",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = rc::ListItems(
                          engine::ClusterKind(rd, rc::Naming::kFlagPair),
                          {.method = "ListShards", .items_field = "shards", .paging = rc::Paging::kOnePage})},
              Command{.use = "add <SHARD-NAME> [Flags...] [Global Flags...]",
                      .short_help = "Create new shard for the cluster in the specified availability zones.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::InOrder(rc::Create(shard, {.method = "AddShard",
                                                                    .extras = {engine::HostSpecsExtra(
                                                                        RD "HostSpec", ShardHostRows(),
                                                                        "Configurations for redis hosts that "
                                                                        "should be added to the shard.")},
                                                                    .arg_path = "shard_name"}),
                                                 {"name", "cluster-id", "cluster-name", "async"})},
              Command{.use = "delete <SHARD-NAME> [<SHARD-NAME>...] [Flags...] [Global Flags...]",
                      .short_help = "Delete shard.",
                      .bind_runner = rc::Delete(shard, {.method = "DeleteShard"})},
          },
  };
}

#undef RD

}  // namespace cli::public_::mdb::redis
