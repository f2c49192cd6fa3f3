// logs: the entries of one object in its folder's default log group.
#include "cli/pkg/resourcecmd/logs.h"
#include "cli/pkg/cmdcommon/logging.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/logging/logging.h"
#include "cli/pkg/resourcecmd/pieces.h"

namespace cli::resourcecmd {

namespace {

namespace gp = google::protobuf;
using fendral::errors::Error;
using fendral::errors::Result;
using pieces::Call;
using pieces::MessagePtr;

// Finds the log group that belongs to one object and passes the shared reader a selection narrowed
// to that object. Run drives the work: Folder starts the run, resolves and reads the object and
// returns a folder id, then the folder's default group is looked up and the reader is called.
// Folder also leaves the SDK, the configuration and the object behind for the later steps, so
// nothing that needs them may run before it. Uses describes the same calls as data and has to be
// kept in step with them. A field that a message type lacks reads as an empty string.
std::string StringOf(const gp::Message& m, const std::string& field) {
  const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(field);
  return f == nullptr ? "" : m.GetReflection()->GetString(m, f);
}

class LogsCmd : public framework::BindRunner, public Described {
 public:
  // object_ is built from the member kind_, not from the parameter, which has been moved from by
  // then. Members are initialized in declaration order, so kind_ must stay declared above object_.
  LogsCmd(Kind kind, LogsSpec spec) : kind_(std::move(kind)), spec_(std::move(spec)), object_(kind_) {}

  // The flag set is kept because Run asks it which flags were given and sets some itself.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    object_.BindFlags(fs);
    logs_.BindFlags(fs);
    if (spec_.selection) spec_.selection->BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // With arguments "reg 1h text", --since becomes 1h and --filter becomes text. Going through
    // Set treats the words as flag values, and a value the flag refuses ends the run here. A flag
    // given explicitly wins, and the word in its place is ignored.
    if (spec_.since_and_filter_args) {
      if (!fs_->Changed("since") && args.size() >= 2) ORU_RETURN_IF_ERROR(fs_->Set("since", args[1]));
      if (!fs_->Changed("filter") && args.size() >= 3) ORU_RETURN_IF_ERROR(fs_->Set("filter", args[2]));
    }
    // Only the first word names the object; the others may be the since and filter values. Empty
    // arguments are passed on unchanged, as front() needs at least one element.
    const framework::Args object_args = args.empty() ? args : framework::Args{args.front()};
    MessagePtr object;
    auto folder = Folder(ctx, deps, object_args, object);
    if (!folder.ok()) return Wrapped(folder.error());
    auto group = cmdcommon::ResolveDefaultGroupID(ctx, *sdk_, *folder);
    // Failures from Folder always go through Wrapped, but a failure to find the group does so only
    // when the spec asks for it.
    if (!group.ok()) return spec_.wrap_group_error ? Wrapped(group.error()) : group.error();
    // The id is available only now that Folder has resolved the object. The data is shared so that
    // the source below can keep it and return the same selection each time it is asked.
    auto selection = std::make_shared<cmdcommon::LoggingData>(cmdcommon::LoggingData{
        .Filter = logs_.Filter,
        .ResourceTypes = {spec_.resource_type},
        .ResourceIDs = {object_.ID()},
        .GroupID = *group,
    });
    if (spec_.selection) return logs_.ListLog(ctx, deps, spec_.selection->Source(ctx, *sdk_, *object, *selection));
    return logs_.ListLog(ctx, deps, [selection]() -> Result<logging::Selection> { return selection; });
  }

  // Mirrors the calls made by Run and Folder. With profile_folder the object's folder is not read,
  // so "id" is listed as the reply field instead.
  std::vector<MethodUse> Uses() const override {
    std::vector<MethodUse> uses = {{.method = pieces::MethodName(kind_, spec_.get_method),
                                    .request_fields = {kind_.id_field},
                                    .reply_fields = {spec_.profile_folder ? "id" : Owner()}}};
    if (!spec_.folder_owner_field.empty()) {
      uses.push_back({.method = spec_.folder_owner_method,
                      .request_fields = {spec_.folder_owner_field},
                      .reply_fields = {"folder_id"}});
    }
    uses.push_back({.method = "zarvok.cloud.logging.v1.LogReadingService.Read",
                    .request_fields = {"page_token", "criteria.log_group_id", "criteria.resource_types",
                                       "criteria.resource_ids", "criteria.stream_names", "criteria.filter",
                                       "criteria.since", "criteria.until", "criteria.levels", "criteria.page_size",
                                       "criteria.max_response_size"},
                    .reply_fields = {"entries", "next_page_token", "previous_page_token"}});
    if (spec_.selection) {
      for (auto& use : spec_.selection->Uses()) uses.push_back(std::move(use));
    }
    return uses;
  }

 private:
  // The object's field that leads to the folder: "registry_id" for a spec that names it, otherwise
  // the object's own "folder_id".
  std::string Owner() const { return spec_.folder_owner_field.empty() ? "folder_id" : spec_.folder_owner_field; }

  Error Wrapped(const Error& err) const {
    return spec_.failure.empty() ? err : framework::clierrors::WithMessage(err, spec_.failure);
  }

  // The object resolved and read, then the folder its log group is in.
  Result<std::string> Folder(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args,
                             MessagePtr& object) {
    // The order is fixed: Start sets sdk_ and config_, the resolver needs both, and Fill needs the
    // resolved id.
    ORU_RETURN_IF_ERROR(pieces::Start(ctx, deps, sdk_, config_));
    ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, *sdk_, object_.Resolver(config_, args)));
    Call get(pieces::MethodName(kind_, spec_.get_method));
    object_.Fill(get.request());
    ORU_ASSIGN_OR_RETURN(object, get.Send(ctx, *sdk_));
    // The object has been read even though its folder is not needed here, because Run hands it to
    // the spec's selection.
    if (spec_.profile_folder) return config_.FolderID;
    if (spec_.folder_owner_field.empty()) return StringOf(*object, "folder_id");
    // For a device whose registry_id is "r1", the owner method is sent registry_id "r1", and the
    // folder_id of its reply is the result.
    Call owner(spec_.folder_owner_method);
    pieces::SetString(owner.request(), spec_.folder_owner_field, StringOf(*object, spec_.folder_owner_field));
    ORU_ASSIGN_OR_RETURN(MessagePtr found, owner.Send(ctx, *sdk_));
    return StringOf(*found, "folder_id");
  }

  Kind kind_;
  LogsSpec spec_;
  pieces::ObjectArg object_;
  logging::LogsListCmd logs_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> Logs(const Kind& kind, LogsSpec spec) {
  return std::make_shared<LogsCmd>(kind, std::move(spec));
}

}  // namespace cli::resourcecmd
