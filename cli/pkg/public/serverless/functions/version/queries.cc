// The version commands besides create: list, get, get-by-tag, delete, the
// tag commands and logs.

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/serverless/common/filter.h"
#include "cli/pkg/public/serverless/functions/functiondesc/function_description.h"
#include "cli/pkg/public/serverless/functions/version/version_internal.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.oru.pb.h"

namespace cli::public_::serverless::functions::version {

namespace {

namespace fn = ::zarvok::cloud::serverless::functions::v1;
namespace rc = resourcecmd;
using fendral::errors::Error;
using fendral::errors::Result;

// Used as the default of --tag, so a lookup by tag without that flag asks for this one. As a
// default it also spares the user from quoting the dollar sign in a shell.
constexpr char kLatestTag[] = "$latest";

// Built on the first call and never destroyed. VersionQueries stores its address in the kind, so
// the object has to last as long as the commands do. No name resolver is set, which goes with
// Naming::kIdOnly there.
const resolver::Description& VersionDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("version"),
      .IDDescription = "Function version id.",
  };
  return *kDesc;
}

// The function flag pair, optional: with neither flag the id stays empty.
class FunctionFlag {
 public:
  // Has to run before Resolve and ID, since flag_ is null until then.
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    flags::CommandLineFlags flags(fs);
    flag_ = functiondesc::FunctionDescription().BindFlag(flags);
  }
  // ID() is to be read only after this has succeeded: for a function given by name, the id comes
  // from the lookup made here.
  Error Resolve(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config) {
    return resolver::ResolveOne(ctx, sdk, flag_->Resolver(config, {resolver::Optional()}));
  }
  std::string ID() const { return flag_->ID(); }

 private:
  std::shared_ptr<resolver::Flag> flag_;
};

// Lists the versions of one function, or of the whole profile folder when no function flag is
// given. The reply's versions are copied into a vector of their own, from which the encoder prints
// them.
class VersionList : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    function_.BindFlags(fs);
    limit_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(function_.Resolve(ctx, *sdk, config));
    fn::ListFunctionsVersionsRequest request;
    // Exactly one of the two fields is set. The choice rests on which flags were given and not on
    // whether the id is empty, so the names here must stay equal to those that FunctionDescription
    // binds.
    if (fs_->Changed("function-id") || fs_->Changed("function-name")) {
      request.set_function_id(function_.ID());
    } else {
      request.set_folder_id(config.FolderID);
    }
    // A single call is made, so the limit serves directly as the page size and no further page is
    // fetched.
    request.set_page_size(limit_.Limit);
    ORU_ASSIGN_OR_RETURN(auto reply, sdk->Serverless().Functions().FunctionService().ListVersions(ctx, request));
    return encoder::Value::List(std::vector<fn::Version>(reply.versions().begin(), reply.versions().end()));
  }

  // Declares by name what Run sends and reads. These are plain strings that the compiler cannot
  // compare with the setters above, so a field added to Run has to be added here by hand.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.functions.v1.FunctionService.ListVersions",
             .request_fields = {"function_id", "folder_id", "page_size"},
             .reply_fields = {"versions"},
             .listed = "versions"}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  FunctionFlag function_;
  listcmd::LimitFlag limit_;
};

class VersionByTag : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    function_.BindFlags(fs);
    pkg::cmdline::MarkText(*fs.String(&tag_, "tag", "", kLatestTag, "Tag. Default $latest."));
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // Must come before function_.ID() is read below; a failed lookup ends the command before the
    // service is asked for the version.
    ORU_RETURN_IF_ERROR(function_.Resolve(ctx, *sdk, config));
    fn::GetFunctionVersionByTagRequest request;
    request.set_function_id(function_.ID());
    request.set_tag(tag_);
    ORU_ASSIGN_OR_RETURN(auto version, sdk->Serverless().Functions().FunctionService().GetVersionByTag(ctx, request));
    return encoder::Value::Of(version);
  }

  // No reply fields are singled out, because the whole version in the reply goes to the encoder.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.functions.v1.FunctionService.GetVersionByTag",
             .request_fields = {"function_id", "tag"}}};
  }

 private:
  FunctionFlag function_;
  std::string tag_;
};

// The version's entries: those of its function narrowed to the version.
class VersionSelection : public rc::LogsSelection {
 public:
  // Adds no flags: what is selected follows entirely from the version and the base selection
  // handed to Source.
  void BindFlags(pkg::cmdline::FlagSet&) override {}
  logging::SelectionSource Source(const framework::Context&, sdk::SDK&, const google::protobuf::Message& object,
                                  const cmdcommon::LoggingData& base) override {
    // The cast is unchecked, so this selection may only be used with a kind whose object is a
    // Version. VersionQueries ensures that by pairing it with GetVersion; any other message type
    // would be undefined behaviour.
    const auto& version = static_cast<const fn::Version&>(object);
    // Works on a copy, so the caller's base keeps its own filter and resources. The returned
    // function captures the shared pointer, which keeps the copy alive after Source has returned.
    auto selection = std::make_shared<cmdcommon::LoggingData>(base);
    // The resource is the function and the version is only a condition in the filter. For version
    // v1 of function f1, ResourceIDs is {f1} and the filter combines the user's own with
    // version_id v1.
    selection->Filter = common::GetResourceFilter("version_id", version.id(), base.Filter);
    selection->ResourceIDs = {version.function_id()};
    return [selection]() -> Result<logging::Selection> { return logging::Selection(selection); };
  }
  std::vector<rc::MethodUse> Uses() const override { return {}; }
};

