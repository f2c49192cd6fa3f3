// create, update and one call on one object.
#include "cli/pkg/resourcecmd/write_cmds.h"

#include <google/protobuf/descriptor.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/resourcecmd/kind_cmd.h"

namespace cli::resourcecmd::internal {
namespace {

// Run goes in stages: checks of the arguments, Start, one pass of lookups, the filling of the
// request, then the call. An error therefore stops the command before anything is created. Uses
// lists the same request paths without running, so a field added to one has to be added to the
// other.
class CreateCmd : public KindCmd {
 public:
  // The base takes `kind` and `spec.method` first, so `kind_` and the inherited `organization_`
  // are ready when `parent_` and `scope_` are built from them. Each other member takes a different
  // field of `spec`, so none reads a field already moved from.
  CreateCmd(Kind kind, CreateSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        name_usage_(std::move(spec.name_usage)),
        name_last_(spec.name_after_references),
        scope_(std::move(spec.scope), organization_.scoped()),
        refs_(std::move(spec.references)),
        fields_(std::move(spec.fields)),
        fixed_(std::move(spec.fixed)),
        prepare_(std::move(spec.prepare)),
        prepared_(std::move(spec.prepared_fields)),
        extras_(std::move(spec.extras)),
        response_(std::move(spec.response)),
        arg_path_(std::move(spec.arg_path)),
        file_(std::move(spec.request_file)),
        parent_(kind_) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    file_.BindFlags(fs);
    if (kind_.parent != nullptr) parent_.BindFlags(fs);
    parent_.BindName(fs);
    if (!name_usage_.empty()) name_.BindFlags(fs, name_usage_);
    organization_.BindFlags(fs);
    scope_.BindFlags(fs);
    refs_.BindFlags(fs);
    // The callback gets the row's index and offers it to every extra, which lets an extra place a
    // flag in the middle of the rows.
    fields_.BindFlags(fs, Method(), [&](size_t row) {
      for (const auto& extra : extras_) extra->BindBeforeRow(fs, row);
    });
    for (const auto& extra : extras_) {
      extra->BindMethod(Method());
      extra->BindFlags(fs);
    }
    // `response_` has three states: unset passes ("", false), the kind's resource; set but empty
    // passes ("", true), any response; "X" passes ("X", false). Testing only for an empty string
    // would merge the first two.
    BindAsync(fs, response_.value_or(""), response_.has_value() && response_->empty());
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // A request file replaces the whole flow below: no argument check, extra, lookup or `prepare`
    // runs for it here.
    if (file_.given()) return SendFile(ctx, deps, file_);
    ORU_RETURN_IF_ERROR(parent_.Check(args));
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Before());
    // The steps that use `config_` and `sdk_` stand after Start, while the argument check and the
    // extras' Before stand ahead of it and can fail without them.
    ORU_RETURN_IF_ERROR(Start(ctx, deps, ExtrasAfterSDK(extras_)));
    const bool named = !name_usage_.empty();
    // In the usual order a bad name is reported before any lookup is made.
    if (named && !name_last_) ORU_RETURN_IF_ERROR(name_.Parse(args));
    // A name taken after the lookups is still refused before them for its
    // text.
    if (named && name_last_) ORU_RETURN_IF_ERROR(name_.ArgTextRefusal(args));
    auto resolvers = refs_.Resolvers(config_);
    // The parent's resolver goes in front of the references', and the extras' are added last. All
    // of them are resolved in one ResolveAll, and ParentID and ID are read only after it has
    // succeeded.
    if (kind_.parent != nullptr) resolvers.insert(resolvers.begin(), parent_.Resolver(config_, args));
    AddExtrasResolvers(extras_, config_, resolvers);
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    // The lookups have succeeded by now, so their errors have come before those of the full parse.
    if (named && name_last_) ORU_RETURN_IF_ERROR(name_.Parse(args));
    Call call(Method());
    if (kind_.parent != nullptr) pieces::SetString(call.request(), kind_.parent_field, parent_.ParentID());
    if (!arg_path_.empty()) pieces::SetString(call.request(), arg_path_, parent_.ID());
    ORU_RETURN_IF_ERROR(scope_.Apply(config_, call.request()));
    if (named) pieces::SetString(call.request(), "name", name_.Value());
    refs_.Apply(call.request());
    ORU_RETURN_IF_ERROR(fields_.Apply(call.request()));
    // Set after the rows and before `prepare` and the extras, which therefore work on a request
    // that already holds the fixed values.
    for (const auto& [path, value] : fixed_) pieces::SetEnumByName(call.request(), path, value);
    if (prepare_) ORU_RETURN_IF_ERROR(prepare_(call.request(), config_, deps));
    // The extras come last and get the whole request, with the work of `prepare` in it. An error
    // from one still returns before the call is sent.
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Apply(ctx, deps, *sdk_, config_, call.request()));
    auto waiter = Waiter(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // Describes the call from the spec alone, with the same conditions as Run: the parent field only
  // for a kind with a parent, "name" only when the command takes one.
  std::vector<MethodUse> Uses() const override {
    std::vector<std::string> name;
    if (kind_.parent != nullptr) name.push_back(kind_.parent_field);
    if (!arg_path_.empty()) name.push_back(arg_path_);
    if (!name_usage_.empty()) name.push_back("name");
    MethodUse use{.method = Method(),
                  .request_fields = pieces::RequestPaths(scope_, name, refs_, fields_),
                  .typed_fields = fields_.Typed()};
    for (const auto& [path, value] : fixed_) {
      use.request_fields.push_back(path);
      use.typed_fields.emplace_back(path, ValueType::kEnum);
    }
    // `prepare` is a plain function whose writes can't be read off it, so its paths come from the
    // list in the spec.
    use.request_fields.insert(use.request_fields.end(), prepared_.begin(), prepared_.end());
    for (const auto& extra : extras_) {
      for (const auto& p : extra->Paths()) use.request_fields.push_back(p);
    }
    return {use};
  }

 private:
  std::string name_usage_;
  // Has an effect only when `name_usage_` is not empty; Run tests the two together.
  bool name_last_;
  argname::ArgName name_;
  pieces::ScopeValue scope_;
  pieces::ReferenceValues refs_;
  pieces::FieldValues fields_;
  std::vector<std::pair<std::string, std::string>> fixed_;
  Prepare prepare_;
  std::vector<std::string> prepared_;
  std::vector<std::shared_ptr<Extra>> extras_;
  std::optional<std::string> response_;
  std::string arg_path_;
  pieces::RequestFile file_;
  // Serves two ends: ParentID fills the kind's parent field, and ID fills `arg_path_` when that is
  // set.
  pieces::ObjectArg parent_;
};

// Run has two orders. By default the mask, the rows and `prepare` come before the object's lookup,
// so mistakes in the flags are told first; with `object_first_` the lookup comes before the mask.
// In both, Fill and the extras end the work on the request.
class UpdateCmd : public KindCmd {
 public:
  UpdateCmd(Kind kind, UpdateSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        response_(std::move(spec.response)),
        any_response_(spec.any_response),
        prepare_(std::move(spec.prepare)),
        extras_(std::move(spec.extras)),
        object_first_(spec.object_first),
        file_(std::move(spec.request_file)),
        arg_(kind_),
        fields_(std::move(spec.fields)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    file_.BindFlags(fs);
    BindObject(fs, arg_);
    arg_.BindName(fs);
    fields_.BindFlags(fs, Method(), [&](size_t row) {
      for (const auto& extra : extras_) extra->BindBeforeRow(fs, row);
    });
    for (const auto& extra : extras_) {
      extra->BindMethod(Method());
      extra->BindFlags(fs);
    }
    BindAsync(fs, response_, any_response_);
    // `mask_` is made here from the bound flag set and the switches of both the rows and the
    // extras. Run reads it, so BindFlags has to be called first.
    std::vector<std::string> switches = fields_.Switches();
    for (auto& name : ExtraSwitches(extras_)) switches.push_back(std::move(name));
    mask_ = flags::MaskFlagSet(fs, std::move(switches));
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    if (file_.given()) return SendFile(ctx, deps, file_);
    ORU_RETURN_IF_ERROR(arg_.Check(args));
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Before());
    const gp::Descriptor* request_type = pieces::MethodOrDie(Method())->input_type();
    // StartWithObject takes the place of both Start and ResolveObject, which is why each of those
    // is guarded by the opposite test. Changing one guard alone would start the run twice or leave
    // the object unresolved.
    if (object_first_) ORU_RETURN_IF_ERROR(StartWithObject(ctx, deps, arg_, args, extras_));
    // In the default order this stands before Start, so a command with nothing to update fails
    // without needing the SDK.
    ORU_ASSIGN_OR_RETURN(gp::FieldMask mask, mask_.UpdateMaskFromFlags(MaskTable(), request_type));
    if (!object_first_) ORU_RETURN_IF_ERROR(Start(ctx, deps, ExtrasAfterSDK(extras_)));
    // The rows and the kind's checks of them need no lookup: they are told
    // before the object is looked up.
    Call call(Method());
    pieces::SetUpdateMask(call.request(), mask);
    ORU_RETURN_IF_ERROR(fields_.Apply(call.request()));
    // Runs before Fill in both orders, so `prepare` sees the mask and the rows' values but not
    // what Fill writes. It takes `config_`, so it has to stay after Start.
    if (prepare_) ORU_RETURN_IF_ERROR(prepare_(call.request(), config_, deps));
    if (!object_first_) ORU_RETURN_IF_ERROR(ResolveObject(ctx, arg_, args, extras_));
    // Needs the object resolved, which one of the two branches above has done. The extras follow
    // it and so see the object in the request.
    arg_.Fill(call.request());
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Apply(ctx, deps, *sdk_, config_, call.request()));
    auto waiter = Waiter(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method(), .request_fields = ObjectFields(kind_)};
    use.request_fields.push_back("update_mask");
    for (const auto& p : fields_.Paths()) use.request_fields.push_back(p);
    for (const auto& extra : extras_) {
      for (const auto& p : extra->Paths()) use.request_fields.push_back(p);
    }
    use.typed_fields = fields_.Typed();
    // Taken from the same table that Run builds its mask with, so what is declared and what is
    // sent can't drift apart.
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  // Joins the rows' flag-to-path pairs with the extras'. The extras are written second, so where
  // both give a path for one flag, the extra's replaces the row's.
  flags::MaskTable MaskTable() const {
    auto table = fields_.MaskTable();
    for (const auto& extra : extras_) {
      for (const auto& [flag, path] : extra->Masks()) table[flag] = path;
    }
    return flags::MaskTable(table.begin(), table.end());
  }

