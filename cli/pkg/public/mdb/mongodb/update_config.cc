// cluster update-config: `--set` pairs split by server role, each role's
// pairs written into a new settings message of the version the cluster
// runs, the mask listing exactly the settings given.
#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <map>

#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/dynamicconfig/dynamicconfig.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/mongodb/cluster_cmd.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "pkg/protofield/protofield.h"

namespace cli::public_::mdb::mongodb {

namespace {

using engine::internal::Call;
using engine::internal::MessagePtr;

constexpr char kSetUsage[] =
    "Set a parameter for a MongoDB cluster. Can be specified multiple times. Option may be prefixed by service name: "
    "mongocfg, mongod, mongos. Mongod is assumed when no prefix is provided";

// The version member set in the cluster's config, when it is a plain
// version's ("mongodb_5_0"); the enterprise editions have no builder.
std::string PlainVersionMember(const gp::Message& cluster) {
  const gp::FieldDescriptor* config = cluster.GetDescriptor()->FindFieldByName("config");
  if (!cluster.GetReflection()->HasField(cluster, config)) return "";
  const gp::Message& c = cluster.GetReflection()->GetMessage(cluster, config);
  const gp::FieldDescriptor* set =
      c.GetReflection()->GetOneofFieldDescriptor(c, c.GetDescriptor()->FindOneofByName("mongodb"));
  if (set == nullptr) return "";
  for (const std::string& v : Versions()) {
    std::string member = "mongodb_" + v;
    std::replace(member.begin(), member.end(), '.', '_');
    if (set->name() == member) return member;
  }
  return "";
}

class UpdateConfigCmd : public engine::internal::ClusterCmd {
 public:
  UpdateConfigCmd() : ClusterCmd(MongoDBEngine(), rc::Naming::kIdOrName) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
    // A key may name a setting of any version the spec holds, the
    // editions' too, whichever the cluster turns out to run.
    engine::BindSetFlag(fs, engine_, &set_, kSetUsage, [method = Method("Update")] {
      return pkg::protofield::FieldAt(rc::pieces::MethodOrDie(method)->input_type(), "config_spec")->message_type();
    });
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // A path twice for a role is told before the cluster is read.
    ORU_ASSIGN_OR_RETURN(auto by_role, GroupConfigParams());
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    ORU_ASSIGN_OR_RETURN(MessagePtr cluster, GetCluster(ctx));
    const std::string version = PlainVersionMember(*cluster);
    if (version.empty()) return framework::clierrors::New(engine_.unsupported_version);
    Call call = NewCall("Update");
    gp::Message& request = call.request();
    // "mongodb_5_0" -> "mongodb_spec_5_0".
    const std::string member = "mongodb_spec_" + version.substr(std::string("mongodb_").size());
    const gp::FieldDescriptor* f = nullptr;
    gp::Message* parent = rc::pieces::ParentOf(request, "config_spec." + member, &f);
    gp::Message* spec = parent->GetReflection()->MutableMessage(parent, f);
    std::vector<std::string> paths;
    for (const char* role : kSettingsRoles) {
      auto it = by_role.find(role);
      if (it == by_role.end()) continue;
      gp::Message* roled = rc::pieces::ParentOf(*spec, std::string(role) + ".config", &f);
      gp::Message* config = roled->GetReflection()->MutableMessage(roled, f);
      ORU_RETURN_IF_ERROR(dynamicconfig::SetFields(*config, it->second));
      const gp::FieldMask mask =
          dynamicconfig::BuildFieldMask("config_spec." + member + "." + role + ".config", it->second);
      paths.insert(paths.end(), mask.paths().begin(), mask.paths().end());
    }
    // Nothing to set: an update with an empty mask could read as "change
    // everything", so nothing is sent.
    if (paths.empty()) return flags::ErrNoFieldsToUpdate();
    std::sort(paths.begin(), paths.end());
    gp::FieldMask mask;
    for (const auto& p : paths) mask.add_paths(p);
    rc::pieces::SetUpdateMask(request, mask);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse update{.method = Method("Update"), .request_fields = {kind_.id_field, "update_mask"}};
    for (const std::string& path : SettingsPaths()) {
      update.request_fields.push_back(path);
      update.mask.emplace_back("set", path);
    }
    return {{.method = Method("Get"), .request_fields = {kind_.id_field}}, update};
  }

 private:
  // The request paths of every version's settings of every role.
  static std::vector<std::string> SettingsPaths() {
    std::vector<std::string> paths;
    for (const std::string& v : Versions()) {
      const std::string member = SpecMember(v).value();
      for (const char* role : kSettingsRoles) paths.push_back("config_spec." + member + "." + role + ".config");
    }
    return paths;
  }

  // The pairs of every occurrence by role; a path twice for one role, in
  // two occurrences or in two forms of one key, is a duplicate.
  Result<std::map<std::string, dynamicconfig::Settings>> GroupConfigParams() const {
    std::map<std::string, std::vector<dynamicconfig::Settings>> split;
    for (const auto& occurrence : set_) {
      for (const auto& [key, value] : occurrence) {
        auto [role, path] = GetPrefixFromFlag(key);
        split[role].push_back({{path, value}});
      }
    }
    std::map<std::string, dynamicconfig::Settings> out;
    for (const auto& [role, pairs] : split) {
      ORU_ASSIGN_OR_RETURN(out[role], dynamicconfig::Join(pairs));
    }
    return out;
  }

  opwait::Syncer syncer_;
  std::vector<flags::StringMap> set_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> ClusterUpdateConfig() { return std::make_shared<UpdateConfigCmd>(); }

}  // namespace cli::public_::mdb::mongodb
