// cluster create, restore and update: the configuration flags, the
// key=value specifications and the update mask of every engine.
#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cctype>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/payment/payment.h"
#include "cli/pkg/public/mdb/internal/specs/specs.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/field_values.h"
#include "cli/pkg/resourcecmd/joined.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/method_call.h"
#include "cli/pkg/resourcecmd/object_args.h"
#include "cli/pkg/resourcecmd/reference_values.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "cli/pkg/resourcecmd/run_start.h"
#include "pkg/strutil/case.h"
#include "sdk/pkg/grpcclient/invoker.h"

namespace cli::public_::mdb::engine {

namespace {

using internal::Call;

// These names serve both the reflection lookups in Run and the lists in Uses, so they have to
// match the request schema exactly.
constexpr char kHostSpecs[] = "host_specs";
constexpr char kUserSpecs[] = "user_specs";
constexpr char kDatabaseSpecs[] = "database_specs";
// The update field whose change a paid engine has confirmed.
constexpr char kPresetPath[] = "config_spec.resources.resource_preset_id";

// Makes each message the paths name, empty unless something filled it.
void MakeAll(gp::Message& request, const std::vector<std::string>& paths) {
  // For a path a.b.c, ParentOf returns the message a.b and sets f to the field c. MutableMessage
  // then marks c present and keeps whatever it already holds, so running this after the values are
  // applied loses nothing.
  for (const std::string& path : paths) {
    const gp::FieldDescriptor* f = nullptr;
    gp::Message* parent = rc::pieces::ParentOf(request, path, &f);
    parent->GetReflection()->MutableMessage(parent, f);
  }
}

// The form's text, else the engine's.
const std::string& Or(const std::string& own, const std::string& engine) { return own.empty() ? engine : own; }

// Appends a deep copy of each item, so the flag holders keep their own. The field must be a
// repeated message field whose element type is that of the items, because CopyFrom requires the
// same message type on both sides.
void AddAll(gp::Message& request, const std::string& field, const std::vector<std::unique_ptr<gp::Message>>& items) {
  const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName(field);
  for (const auto& item : items) request.GetReflection()->AddMessage(&request, f)->CopyFrom(*item);
}

// Fills and sends the request of whichever cluster method the form names. BindFlags has to run
// before Run, since it creates the holders and the syncer that Run reads. Run then goes from local
// values to the schema check, the lookups, the payment confirmation and the send, so a bad value
// ends the command before any network or subnet is looked up.
class ClusterCreateCmd : public framework::BindRunner, public rc::Described {
 public:
  // The configuration rows are the engine's access rows followed by the form's own rows when it
  // has them, otherwise by the engine's create rows.
  ClusterCreateCmd(const Engine& engine, CreateForm form)
      : engine_(engine),
        form_(std::move(form)),
        before_(form_.before),
        config_(rc::Joined({engine_.write.access, form_.config ? *form_.config : engine_.write.create_config})),
        after_(form_.after),
        network_({rc::Reference{
            .description = &vpc::NetworkDescription(), .path = "network_id", .optional = form_.network_optional}}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    if (form_.name_arg) name_.BindFlags(fs, form_.name_usage);
    before_.BindFlags(fs, Method());
    environment_.BindFlags(fs, Or(form_.environment_usage, engine_.write.environment_usage));
    network_.BindFlags(fs);
    // The holder is shared with the flag that fills it and is made anew on each bind, so hosts
    // parsed for an earlier flag set do not carry over.
    hosts_ = std::make_shared<hostspec::HostSpecs>(internal::ElementType(Method(), kHostSpecs), HostRows());
    hostspec::BindHostFlag(fs, hosts_, Or(form_.host_usage, engine_.write.host_usage));
    if (form_.users_and_databases) {
      // Both holders exist only under this condition; Run tests the same one before it
      // dereferences them.
      users_ = std::make_shared<specs::RowSpecs>(internal::ElementType(Method(), kUserSpecs), engine_.write.user_rows);
      flags::KeyValueFlagSetVar(fs, users_, "user", engine_.write.user_usage);
      databases_ = std::make_shared<specs::RowSpecs>(internal::ElementType(Method(), kDatabaseSpecs),
                                                     engine_.write.database_rows);
      flags::KeyValueFlagSetVar(fs, databases_, "database", engine_.write.database_usage);
    }
    config_.BindFlags(fs, Method());
    after_.BindFlags(fs, Method());
    for (const auto& extra : form_.extras) extra->BindFlags(fs);
    if (engine_.write.paid) payment_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(rc::pieces::Start(ctx, deps, sdk_, config_value_));
    // The network's resolvers are built and their refusals reported here, but they are run only
    // after the whole request has passed its check.
    auto resolvers = network_.Resolvers(config_value_);
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    // What the values tell is told before anything is looked up: the
    // request is filled from them first, the lookups' ids last.
    Call call(Method());
    gp::Message& request = call.request();
    ORU_RETURN_IF_ERROR(environment_.Apply(request));
    if (form_.name_arg) {
      ORU_RETURN_IF_ERROR(name_.Parse(args));
      rc::pieces::SetString(request, "name", name_.Value());
    }
    if (form_.users_and_databases) {
      AddAll(request, kUserSpecs, users_->specs());
      AddAll(request, kDatabaseSpecs, databases_->specs());
    }
    // The three row sets are applied in the order they were bound. Where two of them write the
    // same field, the later one has the last word.
    ORU_RETURN_IF_ERROR(before_.Apply(request));
    ORU_RETURN_IF_ERROR(config_.Apply(request));
    ORU_RETURN_IF_ERROR(after_.Apply(request));
    // The profile's folder, over a --folder-id row of the command's own.
    if (form_.folder) rc::pieces::SetString(request, "folder_id", config_value_.FolderID);
    MakeAll(request, engine_.write.always);
    for (const auto& extra : form_.extras) ORU_RETURN_IF_ERROR(extra->Apply(ctx, deps, *sdk_, config_value_, request));
    // The network given by flag and the host specifications are still absent at this point,
    // because both depend on lookups made below.
    ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(request));
    // The network first, then every subnet of --host together.
    ORU_RETURN_IF_ERROR(rc::pieces::ResolveAll(ctx, *sdk_, resolvers));
    ORU_RETURN_IF_ERROR(hosts_->Resolve(ctx, config_value_, *sdk_));
    // From here the lookups' results are copied in; the hosts are read only after Resolve has
    // succeeded, so a failed subnet lookup never leaves a partial host list in a request that is
    // sent.
    network_.Apply(request);
    AddAll(request, kHostSpecs, hosts_->hosts());
    // The lookups are made; without the confirmation nothing is sent.
    if (engine_.write.paid) ORU_RETURN_IF_ERROR(payment_.Ensure());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // Declares the request fields that Run may fill, under the same form and engine conditions. A
  // field newly written by Run needs a matching entry here, or the declaration falls out of step.
  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method(), .request_fields = {"environment", "network_id", kHostSpecs}};
    if (form_.name_arg) use.request_fields.push_back("name");
    if (form_.folder) use.request_fields.push_back("folder_id");
    if (form_.users_and_databases) {
      use.request_fields.push_back(kUserSpecs);
      use.request_fields.push_back(kDatabaseSpecs);
    }
    // The brackets mark a field of each list element: a host field f is listed as host_specs[].f.
    for (const auto& f : hostspec::Fields(HostRows()))
      use.request_fields.push_back(std::string(kHostSpecs) + "[]." + f);
    for (const auto* rows : {&before_, &config_, &after_}) {
      for (const auto& p : rows->Paths()) use.request_fields.push_back(p);
      for (const auto& t : rows->Typed()) use.typed_fields.push_back(t);
    }
    use.request_fields.insert(use.request_fields.end(), engine_.write.always.begin(), engine_.write.always.end());
    for (const auto& extra : form_.extras) {
      for (const auto& p : extra->Paths()) use.request_fields.push_back(p);
    }
    return {use};
  }

