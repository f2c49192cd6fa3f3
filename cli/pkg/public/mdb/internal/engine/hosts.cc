// The host commands of a cluster: list, add, update and delete.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/mask/mask.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field_values.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "cli/pkg/resourcecmd/write_cmds.h"
#include "pkg/protoregistry/registry.h"

namespace cli::public_::mdb::engine {

namespace {

using internal::Call;

// The fields of the host requests in the engines' schemas.
constexpr char kAddSpecs[] = "host_specs";
constexpr char kUpdateSpecs[] = "update_host_specs";
constexpr char kHostName[] = "host_name";
constexpr char kUpdateMask[] = "update_mask";

void RegisterHostTable(const Engine& engine) {
  if (!engine.hosts.table.empty()) encoder::MustRegisterFieldTable(engine.hosts.type, engine.hosts.table);
}

class HostsCmd : public internal::ClusterCmd {
 protected:
  explicit HostsCmd(const Engine& engine) : ClusterCmd(engine, rc::Naming::kFlagPair) {}

  void BindClusterAndAsync(pkg::cmdline::FlagSet& fs) {
    arg_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }
  fendral::errors::Result<encoder::Value> SendAndWait(const framework::Context& ctx, framework::Deps& deps,
                                                      const Call& call) {
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

 private:
  opwait::EmptySyncerCmd syncer_;
};

class HostsAddCmd : public HostsCmd {
 public:
  explicit HostsAddCmd(const Engine& engine)
      : HostsCmd(engine), fields_(engine.hosts.add_fields, {.every_row = true}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindClusterAndAsync(fs);
    hosts_ = std::make_shared<hostspec::HostSpecs>(internal::ElementType(Method(engine_.hosts.add), kAddSpecs),
                                                   engine_.hosts.spec);
    hostspec::BindHostFlag(fs, hosts_, engine_.hosts.add_usage);
    fields_.BindFlags(fs, Method(engine_.hosts.add));
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    // The subnets in a second pass, once the cluster is known.
    ORU_RETURN_IF_ERROR(hosts_->Resolve(ctx, config_, *sdk_));
    Call call = NewCall(engine_.hosts.add);
    gp::Message& request = call.request();
    const gp::FieldDescriptor* specs = request.GetDescriptor()->FindFieldByName(kAddSpecs);
    for (const auto& host : hosts_->hosts()) request.GetReflection()->AddMessage(&request, specs)->CopyFrom(*host);
    ORU_RETURN_IF_ERROR(fields_.Apply(request));
    return SendAndWait(ctx, deps, call);
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method(engine_.hosts.add), .request_fields = {kind_.id_field}};
    for (const auto& f : hostspec::Fields(engine_.hosts.spec)) {
      use.request_fields.push_back(std::string(kAddSpecs) + "[]." + f);
    }
    for (const auto& p : fields_.Paths()) use.request_fields.push_back(p);
    use.typed_fields = fields_.Typed();
    return {use};
  }

 private:
  std::shared_ptr<hostspec::HostSpecs> hosts_;
  rc::pieces::FieldValues fields_;
};

class HostsUpdateCmd : public HostsCmd {
 public:
  explicit HostsUpdateCmd(const Engine& engine) : HostsCmd(engine) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindClusterAndAsync(fs);
    spec_.reset(
        pkg::protoregistry::Prototype(internal::ElementType(Method(engine_.hosts.update), kUpdateSpecs))->New());
    specs::Bind(fs, *spec_, engine_.hosts.update_flags);
    flags_ = flags::MaskFlagSet(fs);
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    // The cluster is looked up first. One mask for every host; none of the
    // flags is "no fields to update" (an empty mask could read as "change
    // everything").
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    const gp::FieldMask mask = mask::UpdateMaskFromFlags(flags_, MaskTable());
    if (mask.paths_size() == 0) return flags::ErrNoFieldsToUpdate();
    Call call = NewCall(engine_.hosts.update);
    gp::Message& request = call.request();
    const gp::FieldDescriptor* specs = request.GetDescriptor()->FindFieldByName(kUpdateSpecs);
    for (const std::string& host : args) {
      gp::Message* spec = request.GetReflection()->AddMessage(&request, specs);
      spec->CopyFrom(*spec_);
      resourcecmd::pieces::SetString(*spec, kHostName, host);
      resourcecmd::pieces::SetUpdateMask(*spec, mask);
    }
    return SendAndWait(ctx, deps, call);
  }

