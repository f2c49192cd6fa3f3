// The access-binding commands, the label commands and move.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/field_mask.pb.h>

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/cmdcommon/metadata.h"
#include "cli/pkg/cmdcommon/move_cmd.h"
#include "cli/pkg/cmdcommon/set_access_bindings.h"
#include "cli/pkg/cmdcommon/update_access_bindings.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/labels.h"
#include "cli/pkg/resourcecmd/move.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"

namespace cli::resourcecmd {

namespace {

namespace gp = google::protobuf;
using fendral::errors::Result;
using pieces::Call;
using pieces::MessagePtr;
using pieces::MethodName;

// A command on one named object of the kind.
class ObjectCmd : public framework::BindRunner, public Described {
 public:
  // `method`: the method's name in the kind's service.
  ObjectCmd(Kind kind, std::string method)
      : kind_(std::move(kind)), method_(std::move(method)), arg_(kind_), organization_(kind_.in_organization) {}

 protected:
  // The object's flags, then --organization-id of a kind in an organization.
  void BindObject(pkg::cmdline::FlagSet& fs) {
    arg_.BindFlags(fs);
    organization_.BindFlags(fs);
  }

  // Fills sdk_ and config_. ResolveStarted and every send dereference sdk_, so they must come
  // after a successful Start.
  fendral::errors::Error Start(const framework::Context& ctx, framework::Deps& deps,
                               const pieces::AfterSDK& after_sdk = nullptr) {
    return pieces::Start(ctx, deps, organization_, sdk_, config_, after_sdk);
  }
  // Every resolver, the object's last, in one step.
  using Extra = std::function<std::vector<resolver::ResolverPtr>(const config::Config&)>;
  fendral::errors::Error ResolveStarted(const framework::Context& ctx, const framework::Args& args,
                                        const Extra& extra = nullptr) {
    std::vector<resolver::ResolverPtr> resolvers;
    // `extra` is called with the loaded configuration, which is why it is a function and not a
    // ready list: when Run begins, config_ is still empty.
    if (extra) resolvers = extra(config_);
    resolvers.push_back(arg_.Resolver(config_, args));
    return pieces::ResolveAll(ctx, *sdk_, resolvers);
  }
  // The SDK, `after_sdk`, the configuration, then every resolver.
  fendral::errors::Error ResolveWith(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args,
                                     const Extra& extra = nullptr, const pieces::AfterSDK& after_sdk = nullptr) {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, after_sdk));
    return ResolveStarted(ctx, args, extra);
  }

  // The method's full name, made when used: building the tree makes none.
  std::string Method() const { return MethodName(kind_, method_); }

  // Must stay declared before arg_ and organization_: members are initialised in declaration
  // order, and those two are built from kind_ after the constructor's parameter has been moved
  // into it.
  Kind kind_;
  std::string method_;
  pieces::ObjectArg arg_;
  pieces::OrganizationFlag organization_;
  // Null until Start succeeds; this class never deletes it.
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

// Lists the bindings of one object. Paging is fixed when the command is built and is used three
// times: to bind the limit flag, to check its value and to read the items.
class ListAccessBindingsCmd : public ObjectCmd {
 public:
  ListAccessBindingsCmd(Kind kind, Paging paging)
      : ObjectCmd(std::move(kind), "ListAccessBindings"), paging_(paging) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs);
    pieces::BindLimit(fs, limit_, paging_);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // The limit check is passed as after_sdk, so it runs once the SDK is there but before the
    // configuration and the resolvers. A bad limit thus fails before any name is looked up.
    ORU_RETURN_IF_ERROR(
        ResolveWith(ctx, deps, args, nullptr, [this] { return pieces::CheckLimit(limit_.Limit, paging_); }));
    Call call(Method());
    // The object is sent as resource_id whatever the kind's own id field is called; arg_.ID() is
    // read only after the resolvers have run.
    pieces::SetString(call.request(), "resource_id", arg_.ID());
    return pieces::TakeItems(ctx, *sdk_, Method(), call.request(), "access_bindings", limit_.Limit, paging_);
  }

  // Names the method and fields that Run uses by string. Nothing ties the two at compile time, so
  // a field changed in Run has to be changed here as well.
  std::vector<MethodUse> Uses() const override {
    return {{.method = Method(),
             .request_fields = {"resource_id"},
             .reply_fields = {"access_bindings"},
             .listed = "access_bindings"}};
  }

 private:
  Paging paging_;
  listcmd::LimitFlag limit_;
};