  std::string response_;
  bool any_response_;
  Prepare prepare_;
  std::vector<std::shared_ptr<Extra>> extras_;
  bool object_first_;
  pieces::RequestFile file_;
  pieces::ObjectArg arg_;
  pieces::FieldValues fields_;
  flags::MaskFlagSet mask_;
};

// Looks the object up before it applies the rows, and has no mask, `prepare` or request file. It
// awaits the operation through a syncer of its own.
class ActionCmd : public KindCmd {
 public:
  // `spec.element` is read for `fields_` before it is moved into `element_`. Members are built in
  // the order of their declaration, so `fields_` has to stay declared above `element_`, or it
  // would read a moved-from string. A non-empty element turns `every_row` on even when the spec
  // leaves it false.
  ActionCmd(Kind kind, ActionSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        arg_(kind_),
        fields_(std::move(spec.fields),
                {.element = spec.element, .every_row = spec.every_row || !spec.element.empty()}),
        response_(std::move(spec.response)),
        element_(std::move(spec.element)),
        fixed_(std::move(spec.fixed)),
        args_field_(std::move(spec.args_field)),
        extras_(std::move(spec.extras)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs, arg_);
    // Assigned before its own BindFlags below, so that the flags are bound to the syncer that Run
    // uses. Binding it last keeps --async at the end of the help.
    action_syncer_ = opwait::Syncer::Named(response_);
    fields_.BindFlags(fs, Method());
    for (const auto& extra : extras_) {
      extra->BindMethod(Method());
      extra->BindFlags(fs);
    }
    action_syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Before());
    ORU_RETURN_IF_ERROR(StartWithObject(ctx, deps, arg_, args, extras_));
    Call call(Method());
    gp::Message& request = call.request();
    arg_.Fill(request);
    // `args_field_` has to name a repeated string field of this method's request; reflection finds
    // that out only at run time. Arguments "h1 h2" append two values in that order, and no
    // arguments leave the field empty.
    if (!args_field_.empty()) {
      const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName(args_field_);
      for (const std::string& a : args) request.GetReflection()->AddString(&request, f, a);
    }
    // The message the rows fill: the request itself, or the single element added to it. The
    // request owns that element, so nothing here frees it.
    gp::Message* target = &request;
    if (!element_.empty()) {
      target = request.GetReflection()->AddMessage(&request, request.GetDescriptor()->FindFieldByName(element_));
      // Set before the rows here, where create sets them after its rows.
      for (const auto& [path, value] : fixed_) pieces::SetEnumByName(*target, path, value);
    }
    ORU_RETURN_IF_ERROR(fields_.Apply(*target));
    // The extras get the whole request even when the rows fill an element, which is why Uses lists
    // their paths without the prefix.
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Apply(ctx, deps, *sdk_, config_, request));
    auto waiter = action_syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    // With the element "deltas" a row's path "role" is listed as "deltas[].role"; without an
    // element it stays "role".
    const std::string prefix = element_.empty() ? "" : element_ + "[].";
    MethodUse use{.method = Method(), .request_fields = ObjectFields(kind_)};
    if (!args_field_.empty()) {
      use.request_fields.push_back(args_field_);
      use.typed_fields.emplace_back(args_field_, ValueType::kCommaList);
    }
    for (const auto& [path, value] : fixed_) {
      use.request_fields.push_back(prefix + path);
      use.typed_fields.emplace_back(prefix + path, ValueType::kEnum);
    }
    for (const auto& p : fields_.Paths()) use.request_fields.push_back(prefix + p);
    // Each row is taken by value because its path is rewritten before it is stored.
    for (TypedField row : fields_.Typed()) {
      row.path = prefix + row.path;
      use.typed_fields.push_back(std::move(row));
    }
    for (const auto& extra : extras_) {
      for (const auto& p : extra->Paths()) use.request_fields.push_back(p);
    }
    return {use};
  }

 private:
  pieces::ObjectArg arg_;
  pieces::FieldValues fields_;
  std::string response_;
  std::string element_;
  std::vector<std::pair<std::string, std::string>> fixed_;
  std::string args_field_;
  std::vector<std::shared_ptr<Extra>> extras_;
  opwait::Syncer action_syncer_;
};

}  // namespace
}  // namespace cli::resourcecmd::internal

namespace cli::resourcecmd {

// The runner keeps its own copy of `kind` and takes over the contents of `spec`.
std::shared_ptr<framework::BindRunner> Create(const Kind& kind, CreateSpec spec) {
  return std::make_shared<internal::CreateCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> Update(const Kind& kind, UpdateSpec spec) {
  return std::make_shared<internal::UpdateCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> Action(const Kind& kind, ActionSpec spec) {
  return std::make_shared<internal::ActionCmd>(kind, std::move(spec));
}

}  // namespace cli::resourcecmd
