// The export commands: saved exports of a log group's entries into a sink,
// and one export run at once.
#include <google/protobuf/util/time_util.h>

#include <fmt/format.h>
#include <algorithm>
#include <ctime>
#include <memory>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/strutil/case.h"
#include "sdk/gen/logging/logging.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/logging/v1/export_service.oru.pb.h"

namespace cli::public_::logging {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using framework::Command;
using google::protobuf::util::TimeUtil;
namespace gp = ::google::protobuf;
namespace lg = ::zarvok::cloud::logging::v1;
namespace rc = resourcecmd;

// Shared by the usage texts of --since and --until in ExportRun, so both flags describe the same
// accepted forms.
constexpr char kTimestampHelp[] =
    "timestamp in HH:MM:SS format or RFC-3339, or duration since now.\nExamples: '15:04:05', "
    "'2006-01-02T15:04:05Z', '2h', '3h30m ago'";

// The object is built on the first call and deliberately never deleted, so the returned reference
// stays valid until the process ends, even while other statics are being destroyed. The commands
// below all take this one object.
const rc::Kind& ExportKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &ExportDescription(),
      .service = "zarvok.cloud.logging.v1.ExportService",
      .id_field = "export_id",
      .resource = "zarvok.cloud.logging.v1.Export",
  };
  return *kKind;
}

// Runs from the make_sub_commands function of ExportCommand, so the table is registered when the
// export subcommands are built and not at program start. The columns appear in the order given
// here.
void RegisterTables() {
  encoder::MustRegisterTableEncoder<lg::Export>({
      {"ID", [](const lg::Export& e) { return e.id(); }},
      {"NAME", [](const lg::Export& e) { return e.name(); }},
      {"FOLDER_ID", [](const lg::Export& e) { return e.folder_id(); }},
      {"GROUP_ID", [](const lg::Export& e) { return e.group_id(); }},
      {"SINK_ID", [](const lg::Export& e) { return e.sink_id(); }},
  });
}

// What an export copies, as typed.
struct Filters {
  std::vector<std::string> resource_types;
  std::vector<std::string> resource_ids;
  std::vector<std::string> stream_names;
  // Kept exactly as typed, in any letter case; BuildParams upper-cases and looks up the names.
  std::vector<std::string> levels;
  std::string filter;
};

// Level names that are no level are sent as the unspecified one: the
// service, not the tool, decides what an export of them means.
lg::ExportParams BuildParams(const Filters& f) {
  lg::ExportParams params;
  for (const auto& t : f.resource_types) params.add_resource_types(t);
  for (const auto& id : f.resource_ids) params.add_resource_ids(id);
  for (const auto& s : f.stream_names) params.add_stream_names(s);
  // One level is added for each name, so order and duplicates survive: "info,bogus" becomes INFO
  // followed by LEVEL_UNSPECIFIED.
  for (const auto& name : f.levels) {
    // Enum value names are matched with regard to case, so "info" would not be found without this
    // step.
    std::string upper = pkg::strutil::ToUpper(name);
    // Level_Parse leaves its output alone when the name is unknown, so this starting value is what
    // gets sent then. It is declared inside the loop so that an unknown name cannot inherit the
    // level of the name before it.
    lg::LogLevel::Level level = lg::LogLevel::LEVEL_UNSPECIFIED;
    lg::LogLevel::Level_Parse(upper, &level);
    params.add_levels(level);
  }
  params.set_filter(f.filter);
  return params;
}

