// get, list, create, update, delete and list-operations.
#include <charconv>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/resourcecmd/pieces.h"

namespace cli::resourcecmd {

namespace {

namespace gp = google::protobuf;
using fendral::errors::Result;
using pieces::Call;
using pieces::MessagePtr;
using pieces::MethodName;

// The request fields that name one object.
std::vector<std::string> ObjectFields(const Kind& kind) {
  // The order is fixed: folder, id, parent. A kind with a folder field "folder_id" and an id field
  // "disk_id" but no parent gives {"folder_id", "disk_id"}; a field the kind leaves empty adds no
  // entry, so no blank path reaches a MethodUse.
  std::vector<std::string> fields;
  if (!kind.folder_field.empty()) fields.push_back(kind.folder_field);
  if (!kind.id_field.empty()) fields.push_back(kind.id_field);
  if (kind.parent != nullptr) fields.push_back(kind.parent_field);
  return fields;
}

// The messages a loop over several objects lists: the operations' responses
// of a type other than the empty one.
std::string ListedResponse(const std::string& response) { return response == kEmptyResponse ? "" : response; }

// The common part of the commands: the kind, --organization-id of a kind
// scoped by it, and the SDK and configuration every run starts with.
class KindCmd : public framework::BindRunner, public Described {
 public:
  // `method`: the method's name in the kind's service ("Get").
  KindCmd(Kind kind, std::string method)
      : kind_(std::move(kind)), method_(std::move(method)), organization_(kind_.in_organization) {}

 protected:
  fendral::errors::Error Start(const framework::Context& ctx, framework::Deps& deps) {
    // A global kind needs just the SDK, so config_ keeps its default-constructed state. Whatever
    // later reads config_ for such a kind, such as a prepare step or an extra, gets no profile
    // values from this path.
    if (kind_.global) {
      ORU_ASSIGN_OR_RETURN(sdk_, deps.SDK(ctx));
      return {};
    }
    return pieces::Start(ctx, deps, organization_, sdk_, config_);
  }
  // Start, then the one object `arg` names resolved.
  fendral::errors::Error StartWithObject(const framework::Context& ctx, framework::Deps& deps,
                                         pieces::ObjectArg& arg, const framework::Args& args) {
    // Start has to come first, because the resolver is built from config_ and ResolveAll
    // dereferences sdk_. Once this returns without error the caller may read the resolved id from
    // `arg`.
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(arg.Resolver(config_, args));
    return pieces::ResolveAll(ctx, *sdk_, resolvers);
  }
  // The object's flags, then --organization-id of a kind in an organization.
  template <class ObjectFlags>
  void BindObject(pkg::cmdline::FlagSet& fs, ObjectFlags& object) {
    object.BindFlags(fs);
    organization_.BindFlags(fs);
  }
  // The syncer is made here, not with the command: only the run's command
  // binds its flags. `response`: the expected one when not the kind's;
  // `any`: none is expected.
  void BindAsync(pkg::cmdline::FlagSet& fs, const std::string& response = "", bool any = false) {
    // `any` wins over `response`, and an empty `response` falls back to the kind's own resource.
    // With resource "Disk": no arguments give "Disk", "Snapshot" gives "Snapshot", and any=true
    // gives the empty name whatever `response` holds.
    syncer_ = opwait::Syncer::Named(any ? "" : response.empty() ? kind_.resource : response);
    syncer_.BindFlags(fs);
  }
  // Relies on BindAsync having run, since that is where syncer_ gets its expected response and its
  // flags. A command that keeps a syncer of its own has to call Sync on that one instead.
  opwait::OperationWaiter Waiter(const framework::Context& ctx, framework::Deps& deps) {
    return syncer_.Sync(ctx, deps);
  }

  // Names the object in a get or delete request: the argument's fields, or
  // the id as a number where the kind's ids are; the profile's folder beside
  // it where the kind asks.
  template <class Object>
  fendral::errors::Error FillObject(const Object& object, gp::Message& request, const std::string& id) const {
    // The folder is written for both sorts of id, before the branch, so a numeric kind that asks
    // for the folder gets it too.
    if (!kind_.folder_field.empty()) pieces::SetString(request, kind_.folder_field, config_.FolderID);
    // number_id_error does two jobs: being non-empty marks the kind's ids as numbers, and its text
    // is the format of the error for an id that doesn't parse. In the numeric case object.Fill is
    // skipped, so the id field is set as an int64, "42" becoming 42.
    if (kind_.number_id_error.empty()) {
      object.Fill(request, id);
      return {};
    }
    ORU_ASSIGN_OR_RETURN(int64_t number, ParseNumberId(id, kind_.number_id_error));
    pieces::SetInt64(request, kind_.id_field, number);
    return {};
  }