// Sends the complete set of bindings of one object in a single request, after a confirmation.
class SetAccessBindingsCmd : public ObjectCmd {
 public:
  SetAccessBindingsCmd(Kind kind, bool confirm_before_start)
      : ObjectCmd(std::move(kind), "SetAccessBindings"), confirm_before_start_(confirm_before_start) {}

  // The syncer's flags are bound before those of the bindings, the reverse of the add and remove
  // commands. This is the order users of the command see unless the spec gives a set_order.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs);
    syncer_.BindFlags(fs);
    set_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Comes before everything else, so wrong bindings are reported without loading the SDK or
    // asking a question.
    ORU_RETURN_IF_ERROR(set_.Validate());
    // Exactly one of the two Start calls runs, here or after the question. Both places lie before
    // ResolveStarted, which needs the SDK and the configuration.
    if (!confirm_before_start_) ORU_RETURN_IF_ERROR(Start(ctx, deps));
    ORU_ASSIGN_OR_RETURN(bool proceed, set_.Confirm(deps));
    // A declined question ends the command with an empty value and no error; no name has been
    // resolved and nothing has been sent.
    if (!proceed) return encoder::Value();
    if (confirm_before_start_) ORU_RETURN_IF_ERROR(Start(ctx, deps));
    // The resolvers that come from the bindings go into the same step as the object's, ahead of
    // it. AccessBindings() is read only after that step.
    ORU_RETURN_IF_ERROR(ResolveStarted(ctx, args, [this](const config::Config& c) { return set_.Resolvers(c); }));
    ORU_ASSIGN_OR_RETURN(auto bindings, set_.AccessBindings());
    Call call(Method());
    pieces::SetString(call.request(), "resource_id", arg_.ID());
    const gp::FieldDescriptor* f = call.request().GetDescriptor()->FindFieldByName("access_bindings");
    // The request is known only as a generic message, so each binding is added by reflection.
    // CopyFrom requires both messages to have the same descriptor, so the field's element type
    // must be the type of `b`.
    for (const auto& b : bindings) call.request().GetReflection()->AddMessage(&call.request(), f)->CopyFrom(b);
    auto waiter = syncer_.Sync(ctx, deps);
    // The send result is handed to Wait whole, without a check here, so Wait also receives the
    // error of a failed send.
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    return {{.method = Method(), .request_fields = {"resource_id", "access_bindings"}}};
  }

 private:
  bool confirm_before_start_;
  opwait::EmptySyncerCmd syncer_;
  cmdcommon::SetAccessBindingsCmd set_;
};

// Serves both add and remove: the two call the same UpdateAccessBindings method and differ only in
// the action given to update_ at construction.
class UpdateAccessBindingCmd : public ObjectCmd {
 public:
  UpdateAccessBindingCmd(Kind kind, bool add)
      : ObjectCmd(std::move(kind), "UpdateAccessBindings"),
        update_(add ? ::zarvok::cloud::access::ADD : ::zarvok::cloud::access::REMOVE) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs);
    update_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Flag errors surface before the SDK is loaded or any name is resolved.
    ORU_RETURN_IF_ERROR(update_.Validate());
    ORU_RETURN_IF_ERROR(
        ResolveWith(ctx, deps, args, [this](const config::Config& c) { return update_.Resolvers(c); }));
    ORU_ASSIGN_OR_RETURN(auto deltas, update_.Deltas());
    Call call(Method());
    pieces::SetString(call.request(), "resource_id", arg_.ID());
    // Looked up by name, so the kind may have a request type of its own, provided it has a
    // repeated access_binding_deltas field of the shared delta type.
    const gp::FieldDescriptor* f = call.request().GetDescriptor()->FindFieldByName("access_binding_deltas");
    for (const auto& d : deltas) call.request().GetReflection()->AddMessage(&call.request(), f)->CopyFrom(d);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // `fills` ties a flag to the request field its value ends up in; "[]" in a path steps into the
  // elements of a repeated field. The role flag, for instance, ends in role_id of the binding
  // inside a delta.
  std::vector<MethodUse> Uses() const override {
    return {{.method = Method(),
             .request_fields = {"resource_id", "access_binding_deltas"},
             .fills = {{"role", "access_binding_deltas[].access_binding.role_id"},
                       {"subject", "access_binding_deltas[].access_binding.subject.id"}}}};
  }

 private:
  cmdcommon::UpdateAccessBindingsCmd update_;
  opwait::EmptySyncerCmd syncer_;
};

