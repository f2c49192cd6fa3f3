// The hosts and shards subgroups, and the keys of `--host`.
#include "cli/pkg/public/mdb/mongodb/hosts.h"

#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/mongodb/cluster_cmd.h"

namespace cli::public_::mdb::mongodb {

namespace {

namespace gp = google::protobuf;
namespace rc = resourcecmd;
using engine::internal::Call;
using engine::internal::MessagePtr;
using fendral::errors::Error;
using fendral::errors::Result;
using framework::Command;
using rc::MethodUse;

hostspec::HostRows MakeHostRows(bool type, bool shard_name) {
  hostspec::HostRows rows;
  if (shard_name) rows.before.push_back({.name = "shard-name", .usage = "Host shard name."});
  rows.before.push_back({.name = "zone-id", .usage = "ID of the availability zone where the new host should reside."});
  rows.after.push_back({.name = "assign-public-ip",
                        .kind = properties::Kind::kBool,
                        .usage = "Assign a public IP address to the host being added."});
  if (type) {
    rows.type = hostspec::TypeKey{
        .def = "mongod",
        .usage = "Type of the host to be created. Supported values: 'mongod', 'mongos', 'mongocfg', 'mongoinfra'.",
        .error = "unknown host type: '{}', supported values: 'mongod', 'mongos', 'mongocfg', 'mongoinfra'",
        .at = shard_name ? size_t{1} : size_t{0}};
  }
  rows.subnets_each_alone = true;
  return rows;
}

constexpr char kShardNameUsage[] = "Shard name.";

// The shard a command names: --name or the first positional argument.
class ShardNameArg {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) { fs.String(&name_, "name", "", "", kShardNameUsage); }
  Error ResolveName(const framework::Args& args) {
    const bool positional = !args.empty() && !args.front().empty();
    if (name_.empty() && !positional) return framework::clierrors::New("missing parameter shard name");
    if (!name_.empty() && positional) {
      return framework::clierrors::New(
          "shard name argument conflict, specified as positional argument and --name flag");
    }
    if (name_.empty()) name_ = args.front();
    return nullptr;
  }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// A shard command: the cluster by --cluster-id / --cluster-name.
class ShardCmd : public engine::internal::ClusterCmd {
 protected:
  ShardCmd() : ClusterCmd(MongoDBEngine(), rc::Naming::kFlagPair) {}
  Call ShardCall(const std::string& method, const std::string& shard) const {
    Call call = NewCall(method);
    rc::internal::SetString(call.request(), "shard_name", shard);
    return call;
  }
};

class ShardGetCmd : public ShardCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    name_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(name_.ResolveName(args));
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    if (args.empty()) {
      ORU_ASSIGN_OR_RETURN(MessagePtr shard, ShardCall("GetShard", name_.Name()).Send(ctx, *sdk_));
      return encoder::Value::Of(shard);
    }
    std::vector<MessagePtr> found;
    for (const std::string& shard : args) {
      ORU_ASSIGN_OR_RETURN(MessagePtr item, ShardCall("GetShard", shard).Send(ctx, *sdk_));
      found.push_back(std::move(item));
    }
    if (found.size() == 1) return encoder::Value::Of(found.front());
    return encoder::Value::List(rc::internal::MethodOrDie(Method("GetShard"))->output_type(), std::move(found));
  }

  std::vector<MethodUse> Uses() const override {
    return {{.method = Method("GetShard"), .request_fields = {kind_.id_field, "shard_name"}}};
  }

 private:
  ShardNameArg name_;
};

class ShardAddCmd : public ShardCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    name_.BindFlags(fs);
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(std::string(kPackage) + "Shard");
    syncer_.BindFlags(fs);
    hosts_ = std::make_shared<hostspec::HostSpecs>(engine::internal::ElementType(Method("AddShard"), "host_specs"),
                                                   MongoHostRows(false, false));
    hostspec::BindHostFlag(fs, hosts_, "Configurations for MongoDB hosts that should be added to the shard.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(name_.ResolveName(args));
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    ORU_RETURN_IF_ERROR(hosts_->Resolve(ctx, config_, *sdk_));
    Call call = ShardCall("AddShard", name_.Name());
    gp::Message& request = call.request();
    const gp::FieldDescriptor* specs = request.GetDescriptor()->FindFieldByName("host_specs");
    for (const auto& host : hosts_->hosts()) request.GetReflection()->AddMessage(&request, specs)->CopyFrom(*host);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method("AddShard"), .request_fields = {kind_.id_field, "shard_name", "host_specs"}};
    for (const auto& f : hostspec::Fields(MongoHostRows(false, false)))
      use.request_fields.push_back("host_specs[]." + f);
    return {use};
  }

 private:
  ShardNameArg name_;
  opwait::Syncer syncer_;
  std::shared_ptr<hostspec::HostSpecs> hosts_;
};