  std::vector<MethodUse> Uses() const override {
    const std::string each = std::string(kUpdateSpecs) + "[].";
    MethodUse use{.method = Method(engine_.hosts.update),
                  .request_fields = {kind_.id_field, each + kHostName, each + kUpdateMask},
                  .mask_of = std::string(kUpdateSpecs) + "[]"};
    for (const auto& [flag, path] : MaskTable()) {
      use.request_fields.push_back(each + path);
      use.mask.emplace_back(flag, path);
      use.fills.emplace_back(flag, each + path);
    }
    return {use};
  }

 private:
  std::map<std::string, std::string> MaskTable() const {
    std::map<std::string, std::string> table;
    for (const auto& row : engine_.hosts.update_flags) table[row.flag] = specs::FieldOf(row);
    return table;
  }

  std::unique_ptr<gp::Message> spec_;
  flags::MaskFlagSet flags_;
};

class HostSpecsExtraImpl : public rc::Extra {
 public:
  HostSpecsExtraImpl(std::string type, const hostspec::HostRows& rows, std::string usage)
      : type_(std::move(type)), rows_(rows), usage_(std::move(usage)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    hosts_ = std::make_shared<hostspec::HostSpecs>(type_, rows_);
    hostspec::BindHostFlag(fs, hosts_, usage_);
  }
  fendral::errors::Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk,
                               const config::Config& config, gp::Message& request) override {
    ORU_RETURN_IF_ERROR(hosts_->Resolve(ctx, config, sdk));
    const gp::FieldDescriptor* specs = request.GetDescriptor()->FindFieldByName(kAddSpecs);
    for (const auto& host : hosts_->hosts()) request.GetReflection()->AddMessage(&request, specs)->CopyFrom(*host);
    return nullptr;
  }
  std::vector<std::string> Paths() const override {
    std::vector<std::string> paths = {kAddSpecs};
    for (const auto& f : hostspec::Fields(rows_)) paths.push_back(std::string(kAddSpecs) + "[]." + f);
    return paths;
  }

 private:
  std::string type_;
  const hostspec::HostRows& rows_;
  std::string usage_;
  std::shared_ptr<hostspec::HostSpecs> hosts_;
};

}  // namespace

std::shared_ptr<rc::Extra> HostSpecsExtra(std::string type, const hostspec::HostRows& rows, std::string usage) {
  return std::make_shared<HostSpecsExtraImpl>(std::move(type), rows, std::move(usage));
}

std::shared_ptr<framework::BindRunner> HostsList(const Engine& engine) {
  RegisterHostTable(engine);
  return rc::ListItems(ClusterKind(engine, rc::Naming::kFlagPair),
                       {.method = engine.hosts.list, .items_field = "hosts", .paging = rc::Paging::kOnePage});
}

std::shared_ptr<framework::BindRunner> HostsAdd(const Engine& engine) { return std::make_shared<HostsAddCmd>(engine); }

std::shared_ptr<framework::BindRunner> HostsUpdate(const Engine& engine) {
  return std::make_shared<HostsUpdateCmd>(engine);
}

std::shared_ptr<framework::BindRunner> HostsDelete(const Engine& engine) {
  return rc::Action(ClusterKind(engine, rc::Naming::kFlagPair),
                    {.method = engine.hosts.remove, .args_field = "host_names"});
}

}  // namespace cli::public_::mdb::engine
