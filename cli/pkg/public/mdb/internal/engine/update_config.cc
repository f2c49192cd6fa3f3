// update-config of a cluster and of its hosts: `--set` pairs written into a
// new settings message of the version the cluster runs.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/dynamicconfig/dynamicconfig.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/settings.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/pkg/grpcclient/invoker.h"

namespace cli::public_::mdb::engine {

namespace {

using internal::Call;
using internal::MessagePtr;

// The fields of a host update in the engines' schemas.
constexpr char kUpdateSpecs[] = "update_host_specs";
constexpr char kHostName[] = "host_name";

gp::Message* MutableField(gp::Message& m, const std::string& field) {
  return m.GetReflection()->MutableMessage(&m, m.GetDescriptor()->FindFieldByName(field));
}

// The flags both commands share: the cluster, --async, then --set. A key
// given twice is told before anything is looked up; an engine with one
// settings message for every version writes the pairs before the cluster
// is looked up too, another reads the cluster first. No pair at all is "no
// fields to update" once the cluster is looked up and the settings of its
// version are made, in place of an update that would name no setting (an
// empty mask could read as "change everything").
class SetCmd : public internal::ClusterCmd {
 protected:
  // `method` and `container`: the call and the path of the config spec in
  // its request where the settings go.
  SetCmd(const Engine& engine, resourcecmd::Naming naming, std::string expected, std::string usage, std::string method,
         std::string container)
      : ClusterCmd(engine, naming),
        expected_(std::move(expected)),
        usage_(std::move(usage)),
        method_(std::move(method)),
        container_(std::move(container)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(expected_);
    syncer_.BindFlags(fs);
    BindSetFlag(fs, engine_, &set_, usage_, [method = Method(method_), path = container_]() -> const gp::Descriptor* {
      const gp::FieldDescriptor* spec =
          pkg::protofield::FieldAt(resourcecmd::pieces::MethodOrDie(method)->input_type(), path);
      return spec == nullptr ? nullptr : spec->message_type();
    });
  }

  // Joins the pairs and starts; an engine whose settings differ by version
  // then looks the cluster up and reads it (null for the others).
  fendral::errors::Result<std::pair<MessagePtr, dynamicconfig::Settings>> Prepare(const framework::Context& ctx,
                                                                                  framework::Deps& deps,
                                                                                  const framework::Args& args) {
    ORU_ASSIGN_OR_RETURN(dynamicconfig::Settings settings, dynamicconfig::Join(set_));
    ORU_RETURN_IF_ERROR(Begin(ctx, deps, args));
    MessagePtr cluster;
    if (engine_.settings.fixed.empty()) {
      ORU_RETURN_IF_ERROR(ResolveCluster(ctx));
      ORU_ASSIGN_OR_RETURN(cluster, GetCluster(ctx));
    }
    return std::make_pair(std::move(cluster), std::move(settings));
  }

  // The cluster looked up where Prepare did not and its id set, then, with
  // a pair to set, the call.
  fendral::errors::Result<encoder::Value> SendAndWait(const framework::Context& ctx, framework::Deps& deps,
                                                      const dynamicconfig::Settings& settings, Call& call) {
    if (!engine_.settings.fixed.empty()) {
      ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(call.request()));
      ORU_RETURN_IF_ERROR(ResolveCluster(ctx));
    }
    if (settings.empty()) return flags::ErrNoFieldsToUpdate();
    SetClusterID(call.request());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> GetUse() const {
    if (!engine_.settings.fixed.empty()) return {};
    return {{.method = Method("Get"), .request_fields = {kind_.id_field}}};
  }

 private:
  std::string expected_;
  std::string usage_;
  std::string method_;
  std::string container_;
  opwait::Syncer syncer_;
  std::vector<flags::StringMap> set_;
};

class UpdateConfigCmd : public SetCmd {
 public:
  explicit UpdateConfigCmd(const Engine& engine)
      : SetCmd(engine, resourcecmd::Naming::kIdOrName, engine.cluster.resource, engine.set_usage, "Update",
               engine.settings.spec) {}

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(auto prepared, Prepare(ctx, deps, args));
    const auto& [cluster, settings] = prepared;
    Call call(Method("Update"));
    ORU_ASSIGN_OR_RETURN(auto target,
                         internal::SettingsIn(engine_, cluster.get(), *MutableField(call.request(), engine_.settings.spec)));
    ORU_RETURN_IF_ERROR(dynamicconfig::SetFields(*target.message, settings));
    resourcecmd::pieces::SetUpdateMask(
        call.request(), dynamicconfig::BuildFieldMask(engine_.settings.spec + "." + target.member, settings));
    return SendAndWait(ctx, deps, settings, call);
  }

  std::vector<MethodUse> Uses() const override {
    std::vector<MethodUse> uses = GetUse();
    uses.push_back({.method = Method("Update"),
                    .request_fields = {kind_.id_field, "update_mask", engine_.settings.spec},
                    .mask = {{"set", engine_.settings.spec}}});
    return uses;
  }
};

class HostsUpdateConfigCmd : public SetCmd {
 public:
  explicit HostsUpdateConfigCmd(const Engine& engine)
      : SetCmd(engine, resourcecmd::Naming::kFlagPair, "", engine.host_set_usage, engine.hosts.update,
               std::string(kUpdateSpecs) + "." + engine.settings.host_spec) {}

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(auto prepared, Prepare(ctx, deps, args));
    const auto& [cluster, settings] = prepared;
    Call call(Method(engine_.hosts.update));
    gp::Message& request = call.request();
    const gp::FieldDescriptor* specs = request.GetDescriptor()->FindFieldByName(kUpdateSpecs);
    const gp::FieldDescriptor* container = specs->message_type()->FindFieldByName(engine_.settings.host_spec);
    // One settings message for every named host.
    std::unique_ptr<gp::Message> config(pkg::protoregistry::Prototype(container->message_type()->full_name())->New());
    ORU_ASSIGN_OR_RETURN(auto target, internal::SettingsIn(engine_, cluster.get(), *config));
    ORU_RETURN_IF_ERROR(dynamicconfig::SetFields(*target.message, settings));
    for (const std::string& host : args) {
      gp::Message* spec = request.GetReflection()->AddMessage(&request, specs);
      resourcecmd::pieces::SetString(*spec, kHostName, host);
      spec->GetReflection()->MutableMessage(spec, container)->CopyFrom(*config);
    }
    return SendAndWait(ctx, deps, settings, call);
  }

  std::vector<MethodUse> Uses() const override {
    const std::string each = std::string(kUpdateSpecs) + "[].";
    std::vector<MethodUse> uses = GetUse();
    uses.push_back({.method = Method(engine_.hosts.update),
                    .request_fields = {kind_.id_field, each + kHostName, each + engine_.settings.host_spec}});
    return uses;
  }
};

}  // namespace

void BindSetFlag(pkg::cmdline::FlagSet& fs, const Engine& engine, std::vector<flags::StringMap>* set,
                 const std::string& usage, std::function<const gp::Descriptor*()> container) {
  dynamicconfig::BindSettingsFlag(fs, set, "set", usage, [engine = &engine, container = std::move(container)] {
    return internal::SettingsTypes(*engine, container());
  });
}

std::shared_ptr<framework::BindRunner> UpdateConfig(const Engine& engine) {
  return std::make_shared<UpdateConfigCmd>(engine);
}

std::shared_ptr<framework::BindRunner> HostsUpdateConfig(const Engine& engine) {
  return std::make_shared<HostsUpdateConfigCmd>(engine);
}

}  // namespace cli::public_::mdb::engine