  // The request of --file sent as it is, its operation awaited.
  Result<encoder::Value> SendFile(const framework::Context& ctx, framework::Deps& deps,
                                  const pieces::RequestFile& file) {
    // Resolving and flag values play no part here: the request holds what the file gives. Start is
    // still needed for the SDK that sends it. A load error returns before anything is sent.
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    Call call(Method());
    ORU_RETURN_IF_ERROR(file.Load(call.request()));
    auto waiter = Waiter(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // The method's full name, made when used: building the tree makes none.
  std::string Method() const { return MethodName(kind_, method_); }

  Kind kind_;
  std::string method_;
  pieces::OrganizationFlag organization_;
  // Null until Start succeeds. It is borrowed from deps and isn't freed here.
  sdk::SDK* sdk_ = nullptr;
  // Filled by Start for kinds that aren't global. Resolvers, scopes and folder fields read it, so
  // they have to be used after Start.
  config::Config config_;

 private:
  // Private, and reached through BindAsync and Waiter. The delete, action and action-on-each
  // commands hold separate syncers and use neither helper, so a change here reaches create, update
  // and requests sent from a file.
  opwait::Syncer syncer_;
};

// Fetches one or more objects, one request for each id in order, and optionally trims each reply
// before it is shown.
class GetCmd : public KindCmd {
 public:
  // The members after the base are built from kind_, not from `kind`, because the parameter has
  // already been moved into the base by then. The other command constructors follow the same rule.
  GetCmd(Kind kind, GetSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        full_usage_(std::move(spec.full_usage)),
        shorten_(std::move(spec.shorten)),
        shorten_or_warn_(std::move(spec.shorten_or_warn)),
        view_(std::move(spec.view)),
        args_(kind_) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs, args_);
    args_.BindName(fs);
    // Without a usage text there is no --full flag and full_ stays false, so the shortening steps
    // then apply on every run.
    if (!full_usage_.empty()) fs.Bool(&full_, "full", "", false, full_usage_);
    view_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // The arguments are checked before Start, so a wrong command line fails without obtaining the
    // SDK or resolving a name.
    ORU_RETURN_IF_ERROR(args_.Check(args));
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    auto resolvers = args_.Resolvers(config_, args);
    // All names are resolved before the first get is sent; one name that can't be resolved
    // therefore stops the command with no object fetched.
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    std::vector<MessagePtr> found;
    for (const std::string& id : args_.IDs()) {
      Call call(Method());
      // An error for any id ends the run and drops the objects already found: with ids a, b and c,
      // a failure on b means a isn't shown and c isn't requested.
      ORU_RETURN_IF_ERROR(FillObject(args_, call.request(), id));
      view_.Apply(call.request());
      ORU_ASSIGN_OR_RETURN(MessagePtr item, call.Send(ctx, *sdk_));
      if (shorten_ && !full_) {
        // The trimming works on a copy, so the message the call returned stays as it was, and item
        // then points at the copy. New() makes an empty message of the same concrete type, which
        // CopyFrom requires.
        std::shared_ptr<gp::Message> shortened(item->New());
        shortened->CopyFrom(*item);
        shorten_(*shortened);
        item = std::move(shortened);
      }
      // This runs on the result of the step above when both are set. Unlike that step it can fail,
      // and then the half-changed copy is thrown away, a warning is logged and the item is kept as
      // it stood; the command itself still succeeds.
      if (shorten_or_warn_ && !full_) {
        std::shared_ptr<gp::Message> shortened(item->New());
        shortened->CopyFrom(*item);
        if (fendral::errors::Error err = shorten_or_warn_(*shortened)) {
          deps.Log()->Warn(fendral::errors::TextOf(err));
        } else {
          item = std::move(shortened);
        }
      }
      found.push_back(std::move(item));
    }
    // A single object is returned bare, not as a list of one. For zero or several the element type
    // comes from the method's descriptor, because an empty `found` has no message to take it from.
    if (found.size() == 1) return encoder::Value::Of(found.front());
    return encoder::Value::List(pieces::MethodOrDie(Method())->output_type(), std::move(found));
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method(), .request_fields = ObjectFields(kind_), .listed = "."};
    view_.Report(use);
    return {use};
  }