// Called from VersionQueries, so the columns are known before any command of this group can print
// a version.
void RegisterTables() {
  encoder::MustRegisterTableEncoder<fn::Version>({
      {"ID", [](const fn::Version& v) { return v.id(); }},
      {"FUNCTION ID", [](const fn::Version& v) { return v.function_id(); }},
      {"RUNTIME", [](const fn::Version& v) { return v.runtime(); }},
      {"ENTRYPOINT", [](const fn::Version& v) { return v.entrypoint(); }},
      {"TAGS",
       [](const fn::Version& v) {
         std::string out;
         // The separator is chosen before the tag is appended, so the first tag gets none: tags a
         // and b give "a, b", and a version without tags gives an empty cell.
         for (const auto& t : v.tags()) out += (out.empty() ? "" : ", ") + t;
         return out;
       }},
      {"CREATED AT", [](const fn::Version& v) { return encoder::PrintTimestamp(v.created_at()); }},
  });
}

using rc::Leaf;

}  // namespace

std::vector<framework::Command> VersionQueries() {
  RegisterTables();
  // Never freed, because the runners built below are handed this kind by reference and run after
  // this function has returned.
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &VersionDescription(),
      .service = "zarvok.cloud.serverless.functions.v1.FunctionService",
      .id_field = "function_version_id",
      .resource = "zarvok.cloud.serverless.functions.v1.Version",
      .naming = rc::Naming::kIdOnly,
  };
  const rc::Kind& kind = *kKind;
  // set-tag and remove-tag differ only in method and usage text. MustBeGiven makes --tag mandatory
  // for both, so neither is sent with an empty tag. The lambda captures by reference and therefore
  // must not leave this function.
  auto tag_action = [&](const char* method, const char* usage) {
    return rc::Action(kind, {.method = method,
                             .fields = {{.flag = "tag", .usage = usage}},
                             .response = "zarvok.cloud.serverless.functions.v1.Version",
                             .every_row = true,
                             .extras = {rc::MustBeGiven({"tag"})}});
  };
  // Held in a variable because its aliases are added after Leaf has built it.
  auto get = Leaf("get [--id] <VERSION-ID> [Global Flags...]", "Show information about the specified function version",
                  pkg::cmdline::MaximumNArgs(1), rc::Get(kind, "GetVersion"));
  get.aliases = {"describe", "show"};
  // The order is part of the contract with VersionCommand, which inserts create at index 2. list
  // and get must stay the first two entries.
  return {
      Leaf("list [Flags...] [Global Flags...]", "List function versions", pkg::cmdline::NoArgs(),
           std::make_shared<VersionList>()),
      get,
      Leaf("delete [--id] <VERSION-ID> [--force] [Global Flags...]", "Delete the specified function version",
           pkg::cmdline::MaximumNArgs(1),
           rc::Action(kind, {.method = "DeleteVersion",
                             .fields = {{.flag = "force",
                                         .type = rc::ValueType::kBool,
                                         .usage = "Forces deletion of the version tags"}},
                             .response = "",
                             .every_row = true})),
      Leaf("set-tag [--id] <VERSION-ID> --tag <TAG> [Flags...] [Global Flags...]",
           "Set a tag on the specified function version", pkg::cmdline::MaximumNArgs(1),
           tag_action("SetTag", "Tag to set.")),
      Leaf("remove-tag [--id] <VERSION-ID> --tag <TAG> [Flags...] [Global Flags...]",
           "Remove a tag from the specified function version", pkg::cmdline::MaximumNArgs(1),
           tag_action("RemoveTag", "Tag to remove.")),
      Leaf("get-by-tag (--function-id <FUNCTION_ID>|--function-name <FUNCTION_NAME>) --tag <TAG> [Global Flags...]",
           "Get function version by tag", pkg::cmdline::MaximumNArgs(1), std::make_shared<VersionByTag>()),
      Leaf("logs <VERSION-ID> [SINCE] [FILTER] [--until <UNTIL>] [--follow|-f] [Global Flags...]",
           "Read function version logs", pkg::cmdline::MaximumNArgs(3),
           rc::Logs(kind, {.resource_type = "serverless.function",
                           .get_method = "GetVersion",
                           .profile_folder = true,
                           .since_and_filter_args = true,
                           .selection = std::make_shared<VersionSelection>()})),
  };
}

}  // namespace cli::public_::serverless::functions::version