// Opens or closes an object to callers without credentials. The role and the subject are fixed in
// code, so the command has no flags for bindings, only those of the object and the syncer.
class UnauthenticatedInvokeCmd : public ObjectCmd {
 public:
  UnauthenticatedInvokeCmd(Kind kind, bool allow, std::string role)
      : ObjectCmd(std::move(kind), "UpdateAccessBindings"), allow_(allow), role_(std::move(role)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(ResolveWith(ctx, deps, args));
    ::zarvok::cloud::access::UpdateAccessBindingsRequest request;
    request.set_resource_id(arg_.ID());
    auto* delta = request.add_access_binding_deltas();
    delta->set_action(allow_ ? ::zarvok::cloud::access::ADD : ::zarvok::cloud::access::REMOVE);
    delta->mutable_access_binding()->set_role_id(role_);
    delta->mutable_access_binding()->mutable_subject()->set_id("allUsers");
    delta->mutable_access_binding()->mutable_subject()->set_type("system");
    Call call(Method());
    // Replaces the whole request, and needs it to be the shared UpdateAccessBindingsRequest:
    // CopyFrom does not accept a message with another descriptor. UpdateAccessBindingCmd, which
    // fills fields by name, does not have this limit.
    call.request().CopyFrom(request);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    return {{.method = Method(), .request_fields = {"resource_id", "access_binding_deltas"}}};
  }

 private:
  bool allow_;
  std::string role_;
  opwait::EmptySyncerCmd syncer_;
};

// The object part of the label commands: --id/--name and --async.
class LabelledObject : public cmdcommon::CmdWithSync {
 public:
  // arg_ and syncer_ read kind_, the member and not the parameter, so kind_ has to stay first
  // among the fields.
  explicit LabelledObject(const Kind& kind)
      : kind_(kind), arg_(kind_), syncer_(opwait::Syncer::Named(kind_.resource)) {}
  void BindFlags(pkg::cmdline::FlagSet& flags) override {
    arg_.BindFlags(flags);
    opwait::BindSyncer(flags, &syncer_);
  }
  std::string ID() const override { return arg_.ID(); }
  std::unique_ptr<sdk::Resolver> Resolver(const config::Config& config, const framework::Args& args) override {
    auto r = arg_.Resolver(config, args);
    // The object may need no lookup, in which case arg_ gives a null resolver. A NoResolver
    // carrying the id takes its place, so the label and metadata recipes do not get null.
    if (!r) r = resolver::NoResolver(arg_.ID());
    return r;
  }
  opwait::OperationWaiter Sync(const framework::Context& ctx, framework::Deps& deps) override {
    return syncer_.Sync(ctx, deps);
  }

 private:
  Kind kind_;
  pieces::ObjectArg arg_;
  opwait::Syncer syncer_;
};

// Adds or removes entries of a string map of the object, such as its labels. The shared recipe
// runs the command; this class supplies the two calls, Get and Update, for the kind's service.
class LabelsRunner : public framework::BindRunner, public Described {
 public:
  // flag_ and path_ are copied out before `map` is moved into the recipe. The lambdas capture
  // `this` and are reached through inner_, so the runner must stay at one address: a copy would go
  // on calling into the first object.
  LabelsRunner(const Kind& kind, bool add, cmdcommon::MapFlag map)
      : kind_(kind), add_(add), flag_(map.flag), path_(map.path) {
    cmdcommon::LabelsCmd recipe{
        .Cmd = std::make_shared<LabelledObject>(kind_),
        .Update = [this](const framework::Context& ctx, sdk::SDK& sdk, const std::string& id,
                         const cmdcommon::UpdateLabels& edit,
                         const cmdcommon::LabelMap& current) -> Result<::zarvok::cloud::operation::Operation> {
          Call call(MethodName(kind_, "Update"));
          gp::Message& request = call.request();
          pieces::SetString(request, kind_.id_field, id);
          pieces::SetUpdateMask(request, edit.UpdateMask());
          // The map sent is worked out from `current` together with the edit, not from the flags
          // alone, and the mask set above limits the update to what the edit covers.
          pieces::SetStringMap(request, path_, edit.UpdatedLabels(current));
          return call.SendForOperation(ctx, sdk);
        },
        .Get = [this](const framework::Context& ctx, sdk::SDK& sdk,
                      const std::string& id) -> Result<cmdcommon::LabelMap> {
          Call call(MethodName(kind_, "Get"));
          pieces::SetString(call.request(), kind_.id_field, id);
          ORU_ASSIGN_OR_RETURN(MessagePtr object, call.Send(ctx, sdk));
          // path_ is used on the reply here and on the Update request above, so the map must have
          // the same name in both types.
          return pieces::GetStringMap(*object, path_);
        },
        .map = std::move(map),
    };
    inner_ = add ? recipe.AddCmd() : recipe.RemoveCmd();
  }