 private:
  std::string full_usage_;
  std::function<void(gp::Message&)> shorten_;
  std::function<fendral::errors::Error(gp::Message&)> shorten_or_warn_;
  bool full_ = false;
  pieces::ViewFlag view_;
  pieces::ObjectArgs args_;
};

// Lists the objects of a kind, narrowed by a parent, a scope, references and plain field flags.
// pieces::TakeItems sends the request and takes the items from the reply field named by items_.
class ListCmd : public KindCmd {
 public:
  ListCmd(Kind kind, ListSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        items_(std::move(spec.items_field)),
        paging_(spec.paging),
        view_(std::move(spec.view)),
        scope_(std::move(spec.scope), organization_.scoped()),
        refs_(std::move(spec.references)),
        fields_(std::move(spec.fields)),
        parent_(kind_) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    if (kind_.parent != nullptr) parent_.BindFlags(fs);
    if (paging_ != Paging::kWhole) pieces::BindLimit(fs, limit_, paging_);
    view_.BindFlags(fs);
    organization_.BindFlags(fs);
    scope_.BindFlags(fs);
    refs_.BindFlags(fs);
    fields_.BindFlags(fs, Method());
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    auto resolvers = refs_.Resolvers(config_);
    // The parent's resolver goes ahead of those for the references. The condition has to match the
    // one in BindFlags, since parent_ has its flags bound just for kinds with a parent.
    if (kind_.parent != nullptr) resolvers.insert(resolvers.begin(), parent_.Resolver(config_, args));
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    Call call(Method());
    // ParentID is read after ResolveAll, because a parent given by name has no id before that.
    if (kind_.parent != nullptr) pieces::SetString(call.request(), kind_.parent_field, parent_.ParentID());
    ORU_RETURN_IF_ERROR(scope_.Apply(config_, call.request()));
    refs_.Apply(call.request());
    ORU_RETURN_IF_ERROR(fields_.Apply(call.request()));
    view_.Apply(call.request());
    // The limit is passed even for a kind listed whole. No --limit flag is bound in that case, so
    // limit_ still has its initial value.
    return pieces::TakeItems(ctx, *sdk_, Method(), call.request(), items_, limit_.Limit, paging_);
  }

  std::vector<MethodUse> Uses() const override {
    std::vector<std::string> parent;
    if (kind_.parent != nullptr) parent.push_back(kind_.parent_field);
    // Describes the same request fields that Run fills, under the same conditions. A field added
    // to Run has to be added here as well, or the description no longer matches what is sent.
    MethodUse use{.method = Method(),
                  .request_fields = pieces::RequestPaths(scope_, parent, refs_, fields_),
                  .reply_fields = {items_},
                  .typed_fields = fields_.Typed(),
                  .listed = items_};
    view_.Report(use);
    return {use};
  }

 private:
  std::string items_;
  Paging paging_;
  pieces::ViewFlag view_;
  listcmd::LimitFlag limit_;
  pieces::ScopeValue scope_;
  pieces::ReferenceValues refs_;
  pieces::FieldValues fields_;
  pieces::ObjectArg parent_;
};

// Builds a create request from flags and waits for its operation, or sends a request file instead.
// The order of the steps in Run matters: later steps receive the request as the earlier ones left
// it.
class CreateCmd : public KindCmd {
 public:
  CreateCmd(Kind kind, CreateSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        name_usage_(std::move(spec.name_usage)),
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
    // The callback gives every extra a turn at each row number, so an extra can place its flags
    // among the field flags; the ones left over are bound by the loop that follows.
    fields_.BindFlags(fs, Method(), [&](size_t row) {
      for (const auto& extra : extras_) extra->BindBeforeRow(fs, row);
    });
    for (const auto& extra : extras_) extra->BindFlags(fs);
    // The optional has three meanings: unset expects the kind's resource, a name expects that
    // type, and an empty string that is present expects none. Merging unset with empty would lose
    // the last case, which is why has_value is tested.
    BindAsync(fs, response_.value_or(""), response_.has_value() && response_->empty());
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // A request file bypasses everything below: argument checks, the extras' Before checks, name
    // parsing, resolving and fixed values are all skipped.
    if (file_.given()) return SendFile(ctx, deps, file_);
    ORU_RETURN_IF_ERROR(parent_.Check(args));
    // The extras check their flags before Start, so a conflict or a missing flag is reported
    // without touching the SDK.
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Before());
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    if (!name_usage_.empty()) ORU_RETURN_IF_ERROR(name_.Parse(args));
    auto resolvers = refs_.Resolvers(config_);
    if (kind_.parent != nullptr) resolvers.insert(resolvers.begin(), parent_.Resolver(config_, args));
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    Call call(Method());
    if (kind_.parent != nullptr) pieces::SetString(call.request(), kind_.parent_field, parent_.ParentID());
    if (!arg_path_.empty()) pieces::SetString(call.request(), arg_path_, parent_.ID());
    ORU_RETURN_IF_ERROR(scope_.Apply(config_, call.request()));
    if (!name_usage_.empty()) pieces::SetString(call.request(), "name", name_.Value());
    refs_.Apply(call.request());
    ORU_RETURN_IF_ERROR(fields_.Apply(call.request()));
    // Fixed values are written after the flags' fields, so where both address the same enum path
    // the fixed value is the one that remains.
    for (const auto& [path, value] : fixed_) pieces::SetEnumByName(call.request(), path, value);
    // The prepare step gets a request that already holds the parent, scope, name, references,
    // fields and fixed values, and may build on them. An error from it stops the command before
    // anything is sent.
    if (prepare_) ORU_RETURN_IF_ERROR(prepare_(call.request(), config_, deps));
    // Extras come last and get the SDK as well, so they can make calls of their own and see the
    // outcome of the prepare step.
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Apply(ctx, deps, *sdk_, config_, call.request()));
    auto waiter = Waiter(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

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
    // The prepare step is an opaque function, so the paths it writes can't be derived from it; the
    // spec has to list them in prepared_fields.
    use.request_fields.insert(use.request_fields.end(), prepared_.begin(), prepared_.end());
    for (const auto& extra : extras_) {
      for (const auto& p : extra->Paths()) use.request_fields.push_back(p);
    }
    return {use};
  }