 private:
  std::string Method() const { return ClusterMethod(engine_, form_.method); }
  // Rows meant for writing win over the engine's general host rows. BindFlags and Uses both ask
  // here, which keeps the keys accepted by --host and the declared fields the same.
  const hostspec::HostRows& HostRows() const {
    return engine_.write.host_rows != nullptr ? *engine_.write.host_rows : engine_.hosts.spec;
  }

  const Engine& engine_;
  // Has to stay declared ahead of the row sets and network_: members are initialised in
  // declaration order, and their initialisers read form_ after the parameter has been moved from.
  CreateForm form_;
  argname::ArgName name_;
  rc::pieces::FieldValues before_, config_, after_;
  rc::pieces::ReferenceValues network_;
  EnvironmentFlag environment_;
  std::shared_ptr<hostspec::HostSpecs> hosts_;
  std::shared_ptr<specs::RowSpecs> users_, databases_;
  payment::Confirmation payment_;
  opwait::Syncer syncer_;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_value_;
};

// Sends an update limited to what the command line named. The mask is derived from the flags
// given, refined by the keys of each object specification, and set into the request before the
// check and the cluster lookup. BindFlags has to come first, as it builds the window, the object
// holders and the mask flags.
class ClusterUpdateCmd : public internal::ClusterCmd {
 public:
  ClusterUpdateCmd(const Engine& engine, std::vector<rc::Field> fields, std::vector<std::shared_ptr<rc::Extra>> extras)
      : ClusterCmd(engine, rc::Naming::kIdOrName),
        fields_(std::move(fields)),
        spec_rows_(rc::Joined({engine.write.update_config, engine.write.access})),
        payment_(kPresetPath),
        extras_(std::move(extras)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
    fields_.BindFlags(fs, Method("Update"));
    if (engine_.write.paid) payment_.BindFlags(fs);
    spec_rows_.BindFlags(fs, Method("Update"));
    for (const auto& extra : extras_) extra->BindFlags(fs);
    // Drops the holder of an earlier bind. Uses lists maintenance_window by testing this pointer,
    // so its answer depends on BindFlags having run.
    window_.reset();
    if (!engine_.write.maintenance_window_type.empty()) {
      window_ = std::make_shared<specs::MaintenanceWindowSpec>(engine_.write.maintenance_window_type,
                                                              engine_.write.maintenance_window_full_stops,
                                                              /*sticky_hour=*/false, engine_.write.maintenance_texts);
      flags::KeyValueFlagSetVar(fs, window_, "maintenance-window", engine_.write.maintenance_window_usage);
    }
    objects_.clear();
    for (const ObjectSpecRows& spec : engine_.write.object_specs) {
      // The prefix ends in a dot so that the holder's paths come out complete: path a.b with key
      // field c gives a.b.c, which Run adds to the mask unchanged. Holders are pushed in the order
      // of object_specs, and Run pairs the two lists by index.
      auto holder = std::make_shared<specs::ObjectSpec>(spec.type, spec.rows, spec.path + ".");
      flags::KeyValueFlagSetVar(fs, holder, spec.flag, spec.usage);
      objects_.push_back(std::move(holder));
    }
    std::vector<std::string> switches = fields_.Switches();
    for (auto& name : spec_rows_.Switches()) switches.push_back(std::move(name));
    for (auto& name : rc::ExtraSwitches(extras_)) switches.push_back(std::move(name));
    mask_flags_ = flags::MaskFlagSet(fs, std::move(switches));
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    const gp::Descriptor* request_type = rc::pieces::MethodOrDie(Method("Update"))->input_type();
    // Worked out before Begin, so a mask error ends the command before the SDK is taken.
    ORU_ASSIGN_OR_RETURN(gp::FieldMask mask, mask_flags_.UpdateMaskFromFlags(MaskTable(), request_type));
    // Begin is used in place of Start because the lookup has to wait until the request is
    // complete; ResolveClusterInto makes it below.
    ORU_RETURN_IF_ERROR(Begin(ctx, deps, args));
    // The request is filled from the values before the cluster is looked up.
    Call call(Method("Update"));
    gp::Message& request = call.request();
    ORU_RETURN_IF_ERROR(fields_.Apply(request));
    ORU_RETURN_IF_ERROR(spec_rows_.Apply(request));
    // The spec is always sent, with its access switches where the engine
    // has them.
    const gp::FieldDescriptor* unused = nullptr;
    // Without access rows the spec message itself is made present. With them, asking for the
    // parent of the first row is enough: for a path a.b.c it makes a.b, and with it a. The
    // descriptor that ParentOf hands back is needed only in the first case.
    if (engine_.write.access.empty()) {
      gp::Message* parent = rc::pieces::ParentOf(request, engine_.settings.spec, &unused);
      parent->GetReflection()->MutableMessage(parent, unused);
    } else {
      rc::pieces::ParentOf(request, engine_.write.access.front().path, &unused);
    }
    MakeAll(request, engine_.write.update_always);
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Apply(ctx, deps, *sdk_, config_, request));
    if (window_) {
      // An error in the window's values ends the run here, while a null window means there is
      // nothing to send and leaves the field unset.
      ORU_ASSIGN_OR_RETURN(std::unique_ptr<gp::Message> window, window_->UpdateWindow());
      if (window) {
        const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName("maintenance_window");
        request.GetReflection()->MutableMessage(&request, f)->CopyFrom(*window);
      }
    }
    // Each specification's own path gives way to the paths of its keys.
    for (size_t i = 0; i < objects_.size(); ++i) {
      // With path a.b and a key field c given, a mask of {description, a.b} becomes {description,
      // a.b.c}. Leaving a.b in would mark the whole message as changed, including fields the user
      // did not name.
      const std::string& coarse = engine_.write.object_specs[i].path;
      auto* paths = mask.mutable_paths();
      paths->erase(std::remove(paths->begin(), paths->end(), coarse), paths->end());
      // A specification without keys has already lost its own path above and adds none, so it
      // touches neither the mask nor the request.
      if (objects_[i]->paths().empty()) continue;
      for (const auto& p : objects_[i]->paths()) mask.add_paths(p);
      const gp::FieldDescriptor* f = nullptr;
      gp::Message* parent = rc::pieces::ParentOf(request, coarse, &f);
      // CopyFrom replaces the message, so anything the rows or extras put at this path earlier is
      // gone.
      parent->GetReflection()->MutableMessage(parent, f)->CopyFrom(*objects_[i]->parsed());
    }
    // A specification given empty and nothing else names no field: sending
    // an empty mask could read as "change everything".
    if (mask.paths_size() == 0) return flags::ErrNoFieldsToUpdate();
    // Set only now, when no more paths can be added, and ahead of the next step so that the schema
    // check sees the mask.
    rc::pieces::SetUpdateMask(request, mask);
    ORU_RETURN_IF_ERROR(ResolveClusterInto(ctx, request));
    // Comes after the lookup, so the request it receives already carries the cluster id; an error
    // from it stops the command before the update is sent.
    if (engine_.write.paid) ORU_RETURN_IF_ERROR(payment_.Apply(ctx, deps, *sdk_, config_, request));
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method("Update"), .request_fields = {kind_.id_field, "update_mask"}};
    if (window_) use.request_fields.push_back("maintenance_window");
    use.request_fields.insert(use.request_fields.end(), engine_.write.update_always.begin(),
                              engine_.write.update_always.end());
    for (const auto* rows : {&fields_, &spec_rows_}) {
      for (const auto& p : rows->Paths()) use.request_fields.push_back(p);
      for (const auto& t : rows->Typed()) use.typed_fields.push_back(t);
    }
    // These entries hold the coarse path of each object specification; the loop over object_specs
    // below adds the finer path of every key under the same flag.
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    for (const auto& extra : extras_) {
      for (const auto& p : extra->Paths()) use.request_fields.push_back(p);
    }
    for (const ObjectSpecRows& spec : engine_.write.object_specs) {
      use.request_fields.push_back(spec.path);
      for (const auto& row : spec.rows) use.mask.emplace_back(spec.flag, spec.path + "." + specs::FieldOf(row));
    }
    return {use};
  }

 private:
  // Maps each flag to the request path it changes, for both Run and Uses. The assignments run from
  // the window through the extras to the object specifications, and a later one replaces an
  // earlier entry for the same flag name.
  flags::MaskTable MaskTable() const {
    auto table = fields_.MaskTable();
    auto spec = spec_rows_.MaskTable();
    table.insert(spec.begin(), spec.end());
    flags::MaskTable out(table.begin(), table.end());
    if (!engine_.write.maintenance_window_type.empty()) out["maintenance-window"] = "maintenance_window";
    for (const auto& extra : extras_) {
      for (const auto& [flag, path] : extra->Masks()) out[flag] = path;
    }
    // The whole message stands in for its keys here, since the table knows flags and not the keys
    // inside their values; Run swaps it for the exact paths.
    for (const ObjectSpecRows& spec : engine_.write.object_specs) out[spec.flag] = spec.path;
    return out;
  }

  rc::pieces::FieldValues fields_, spec_rows_;
  payment::Confirmation payment_;
  std::vector<std::shared_ptr<rc::Extra>> extras_;
  opwait::Syncer syncer_;
  std::shared_ptr<specs::MaintenanceWindowSpec> window_;
  std::vector<std::shared_ptr<specs::ObjectSpec>> objects_;
  flags::MaskFlagSet mask_flags_;
};

}  // namespace