class ShardDeleteCmd : public ShardCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_.BindFlags(fs);
    name_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(name_.ResolveName(args));
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    auto send = [&](const std::string& shard) { return ShardCall("DeleteShard", shard).SendForOperation(ctx, *sdk_); };
    if (args.empty()) {
      auto waiter = syncer_.Sync(ctx, deps);
      return waiter.Wait(send(name_.Name()));
    }
    return rc::DeleteEach(ctx, deps, args, args, syncer_, send);
  }

  std::vector<MethodUse> Uses() const override {
    return {{.method = Method("DeleteShard"), .request_fields = {kind_.id_field, "shard_name"}}};
  }

 private:
  ShardNameArg name_;
  opwait::EmptySyncerCmd syncer_;
};

// A host verb: every named host in one request.
std::shared_ptr<framework::BindRunner> OnHosts(const std::string& method) {
  return rc::Action(engine::ClusterKind(MongoDBEngine(), rc::Naming::kFlagPair),
                    {.method = method, .args_field = "host_names"});
}

}  // namespace

const hostspec::HostRows& MongoHostRows(bool type, bool shard_name) {
  static const auto* const kRows = new std::vector<hostspec::HostRows>{
      MakeHostRows(false, false), MakeHostRows(false, true), MakeHostRows(true, false), MakeHostRows(true, true)};
  return (*kRows)[(type ? 2 : 0) + (shard_name ? 1 : 0)];
}

framework::Command HostsCMD() {
  static const engine::Engine* const kHostsEngine = [] {
    auto* e = new engine::Engine(MongoDBEngine());
    e->hosts = {.type = std::string(kPackage) + "Host",
                .table = {{"NAME", "name"},
                          {"CLUSTER ID", "cluster_id"},
                          {"TYPE", "type"},
                          {"SHARD NAME", "shard_name"},
                          {"ROLE", "role"},
                          {"HEALTH", "health"},
                          {"ZONE ID", "zone_id"},
                          {"PUBLIC IP", "assign_public_ip"}},
                .spec = MongoHostRows(true, true),
                .add_usage = "Configurations for MongoDB hosts that should be added to the cluster."};
    return e;
  }();
  const std::string names = " <HOST-NAME> [<HOST-NAME>...] [Flags...] [Global Flags...]";
  return Command{
      .use = "hosts",
      .aliases = {"host"},
      .short_help = "Manage hosts of a MongoDB cluster.",
      .sub_commands = {
          rc::Leaf("list [Flags...] [Global Flags...]", "List hosts for a MongoDB cluster.", pkg::cmdline::NoArgs(),
                   engine::HostsList(*kHostsEngine)),
          rc::Leaf("add [Flags...] [Global Flags...]", "Add new hosts to the cluster in specified availability zones.",
                   pkg::cmdline::NoArgs(), engine::HostsAdd(*kHostsEngine)),
          rc::Leaf("delete" + names, "Remove specified hosts from the a cluster.", pkg::cmdline::MinimumNArgs(1),
                   engine::HostsDelete(*kHostsEngine)),
          rc::Leaf("resetup" + names, "Resetup specified MongoD hosts.", pkg::cmdline::MinimumNArgs(1),
                   OnHosts("ResetupHosts")),
          rc::Leaf("restart" + names, "Restart specified MongoD hosts.", pkg::cmdline::MinimumNArgs(1),
                   OnHosts("RestartHosts")),
          rc::Leaf("stepdown" + names, "Stepdown specified MongoD hosts.", pkg::cmdline::MinimumNArgs(1),
                   OnHosts("StepdownHosts")),
      }};
}

framework::Command ShardsCMD() {
  encoder::MustRegisterFieldTable(std::string(kPackage) + "Shard", {{"NAME", "name"}});
  const std::string flags = " [Flags...] [Global Flags...]";
  return Command{
      .use = "shards",
      .aliases = {"shard"},
      .short_help = "Manage shards in a MongoDB cluster.",
      .sub_commands = {
          Command{.use = "get <SHARD-NAME> [<SHARD-NAME>...]" + flags,
                  .short_help = "Get information about a shard in a MongoDB cluster.",
                  .bind_runner = std::make_shared<ShardGetCmd>()},
          rc::Leaf("list" + flags, "List shards for a MongoDB cluster.", pkg::cmdline::NoArgs(),
                   rc::ListItems(engine::ClusterKind(MongoDBEngine(), rc::Naming::kFlagPair),
                                 {.method = "ListShards", .items_field = "shards", .paging = rc::Paging::kOnePage})),
          rc::Leaf("add <SHARD-NAME>" + flags, "Create new shard for the cluster in the specified availability zones.",
                   pkg::cmdline::MaximumNArgs(1), std::make_shared<ShardAddCmd>()),
          Command{.use = "delete <SHARD-NAME> [<SHARD-NAME>]" + flags,
                  .short_help = "Delete a shard.",
                  .bind_runner = std::make_shared<ShardDeleteCmd>()},
      }};
}

}  // namespace cli::public_::mdb::mongodb