  void BindFlags(pkg::cmdline::FlagSet& fs) override { inner_->BindFlags(fs); }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    return inner_->Run(ctx, deps, args);
  }

  // Lists both calls, Get before Update. The mask entry says that the flag stands for path_, also
  // when removing, while `fills` is given for add alone.
  std::vector<MethodUse> Uses() const override {
    MethodUse update{.method = MethodName(kind_, "Update"),
                     .request_fields = {kind_.id_field, "update_mask", path_},
                     .mask = {{flag_, path_}}};
    // Removing takes the keys alone.
    if (add_) update.fills = {{flag_, path_}};
    return {{.method = MethodName(kind_, "Get"), .request_fields = {kind_.id_field}, .reply_fields = {path_}}, update};
  }

 private:
  Kind kind_;
  bool add_;
  std::string flag_;
  std::string path_;
  std::shared_ptr<framework::BindRunner> inner_;
};

// The counterpart of LabelsRunner for metadata, which lies one level down in the object: with the
// prefix "template" the map is at "template.metadata". Its lambdas also capture `this`, so it must
// not be copied or moved once built.
class MetadataRunner : public framework::BindRunner, public Described {
 public:
  MetadataRunner(const Kind& kind, bool add, MetadataSpec spec) : kind_(kind), add_(add), spec_(std::move(spec)) {
    cmdcommon::MetadataCmd recipe{
        .Cmd = std::make_shared<LabelledObject>(kind_),
        .Update = [this](const framework::Context& ctx, sdk::SDK& sdk, const std::string& id,
                         const cmdcommon::UpdateMetadata& edit) -> Result<::zarvok::cloud::operation::Operation> {
          Call call(MethodName(kind_, "Update"));
          gp::Message& request = call.request();
          pieces::SetString(request, kind_.id_field, id);
          // The edit gets the prefix because its mask paths have to start at the request and not
          // at the metadata message.
          pieces::SetUpdateMask(request, edit.UpdateMask({spec_.prefix}));
          // The template holds only the metadata: the mask names nothing else.
          pieces::SetStringMap(request, Path(), edit.UpdatedMetadata().value_or(cmdcommon::MetadataMap{}));
          return call.SendForOperation(ctx, sdk);
        },
        .Get = [this](const framework::Context& ctx, sdk::SDK& sdk,
                      const std::string& id) -> Result<cmdcommon::MetadataMap> {
          Call call(MethodName(kind_, "Get"));
          pieces::SetString(call.request(), kind_.id_field, id);
          // Fixed enum values the kind wants on its Get request, given as field path and value
          // name.
          for (const auto& [path, value] : spec_.get_fixed) pieces::SetEnumByName(call.request(), path, value);
          ORU_ASSIGN_OR_RETURN(MessagePtr object, call.Send(ctx, sdk));
          const gp::FieldDescriptor* field = object->GetDescriptor()->FindFieldByName(spec_.prefix);
          // An object without the prefix message counts as one with empty metadata, not as an
          // error.
          if (!object->GetReflection()->HasField(*object, field)) return cmdcommon::MetadataMap{};
          return pieces::GetStringMap(object->GetReflection()->GetMessage(*object, field), "metadata");
        },
        .Fills =
            [this] {
              // Searched for when called, not when the command is built. Null means that the pool
              // has no such Update method; otherwise the result describes the metadata field of
              // its request.
              const gp::MethodDescriptor* update = pkg::protoregistry::FindMethodByName(MethodName(kind_, "Update"));
              return update == nullptr ? nullptr : pkg::protofield::FieldAt(update->input_type(), Path());
            },
    };
    inner_ = add ? recipe.AddCmd() : recipe.RemoveCmd();
  }