// Matches without regard to case by upper-casing the text first: "production" finds the value
// PRODUCTION. The enum's zero value is refused even when spelled correctly, and the error quotes
// the text as it was typed.
Result<int> Environment(const gp::EnumDescriptor* environments, const std::string& text) {
  std::string name = pkg::strutil::ToUpper(text);
  const gp::EnumValueDescriptor* v = environments->FindValueByName(name);
  if (v == nullptr || v->number() == 0) return framework::clierrors::Newf("unknown cluster environment: '{}'", text);
  return v->number();
}

void EnvironmentFlag::BindFlags(pkg::cmdline::FlagSet& fs, const std::string& usage) {
  // The default means that leaving the flag out still yields an environment, whereas an explicitly
  // empty value reaches Environment and is refused there.
  fs.String(&text_, "environment", "", "production", usage);
}

Error EnvironmentFlag::Apply(gp::Message& request) const {
  // The request type must have an enum field of this name, as the descriptor is used without a
  // null test.
  const gp::FieldDescriptor* env = request.GetDescriptor()->FindFieldByName("environment");
  ORU_ASSIGN_OR_RETURN(int environment, Environment(env->enum_type(), text_));
  request.GetReflection()->SetEnumValue(&request, env, environment);
  return nullptr;
}

// The command keeps a reference to the engine, not a copy, so the engine has to outlive the
// returned runner. The form is moved in and owned by it.
std::shared_ptr<framework::BindRunner> ClusterCreate(const Engine& engine, CreateForm form) {
  return std::make_shared<ClusterCreateCmd>(engine, std::move(form));
}

// The fields given here are applied ahead of the engine's own configuration rows. The extras are
// held by shared pointer, so state kept in one is visible to every other holder of it.
std::shared_ptr<framework::BindRunner> ClusterUpdate(const Engine& engine, std::vector<resourcecmd::Field> fields,
                                                     std::vector<std::shared_ptr<resourcecmd::Extra>> extras) {
  return std::make_shared<ClusterUpdateCmd>(engine, std::move(fields), std::move(extras));
}

}  // namespace cli::public_::mdb::engine