// --params of create and update: the last use counts, and an unused flag
// sends no parameters.
class ParamsSpec : public flags::KeyValueCallback {
 public:
  // A new Filters on each call keeps one use of --params from inheriting keys of the use before
  // it. With "filter=a" first and "levels=warn,resource-types=[x,y]" second, the request carries
  // the level and the two types but no filter.
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    bound_ = std::make_shared<Filters>();
    fs->StringArrayVar(&bound_->resource_types, "resource-types", {},
                       "Export logs with these resource types (comma-separated)");
    fs->StringArrayVar(&bound_->resource_ids, "resource-ids", {},
                       "Export logs with these resource ids (comma-separated)");
    fs->StringArrayVar(&bound_->stream_names, "stream-names", {},
                       "Export logs with these stream names (comma-separated)");
    fs->StringArrayVar(&bound_->levels, "levels", {}, "Export logs with these levels (comma-separated)");
    fs->StringVar(&bound_->filter, "filter", "", "Use this filter");
  }
  // Publishes the bound values only once parsing has finished. Until then parsed() stays null, and
  // Params::Apply reads that null as "the flag was not used"; testing bound_ instead would confuse
  // flags that were merely bound with flags that were given.
  void FlagsParsed() override { parsed_ = bound_; }
  // The pointer is borrowed from this object: a later FlagsParsed replaces what it points to, so
  // read it after parsing and do not keep it.
  const Filters* parsed() const { return parsed_.get(); }

 private:
  std::shared_ptr<Filters> bound_;
  std::shared_ptr<Filters> parsed_;
};

// --params into the request; a new export also needs its group, sink and
// name, checked before anything else.
class Params : public rc::Extra {
 public:
  // True for create, which demands the three flags checked in Before; false for update, where
  // group, sink and name may stay as they are.
  explicit Params(bool create) : create_(create) {}

  // Has to run before Before(), which reads the flag set through the raw pointer kept here; the
  // flag set must therefore outlive this object's use.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::KeyValueFlagSetVar(fs, spec_, "params", "Export filter parameters");
  }
  Error Before() override {
    if (!create_) return nullptr;
    // The order of the names decides which error is shown, because the first missing flag ends the
    // loop. "create --name e" lacks both group-id and sink-id and is told about group-id.
    for (const char* name : {"group-id", "sink-id", "name"}) ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, name));
    return nullptr;
  }
  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    // Leaving the field untouched, and not writing an empty message, keeps "no parameters given"
    // distinct from "parameters given but empty".
    if (spec_->parsed() == nullptr) return nullptr;
    // Create and update use different request types, so the field is reached by name through
    // reflection. Both types need a message field called "params" of type ExportParams:
    // FindFieldByName returns null for an absent field, and CopyFrom between different message
    // types aborts.
    const gp::FieldDescriptor* field = request.GetDescriptor()->FindFieldByName("params");
    request.GetReflection()->MutableMessage(&request, field)->CopyFrom(BuildParams(*spec_->parsed()));
    return nullptr;
  }
  // These five paths mirror the fields BuildParams fills, so a new filter there needs its path
  // here and in ExportRun::Uses.
  std::vector<std::string> Paths() const override {
    return {"params.resource_types", "params.resource_ids", "params.stream_names", "params.levels",
            "params.filter"};
  }
  // The flag maps to one mask path for the whole message, not one per key. An update with
  // "stream-names=a,filter=f" sends the mask "params" together with parameters whose other lists
  // are empty.
  std::vector<std::pair<std::string, std::string>> Masks() const override { return {{"params", "params"}}; }

 private:
  bool create_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  // Shared with the flag set: the flag fills this object while parsing, and Apply reads the result
  // from the same one.
  std::shared_ptr<ParamsSpec> spec_ = std::make_shared<ParamsSpec>();
};

// "exported-<now in RFC 3339, local time with its offset>.json.gz".
std::string DefaultResultName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp, such as 2023-11-14T22:00:00, takes 19 characters and a terminating null, so it
  // fits.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  // Seconds east of UTC, filled in by localtime_r with daylight saving time included. The zone is
  // formatted by hand because strftime's %z writes no colon between hours and minutes, as RFC 3339
  // requires.
  const long offset = local.tm_gmtoff;
  std::string zone = "Z";
  if (offset != 0) {
    // The sign is taken off first so that the division and the remainder below cannot be negative.
    // An offset of -12600 seconds gives 210 minutes, which is written as "-03:30".
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    zone = fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  }
  return fmt::format("exported-{}{}.json.gz", stamp, zone);
}

