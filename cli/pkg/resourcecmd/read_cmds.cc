// get, list and the items of one object.
#include "cli/pkg/resourcecmd/read_cmds.h"

#include <google/protobuf/descriptor.h>

#include "api/pkg/log/logger.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "cli/pkg/resourcecmd/kind_cmd.h"

namespace cli::resourcecmd::internal {
namespace {

// One request per object, all built before the first is sent, so an error in filling any of them
// comes before any Get call. args_ refers to the kind_ held by the base, so a command must stay
// where it was constructed, as make_shared ensures.
class GetCmd : public KindCmd {
 public:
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
    if (!full_usage_.empty()) fs.Bool(&full_, "full", "", false, full_usage_);
    view_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Errors in the part's name are found from the arguments alone, so they come before Start
    // takes the SDK.
    ORU_RETURN_IF_ERROR(args_.Check(args));
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    auto resolvers = args_.Resolvers(config_, args);
    // IDs() below reads what the resolvers found, so this must come first.
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    ORU_ASSIGN_OR_RETURN(std::vector<Call> calls,
                         EachRequest<Call>(args_.IDs(), [&](const std::string& id) -> Result<Call> {
                           Call call(Method());
                           ORU_RETURN_IF_ERROR(FillObject(args_, call.request(), id));
                           view_.Apply(call.request());
                           return call;
                         }));
    std::vector<MessagePtr> found;
    for (const Call& call : calls) {
      ORU_ASSIGN_OR_RETURN(MessagePtr item, call.Send(ctx, *sdk_));
      // The shortening edits a copy of the same message type, leaving the reply itself unchanged.
      if (shorten_ && !full_) {
        std::shared_ptr<gp::Message> shortened(item->New());
        shortened->CopyFrom(*item);
        shorten_(*shortened);
        item = std::move(shortened);
      }
      // Works on the result of shorten_ when both are set. The copy replaces the item only on
      // success, so a shortening that fails halfway leaves no trace in the output.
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
    // Two objects or more print as a list, and so would none: the list takes its type from the
    // method's output and not from a first item, which might not exist.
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

// Lists by scope, by parent or by both. parent_ serves only to name the parent: its BindName is
// not called, and the name it stores from the arguments is not sent.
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
    // With Paging::kWhole there is no --limit, and limit_ keeps its initial value.
    if (paging_ != Paging::kWhole) pieces::BindLimit(fs, limit_, paging_);
    view_.BindFlags(fs);
    // The scope was told at construction whether the kind already takes the organization flag, so
    // a list with an organization scope shows limit, organization-id, with the flag once.
    organization_.BindFlags(fs);
    scope_.BindFlags(fs);
    refs_.BindFlags(fs);
    fields_.BindFlags(fs, Method());
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    auto resolvers = refs_.Resolvers(config_);
    // The parent's resolver goes ahead of the references, in the order their flags are bound.
    if (kind_.parent != nullptr) resolvers.insert(resolvers.begin(), parent_.Resolver(config_, args));
    ORU_RETURN_IF_ERROR(pieces::ResolveAll(ctx, *sdk_, resolvers));
    Call call(Method());
    // ParentID() has the parent's id only after ResolveAll, so the request is filled from here on.
    if (kind_.parent != nullptr) pieces::SetString(call.request(), kind_.parent_field, parent_.ParentID());
    ORU_RETURN_IF_ERROR(scope_.Apply(config_, call.request()));
    refs_.Apply(call.request());
    ORU_RETURN_IF_ERROR(fields_.Apply(call.request()));
    view_.Apply(call.request());
    // The request filled above is the pattern for each page. With Paging::kAll and --limit 1500
    // the first call asks for 1000 items and, if it returns them all, the next for 500; --limit 0
    // reads to the end.
    return pieces::TakeItems(ctx, *sdk_, Method(), call.request(), items_, limit_.Limit, paging_);
  }

  std::vector<MethodUse> Uses() const override {
    std::vector<std::string> parent;
    // The parent's field is written directly in Run, outside the scope, references and rows, so it
    // has to be reported separately here.
    if (kind_.parent != nullptr) parent.push_back(kind_.parent_field);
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

// Reads a list as ListCmd does, but the request is tied to one resolved object instead of a scope,
// and there are no references or view.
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

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(
        StartWithObject(ctx, deps, arg_, args, [this] { return pieces::CheckLimit(limit_.Limit, paging_); }));
    Call call(Method());
    // Set directly and not through arg_.Fill, which writes to the kind's id_field: field_ may name
    // a different field of this request.
    pieces::SetString(call.request(), field_, arg_.ID());
    ORU_RETURN_IF_ERROR(fields_.Apply(call.request()));
    return pieces::TakeItems(ctx, *sdk_, Method(), call.request(), items_, limit_.Limit, paging_);
  }

  std::vector<MethodUse> Uses() const override {
    // Starts from field_, the name Run writes to, so an overridden request field is reported and
    // not the kind's id_field.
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

}  // namespace
}  // namespace cli::resourcecmd::internal

namespace cli::resourcecmd {

// Get(kind) comes here, since the overload taking a GetSpec has no default for it. The runner
// copies the kind, but the description it points to must outlive the runner.
std::shared_ptr<framework::BindRunner> Get(const Kind& kind, std::string method) {
  return std::make_shared<internal::GetCmd>(kind, GetSpec{.method = std::move(method)});
}
std::shared_ptr<framework::BindRunner> Get(const Kind& kind, GetSpec spec) {
  return std::make_shared<internal::GetCmd>(kind, std::move(spec));
}
std::shared_ptr<framework::BindRunner> List(const Kind& kind, ListSpec spec) {
  return std::make_shared<internal::ListCmd>(kind, std::move(spec));
}
// The items of one object with the method and reply field fixed. An empty request_id_field falls
// back to the kind's id_field in ListItemsCmd, so a kind with "group_id" sends its id there.
std::shared_ptr<framework::BindRunner> ListOperations(const Kind& kind, std::string request_id_field, Paging paging) {
  return ListItems(kind, {.method = "ListOperations",
                          .items_field = "operations",
                          .request_id_field = std::move(request_id_field),
                          .paging = paging});
}
std::shared_ptr<framework::BindRunner> ListItems(const Kind& kind, ItemsSpec spec) {
  return std::make_shared<internal::ListItemsCmd>(kind, std::move(spec));
}

}  // namespace cli::resourcecmd