  void BindFlags(pkg::cmdline::FlagSet& fs) override { inner_->BindFlags(fs); }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    return inner_->Run(ctx, deps, args);
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse get{.method = MethodName(kind_, "Get"), .request_fields = {kind_.id_field}, .reply_fields = {Path()}};
    // The fixed fields are listed twice: as request fields, and as typed fields because they hold
    // enums.
    for (const auto& [path, value] : spec_.get_fixed) {
      get.request_fields.push_back(path);
      get.typed_fields.emplace_back(path, ValueType::kEnum);
    }
    MethodUse update{.method = MethodName(kind_, "Update"),
                     .request_fields = {kind_.id_field, "update_mask", Path()},
                     .mask = {{"metadata", Path()}}};
    // Removing takes the keys alone.
    if (add_) update.fills = {{"metadata", Path()}};
    return {get, update};
  }

 private:
  std::string Path() const { return spec_.prefix + ".metadata"; }

  Kind kind_;
  bool add_;
  MetadataSpec spec_;
  std::shared_ptr<framework::BindRunner> inner_;
};

// Moves one object to another folder. The method name comes from the spec, so a kind may call it
// something other than the usual one.
class MoveCmd : public ObjectCmd {
 public:
  MoveCmd(Kind kind, const MoveSpec& spec) : ObjectCmd(std::move(kind), spec.method), any_(spec.any_response) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs);
    move_.BindFlags(fs);
    // Assigned before its flags are bound; a later assignment would overwrite the object the flags
    // were bound to. With any_ set the name is empty instead of the kind's resource.
    syncer_ = opwait::Syncer::Named(any_ ? "" : kind_.resource);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // The destination folder is resolved in one step with the object and stands before it in the
    // list, so both ids are ready when the request is filled.
    ORU_RETURN_IF_ERROR(ResolveWith(ctx, deps, args, [this](const config::Config& c) {
      std::vector<resolver::ResolverPtr> resolvers;
      resolvers.push_back(move_.DestinationFolder->Resolver(c));
      return resolvers;
    }));
    Call call(Method());
    // Unlike the access-binding requests, the object goes into the kind's own id field here.
    pieces::SetString(call.request(), kind_.id_field, arg_.ID());
    pieces::SetString(call.request(), "destination_folder_id", move_.DestinationFolder->ID());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    return {{.method = Method(), .request_fields = {kind_.id_field, "destination_folder_id"}}};
  }

 private:
  bool any_;
  cmdcommon::MoveCmd move_;
  opwait::Syncer syncer_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> ListAccessBindings(const Kind& kind, Paging paging) {
  return std::make_shared<ListAccessBindingsCmd>(kind, paging);
}
std::shared_ptr<framework::BindRunner> UnauthenticatedInvoke(const Kind& kind, bool allow, std::string role) {
  return std::make_shared<UnauthenticatedInvokeCmd>(kind, allow, std::move(role));
}

std::shared_ptr<framework::BindRunner> SetAccessBindings(const Kind& kind, bool confirm_before_start) {
  return std::make_shared<SetAccessBindingsCmd>(kind, confirm_before_start);
}
std::shared_ptr<framework::BindRunner> UpdateAccessBinding(const Kind& kind, bool add) {
  return std::make_shared<UpdateAccessBindingCmd>(kind, add);
}
std::shared_ptr<framework::BindRunner> Labels(const Kind& kind, bool add, cmdcommon::MapFlag map) {
  return std::make_shared<LabelsRunner>(kind, add, std::move(map));
}
// Sets the path alone; the flag keeps the default that MapFlag gives it.
std::shared_ptr<framework::BindRunner> Labels(const Kind& kind, bool add, std::string field) {
  return Labels(kind, add, cmdcommon::MapFlag{.path = std::move(field)});
}
std::shared_ptr<framework::BindRunner> Metadata(const Kind& kind, bool add, MetadataSpec spec) {
  return std::make_shared<MetadataRunner>(kind, add, std::move(spec));
}
std::shared_ptr<framework::BindRunner> Move(const Kind& kind, MoveSpec spec) {
  return std::make_shared<MoveCmd>(kind, spec);
}

}  // namespace cli::resourcecmd