// export run: the last hour of the log group by default, into the sink
// under a name made when the flags were bound.
class ExportRun : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags binder(fs);
    group_ = LogGroupForDplDescription().BindArg(binder);
    fs.String(&sink_id_, "sink-id", "", "", "Sink id");
    fs.StringSlice(&filters_.resource_types, "resource-types", "", {},
                   "Export logs with these resource types (comma-separated)");
    fs.StringSlice(&filters_.resource_ids, "resource-ids", "", {},
                   "Export logs with these resource ids (comma-separated)");
    fs.StringSlice(&filters_.stream_names, "stream-names", "", {},
                   "Export logs with these stream names (comma-separated)");
    fs.StringSlice(&filters_.levels, "levels", "", {}, "Export logs with these levels (comma-separated)");
    fs.String(&filters_.filter, "filter", "", "", "Use this filter");
    // The clock is read once for both bounds, so the default range is exactly 3600 seconds long.
    // It is fixed when the flags are bound, not when Run starts.
    const gp::Timestamp now = CurrentTimestamp();
    const gp::Timestamp hour_ago = now - TimeUtil::SecondsToDuration(3600);
    // Both bounds are filled in before parsing, so a run without --since and --until still sends
    // them; a flag that is given writes into the same slot.
    since_ = hour_ago;
    until_ = now;
    flags::TimestampVar(fs, flags::MessageSlot::Of(&since_), "since", &hour_ago,
                        fmt::format("Export logs since this time {}", kTimestampHelp));
    flags::TimestampVar(fs, flags::MessageSlot::Of(&until_), "until", &now,
                        fmt::format("Export logs until this time {}", kTimestampHelp));
    fs.String(&result_filename_, "result-filename", "", DefaultResultName(), "Save to storage with this filename");
    syncer_.BindFlags(fs);
  }

  // The order of the steps decides which failure is reported: the SDK, then the configuration,
  // then the sink, and only then the group lookup, which may need calls to the service.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    // Only the error matters here; the configuration itself is not used in this method.
    ORU_RETURN_IF_ERROR(deps.Config(ctx).error());
    // Tests whether the flag was given, not whether its value is empty.
    if (!fs_->Changed("sink-id")) return fendral::errors::Plain("sink-id required");
    const bool named = fs_->Changed("group-id") || fs_->Changed("group-name");
    // Without a group flag the word "default" stands in for a positional argument, so the group of
    // that name is looked up. ID() below is read only after this has succeeded.
    ORU_RETURN_IF_ERROR(group_->Resolve(ctx, deps, named ? args : framework::Args{"default"}));
    lg::RunExportRequest request;
    request.set_group_id(group_->ID());
    request.set_sink_id(sink_id_);
    *request.mutable_params() = BuildParams(filters_);
    request.set_result_filename(result_filename_);
    if (since_) *request.mutable_since() = *since_;
    if (until_) *request.mutable_until() = *until_;
    auto client = sdk->Logging().Export();
    // The call returns an operation, which the syncer handles according to its own flags; the
    // details of a finished export become the command's output.
    return syncer_.Sync(ctx, deps).Wait(client.Run(ctx, request));
  }

  // Lists the request fields that Run sets. The list is kept by hand, so a change to the request
  // there belongs here too.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.logging.v1.ExportService.Run",
             .request_fields = {"group_id", "sink_id", "params.resource_types", "params.resource_ids",
                                "params.stream_names", "params.levels", "params.filter", "result_filename", "since",
                                "until"}}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Arg> group_;
  std::string sink_id_;
  Filters filters_;
  std::optional<gp::Timestamp> since_;
  std::optional<gp::Timestamp> until_;
  std::string result_filename_;
  // The type names the message expected as the response of the finished operation.
  opwait::Syncer syncer_ = opwait::Syncer::For<lg::RunExportDetails>();
};

}  // namespace