 private:
  std::string name_usage_;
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
  pieces::ObjectArg parent_;
};

// Changes one object, sending an update mask beside the new values. The mask is worked out from
// the flags through MaskTable, which maps each flag to the request path it changes.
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
    for (const auto& extra : extras_) extra->BindFlags(fs);
    BindAsync(fs, response_, any_response_);
    // Made last, when the flags of the object, the fields and the extras are all in the set. Its
    // value in Run is derived through the table from those flags.
    mask_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    if (file_.given()) return SendFile(ctx, deps, file_);
    ORU_RETURN_IF_ERROR(arg_.Check(args));
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Before());
    const gp::Descriptor* request_type = pieces::MethodOrDie(Method())->input_type();
    // object_first_ decides which error the user meets when both are wrong. If the object's name
    // is unknown and the mask is bad too, true reports the name and false reports the mask, the
    // latter without having obtained the SDK.
    if (object_first_) ORU_RETURN_IF_ERROR(StartWithObject(ctx, deps, arg_, args));
    ORU_ASSIGN_OR_RETURN(gp::FieldMask mask, mask_.UpdateMaskFromFlags(MaskTable(), request_type));
    if (!object_first_) ORU_RETURN_IF_ERROR(StartWithObject(ctx, deps, arg_, args));
    Call call(Method());
    // Fill needs the resolved id, so it follows whichever StartWithObject call ran above.
    arg_.Fill(call.request());
    pieces::SetUpdateMask(call.request(), mask);
    ORU_RETURN_IF_ERROR(fields_.Apply(call.request()));
    if (prepare_) ORU_RETURN_IF_ERROR(prepare_(call.request(), config_, deps));
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Apply(ctx, deps, *sdk_, config_, call.request()));
    auto waiter = Waiter(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method(), .request_fields = ObjectFields(kind_)};
    // The mask is listed by hand because it comes from neither the object's fields nor the flag
    // values.
    use.request_fields.push_back("update_mask");
    for (const auto& p : fields_.Paths()) use.request_fields.push_back(p);
    for (const auto& extra : extras_) {
      for (const auto& p : extra->Paths()) use.request_fields.push_back(p);
    }
    use.typed_fields = fields_.Typed();
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  flags::MaskTable MaskTable() const {
    auto table = fields_.MaskTable();
    for (const auto& extra : extras_) {
      // Assignment lets an extra replace the path a plain field gave for the same flag, and a
      // later extra replace an earlier one's: "size" mapped to "size" and then by an extra to
      // "spec.size" ends as "spec.size".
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

// Deletes one or more objects in sequence. wait_ chooses between waiting for each operation and
// just sending the requests; announce_ and quiet_ matter only in the waiting case.
class DeleteCmd : public KindCmd {
 public:
  DeleteCmd(Kind kind, DeleteSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        wait_(spec.wait),
        announce_(spec.announce),
        announce_line_(std::move(spec.announce_line)),
        quiet_(spec.quiet),
        ignored_(spec.ignored),
        response_(std::move(spec.response)),
        args_(kind_),
        fields_(std::move(spec.fields)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs, args_);
    if (ignored_ != nullptr) {
      flags::CommandLineFlags flags(fs);
      // The flags of this further argument are accepted on the command line, but Run doesn't read
      // the value. The bound argument is held in a member, so it lives as long as the command.
      ignored_arg_ = ignored_->BindArg(flags);
    }
    fields_.BindFlags(fs, Method());
    // This is the class's own syncer_, which hides the one in KindCmd. BindAsync and Waiter would
    // act on the base's and leave this one unset. Without wait_ its flags aren't offered and Run
    // doesn't use it.
    syncer_ = opwait::Syncer::Named(response_);
    if (wait_) syncer_.BindFlags(fs);
    args_.BindName(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(args_.Check(args));
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    auto resolvers = args_.Resolvers(config_, args);
    // Every name is resolved before the first deletion, so a mistyped name among several leaves
    // all of the objects in place.
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    const std::vector<std::string> ids = args_.IDs();
    // Sends the deletion of one object and returns its operation without waiting. It captures by
    // reference, which holds because it is called within this Run alone.
    auto send = [&](const std::string& id) -> Result<opwait::OperationMessage> {
      Call call(Method());
      ORU_RETURN_IF_ERROR(FillObject(args_, call.request(), id));
      ORU_RETURN_IF_ERROR(fields_.Apply(call.request(), /*every_row=*/false));
      return call.SendForOperation(ctx, *sdk_);
    };
    if (wait_) {
      auto result = announce_ ? DeleteEach(ctx, deps, args, ids, syncer_, send, announce_line_)
                              : EachOperation(ctx, deps, ids, syncer_, send);
      // Quiet hides just the success value; a failed result falls through and is returned with its
      // error.
      if (quiet_ && result.ok()) return encoder::Value();
      return result;
    }
    // Operations are dropped here and only the errors of sending count. The first error stops the
    // loop, so ids before it have been sent and those after it haven't.
    for (const std::string& id : ids) ORU_RETURN_IF_ERROR(send(id).error());
    return encoder::Value();
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method(),
                  .request_fields = ObjectFields(kind_),
                  .listed_type = wait_ && !quiet_ ? ListedResponse(response_) : ""};
    for (const auto& p : fields_.Paths()) use.request_fields.push_back(p);
    for (const auto& [path, type] : fields_.Typed()) use.typed_fields.emplace_back(path, type);
    return {use};
  }

 private:
  bool wait_;
  bool announce_;
  std::string announce_line_;
  bool quiet_;
  const resolver::Description* ignored_;
  std::string response_;
  std::shared_ptr<resolver::Arg> ignored_arg_;
  pieces::ObjectArgs args_;
  pieces::FieldValues fields_;
  opwait::Syncer syncer_;
};

// Runs one parameterless action over several objects, waiting for each operation in turn. It
// shares EachOperation with delete but words its progress lines itself.
class ActionEachCmd : public KindCmd {
 public:
  ActionEachCmd(Kind kind, EachSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        progress_(std::move(spec.progress)),
        response_(std::move(spec.response)),
        args_(kind_) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs, args_);
    syncer_ = opwait::Syncer::Named(response_);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    auto resolvers = args_.Resolvers(config_, args);
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    auto send = [&](const std::string& id) -> Result<opwait::OperationMessage> {
      Call call(Method());
      ORU_RETURN_IF_ERROR(FillObject(args_, call.request(), id));
      return call.SendForOperation(ctx, *sdk_);
    };
    // The index counts ids, yet the text comes from args, so with several arguments the two must
    // run in parallel. For args {"a", "b"} and progress "stopping", "'a' is stopping" is written
    // before the request for a is sent; with one argument or none there is no line.
    return EachOperation(ctx, deps, args_.IDs(), syncer_, send, [&](size_t i) {
      return args.size() > 1 ? fmt::format("'{}' is {}\n", args[i], progress_) : std::string();
    });
  }

  std::vector<MethodUse> Uses() const override {
    return {{.method = Method(), .request_fields = ObjectFields(kind_), .listed_type = ListedResponse(response_)}};
  }

 private:
  std::string progress_;
  std::string response_;
  pieces::ObjectArgs args_;
  opwait::Syncer syncer_;
};

// Lists what belongs to one object, such as its operations, so it resolves that object first and
// puts its id in the request.
class ListItemsCmd : public KindCmd {
 public:
  ListItemsCmd(Kind kind, ItemsSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        items_(std::move(spec.items_field)),
        field_(spec.request_id_field.empty() ? kind_.id_field : spec.request_id_field),
        paging_(spec.paging),
        arg_(kind_),
        fields_(std::move(spec.fields)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // A list without pages takes no --limit.
    const bool limited = paging_ != Paging::kWhole;
    BindObject(fs, arg_);
    if (limited) pieces::BindLimit(fs, limit_, paging_);
    fields_.BindFlags(fs, Method());
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Checked ahead of StartWithObject, so a bad limit is refused before the object is looked up.
    ORU_RETURN_IF_ERROR(pieces::CheckLimit(limit_.Limit, paging_));
    ORU_RETURN_IF_ERROR(StartWithObject(ctx, deps, arg_, args));
    Call call(Method());
    pieces::SetString(call.request(), field_, arg_.ID());
    ORU_RETURN_IF_ERROR(fields_.Apply(call.request()));
    return pieces::TakeItems(ctx, *sdk_, Method(), call.request(), items_, limit_.Limit, paging_);
  }

  std::vector<MethodUse> Uses() const override {
    std::vector<std::string> request = {field_};
    for (const auto& p : fields_.Paths()) request.push_back(p);
    return {{.method = Method(),
             .request_fields = request,
             .reply_fields = {items_},
             .typed_fields = fields_.Typed(),
             .listed = items_}};
  }

 private:
  std::string items_;
  std::string field_;
  Paging paging_;
  pieces::ObjectArg arg_;
  listcmd::LimitFlag limit_;
  pieces::FieldValues fields_;
};

// Runs a custom method on one object and waits for its operation. The flag values go either into
// the request itself or, when element_ is set, into one new entry of a repeated field.
class ActionCmd : public KindCmd {
 public:
  ActionCmd(Kind kind, ActionSpec spec)
      : KindCmd(std::move(kind), std::move(spec.method)),
        arg_(kind_),
        fields_(std::move(spec.fields)),
        response_(std::move(spec.response)),
        element_(std::move(spec.element)),
        fixed_(std::move(spec.fixed)),
        args_field_(std::move(spec.args_field)),
        every_row_(spec.every_row),
        extras_(std::move(spec.extras)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindObject(fs, arg_);
    action_syncer_ = opwait::Syncer::Named(response_);
    fields_.BindFlags(fs, Method());
    for (const auto& extra : extras_) extra->BindFlags(fs);
    action_syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Before());
    ORU_RETURN_IF_ERROR(StartWithObject(ctx, deps, arg_, args));
    Call call(Method());
    gp::Message& request = call.request();
    arg_.Fill(request);
    if (!args_field_.empty()) {
      // args_field_ has to name a repeated string field of the request: AddString accepts no other
      // kind of field, and an unknown name gives a null descriptor. Arguments are appended in the
      // order given, duplicates included.
      const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName(args_field_);
      for (const std::string& a : args) request.GetReflection()->AddString(&request, f, a);
    }
    gp::Message* target = &request;
    if (!element_.empty()) {
      // element_ has to name a repeated message field. AddMessage appends exactly one entry, owned
      // by the request, and from here `target` is that entry, so the paths in fixed_ and fields_
      // are relative to it.
      target = request.GetReflection()->AddMessage(&request, request.GetDescriptor()->FindFieldByName(element_));
      for (const auto& [path, value] : fixed_) pieces::SetEnumByName(*target, path, value);
    }
    // Inside an element every row is applied, whatever every_row_ says; that setting counts only
    // when the fields go straight into the request.
    ORU_RETURN_IF_ERROR(fields_.Apply(*target, /*every_row=*/every_row_ || !element_.empty()));
    // Extras get the whole request, not the element, so their paths start at the request. Uses
    // follows this by leaving the prefix off for them.
    for (const auto& extra : extras_) ORU_RETURN_IF_ERROR(extra->Apply(ctx, deps, *sdk_, config_, request));
    auto waiter = action_syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    // Turns element-relative paths into request paths: with element_ "rules", the path "port" is
    // reported as "rules[].port". Without an element the prefix is empty and paths stay as they
    // are.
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
    for (const auto& [path, type] : fields_.Typed()) use.typed_fields.emplace_back(prefix + path, type);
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
  bool every_row_;
  std::vector<std::shared_ptr<Extra>> extras_;
  // Separate from the base's syncer_, so Run calls Sync on it directly and not through Waiter.
  opwait::Syncer action_syncer_;
};

// Every failure of the runner behind the command's own first line.
class FailingCmd : public framework::BindRunner, public Described {
 public:
  FailingCmd(std::shared_ptr<framework::BindRunner> runner, std::string message)
      : runner_(std::move(runner)), message_(std::move(message)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override { runner_->BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    auto result = runner_->Run(ctx, deps, args);
    // Wraps errors of every stage of the inner run, argument checks included. A success passes
    // through unchanged.
    if (!result.ok()) return framework::clierrors::WithMessage(result.error(), message_);
    return result;
  }

  std::vector<MethodUse> Uses() const override {
    // The wrapped runner is known only as a BindRunner, so the cast asks whether it also describes
    // its methods. One that doesn't yields an empty list, not an error.
    const auto* described = dynamic_cast<const Described*>(runner_.get());
    return described == nullptr ? std::vector<MethodUse>{} : described->Uses();
  }

 private:
  std::shared_ptr<framework::BindRunner> runner_;
  std::string message_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> Failing(std::shared_ptr<framework::BindRunner> runner, std::string message) {
  return std::make_shared<FailingCmd>(std::move(runner), std::move(message));
}

Result<int64_t> ParseNumberId(const std::string& id, const std::string& error_format) {
  int64_t number = 0;
  const char* end = id.data() + id.size();
  auto [ptr, ec] = std::from_chars(id.data(), end, number);
  // The whole text has to be a number. "42" and "-5" pass; "12x" stops at x, so ptr isn't the end;
  // " 7" and "+7" fail because from_chars skips neither blanks nor a plus sign; a value beyond
  // int64 sets ec.
  if (id.empty() || ec != std::errc() || ptr != end) {
    // The format is known only at run time, hence fmt::runtime. It may use one argument, the id; a
    // placeholder for a second would make fmt throw.
    return framework::clierrors::New(fmt::format(fmt::runtime(error_format), id));
  }
  return number;
}

namespace {

std::function<std::string(size_t i)> DeletingLine(const framework::Args& args, const std::string& announce) {
  // Both parameters are captured by reference and must outlive the returned function. Index i
  // selects the argument as typed by the user, not the resolved id, and fills the placeholder in
  // `announce`. With a single argument the line is empty and EachOperation writes nothing.
  return [&args, &announce](size_t i) {
    return args.size() > 1 ? fmt::format(fmt::runtime(announce), args[i]) : std::string();
  };
}

}  // namespace

// Sends and waits for one object at a time: the next request goes out only after the wait for the
// previous one has returned. The result is a list, a single message or nothing, depending on how
// many messages were kept.
Result<encoder::Value> EachOperation(const framework::Context& ctx, framework::Deps& deps,
                                     const std::vector<std::string>& ids, opwait::Syncer& syncer,
                                     const std::function<Result<opwait::OperationMessage>(const std::string& id)>& send,
                                     const std::function<std::string(size_t i)>& announce) {
  std::vector<MessagePtr> operations;
  std::vector<MessagePtr> responses;
  for (size_t i = 0; i < ids.size(); ++i) {
    // An empty function means no announcements. The line goes to stderr, apart from the returned
    // value, and a failed write is ignored so that it can't stop the work.
    if (announce) {
      const std::string line = announce(i);
      if (!line.empty()) (void)deps.Stderr().Write(line);
    }
    auto waiter = syncer.Sync(ctx, deps);
    // The outcome of the send, error or operation, is handed straight to Wait. An error returned
    // here ends the loop: earlier objects have already been acted on, their results are dropped,
    // and later ids aren't sent.
    ORU_ASSIGN_OR_RETURN(encoder::Value result, waiter.Wait(send(ids[i])));
    // An empty result adds nothing, so three ids of which one gives an empty result return a list
    // of two.
    if (result.empty()) continue;
    // Descriptors are unique for each message type, so comparing pointers tells an operation from
    // a response without looking at its content.
    const bool operation = result.message()->GetDescriptor() == opwait::OperationMessage::descriptor();
    if (!syncer.Async() && !operation) {
      // The response of a finished operation, such as the object deleted.
      responses.push_back(result.message());
      continue;
    }
    // The operation itself: --async, or a wait the user interrupted, which
    // ends the loop with that operation alone.
    operations.push_back(result.message());
    if (!syncer.Async()) return encoder::Value::Of(operations.back());
  }
  // With --async every result went into operations; otherwise an operation has already returned
  // above and only responses can be here. So the two lists don't both have entries and nothing is
  // lost by choosing one.
  std::vector<MessagePtr>& kept = operations.empty() ? responses : operations;
  if (kept.empty()) return encoder::Value();
  if (kept.size() == 1) return encoder::Value::Of(kept.front());
  // The type is read in a statement of its own because argument evaluation order isn't fixed: kept
  // could be moved from before front() was called. The first message's type stands for the whole
  // list, so all are expected to share it.
  const gp::Descriptor* type = kept.front()->GetDescriptor();
  return encoder::Value::List(type, std::move(kept));
}

Result<encoder::Value> DeleteEach(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args,
                                  const std::vector<std::string>& ids, opwait::Syncer& syncer,
                                  const std::function<Result<opwait::OperationMessage>(const std::string& id)>& send,
                                  const std::string& announce) {
  // The temporary function lives until EachOperation returns, and so do the `args` and `announce`
  // it refers to.
  return EachOperation(ctx, deps, ids, syncer, send, DeletingLine(args, announce));
}

std::shared_ptr<framework::BindRunner> ActionEach(const Kind& kind, EachSpec spec) {
  return std::make_shared<ActionEachCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> Get(const Kind& kind, std::string method) {
  return std::make_shared<GetCmd>(kind, GetSpec{.method = std::move(method)});
}
std::shared_ptr<framework::BindRunner> Get(const Kind& kind, GetSpec spec) {
  return std::make_shared<GetCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> List(const Kind& kind, ListSpec spec) {
  return std::make_shared<ListCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> Create(const Kind& kind, CreateSpec spec) {
  return std::make_shared<CreateCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> Update(const Kind& kind, UpdateSpec spec) {
  return std::make_shared<UpdateCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> Delete(const Kind& kind, DeleteSpec spec) {
  return std::make_shared<DeleteCmd>(kind, spec);
}
std::shared_ptr<framework::BindRunner> ListOperations(const Kind& kind, std::string request_id_field,
                                                      Paging paging) {
  // Built on ListItems with the reply field fixed as "operations". An empty request_id_field is
  // passed on and there becomes the kind's own id field.
  return ListItems(kind, {.method = "ListOperations",
                          .items_field = "operations",
                          .request_id_field = std::move(request_id_field),
                          .paging = paging});
}
std::shared_ptr<framework::BindRunner> ListItems(const Kind& kind, ItemsSpec spec) {
  return std::make_shared<ListItemsCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> Action(const Kind& kind, ActionSpec spec) {
  return std::make_shared<ActionCmd>(kind, std::move(spec));
}

std::string WordNames(const WordTable& table) {
  std::vector<std::string> words;
  for (const auto& entry : table.words) words.push_back(entry.first);
  // Sorting makes the text independent of the order in which the table holds its words. Words
  // {"b", "a"} give "a,b", with no space after the comma, and an empty table gives an empty
  // string.
  std::sort(words.begin(), words.end());
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i ? "," : "") + words[i];
  return out;
}

namespace {

// An extra that only checks the flags before anything runs: it sets no
// field of the request.
class FlagCheck : public Extra {
 public:
  // The set is borrowed and read later in Before, so it has to outlive this object. BindFlags must
  // have run by then, because fs_ is null until it does.
  void BindFlags(pkg::cmdline::FlagSet& fs) override { fs_ = &fs; }
  fendral::errors::Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
                               gp::Message&) override {
    return {};
  }
  std::vector<std::string> Paths() const override { return {}; }

 protected:
  pkg::cmdline::FlagSet* fs_ = nullptr;
};

// Refuses a command line that uses both of two flags. The check sits in Before, so it runs ahead
// of Start, and not at all when a request file is given.
class ConflictingFlags : public FlagCheck {
 public:
  ConflictingFlags(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)) {}
  fendral::errors::Error Before() override {
    if (Used(a_) && Used(b_)) {
      return framework::clierrors::Newf("can't use --{} and --{} flags together", a_, b_);
    }
    return {};
  }

 private:
  // Given, and for a switch given as true: --x=false beside --no-x asks for
  // nothing contrary.
  bool Used(const std::string& name) const {
    // A default doesn't count: the flag must have been set. A flag that isn't a switch then counts
    // with any value, even an empty one.
    if (!fs_->Changed(name)) return false;
    const pkg::cmdline::Flag* flag = fs_->Lookup(name);
    return flag == nullptr || flag->value->Type() != "bool" || flag->value->String() == "true";
  }

  std::string a_, b_;
};

// Demands a value for a flag, with a message of the caller's choosing. It tests the value, not
// whether the flag was given: a non-empty default satisfies it, and --flag= with nothing after it
// doesn't.
class RequiredFlag : public FlagCheck {
 public:
  RequiredFlag(std::string flag, std::string message) : flag_(std::move(flag)), message_(std::move(message)) {}
  fendral::errors::Error Before() override {
    const pkg::cmdline::Flag* flag = fs_->Lookup(flag_);
    // A name missing from the flag set is treated as an empty value, so it leads to the error as
    // well. "[]" is the text of a list flag with no entries.
    const std::string value = flag == nullptr ? "" : flag->value->String();
    if (value.empty() || value == "[]") return framework::clierrors::New(message_);
    return {};
  }

 private:
  std::string flag_, message_;
};

}  // namespace

std::shared_ptr<Extra> Conflicting(std::string a, std::string b) {
  return std::make_shared<ConflictingFlags>(std::move(a), std::move(b));
}

std::shared_ptr<Extra> Required(std::string flag, std::string message) {
  return std::make_shared<RequiredFlag>(std::move(flag), std::move(message));
}

}  // namespace cli::resourcecmd