// The subcommands are built by a function, so the work inside is put off until they are asked for.
// Being marked unreleased keeps the group off the command line; the tests clear that mark to reach
// it.
Command ExportCommand() {
  return Command{
      .use = "export",
      .short_help = "Manage exports",
      .make_sub_commands =
          [] {
            RegisterTables();
            const rc::Kind& kind = ExportKind();
            const rc::UseWords words = rc::NameOrID("EXPORT");
            // Begins with a space because it is appended directly to the command word or to the
            // placeholder for the object.
            const std::string tail = " [Flags...] [Global Flags...]";
            // Given to list and create alone, whose requests carry folder_id; the other commands
            // start from one export's name or ID.
            const rc::Scope folder{rc::ScopeSource::kFolder, "folder_id"};
            std::vector<Command> commands{
                Command{
                    .use = "run" + tail,
                    .short_help = "Run ad hoc logging export",
                    .args = AtMostNone(),
                    .bind_runner = std::make_shared<ExportRun>(),
                },
                rc::GetLeaf(words, "Show information about the specified logs export", rc::Get(kind), rc::kAllFlags),
                rc::ListLeaf("List logs exports",
                             rc::List(kind, {.items_field = "exports", .scope = folder, .paging = rc::Paging::kTake}),
                             tail, AtMostNone()),
                Command{
                    .use = "create" + tail,
                    .short_help = "Create logs export",
                    .args = AtMostNone(),
                    .bind_runner = rc::Create(
                        kind, {.name_usage = "Export name.",
                               .scope = folder,
                               .fields = {{.flag = "description", .usage = "Export description."},
                                          {.flag = "labels",
                                           .type = rc::ValueType::kStringMap,
                                           .usage = "List of label KEY=VALUE pairs to add."},
                                          {.flag = "group-id", .usage = "Group id"},
                                          {.flag = "sink-id", .usage = "Sink id"}},
                               .extras = {std::make_shared<Params>(true)}}),
                },
                rc::UpdateLeaf(words, "Update logs export",
                    rc::Update(
                        kind, {.fields = {{.flag = "new-name", .usage = "New export name.", .path = "name"},
                                          {.flag = "description", .usage = "New export description."},
                                          {.flag = "labels",
                                           .type = rc::ValueType::kStringMap,
                                           .usage = "List of label KEY=VALUE pairs to replace existing labels."},
                                          {.flag = "group-id", .usage = "New group id"},
                                          {.flag = "sink-id", .usage = "New sink id"}},
                               .extras = {std::make_shared<Params>(false)},
                               .object_first = true})),
                Command{
                    .use = "delete " + words.one + tail,
                    .short_help = "Delete logs export",
                    .args = AtMostOne(),
                    .bind_runner = rc::Delete(kind, {.response = rc::kEmptyResponse}),
                },
                Command{
                    .use = "list-operations " + words.one + tail,
                    .short_help = "List export operations",
                    .args = AtMostOne(),
                    .bind_runner = rc::ListOperations(kind, "", rc::Paging::kTake),
                },
            };
            const std::string set_help =
                "Set access bindings for the specified logs export and delete all existing access bindings if "
                "there were any";
            // The returned vector lives until the loop ends, so its elements can be moved out. The
            // access binding commands thus follow the others in the group.
            for (auto& c :
                 rc::AccessBindingCommands(kind, {.object = words.one,
                                                 .texts = {.list = "List logs export access bindings",
                                                          .set = set_help,
                                                          .add = "Add access binding for the specified export",
                                                          .remove = "Remove access binding from the specified export"},
                                                 .paging = rc::Paging::kTake})) {
              commands.push_back(std::move(c));
            }
            return commands;
          },
      .unreleased = true,
  };
}

}  // namespace cli::public_::logging
