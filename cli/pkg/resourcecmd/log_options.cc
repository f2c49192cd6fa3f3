// Where an object writes its logs: the six log-option flags into the
// request's `log_options`.
#include <tuple>

#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/logging/v1/log_entry.pb.h"

namespace cli::resourcecmd {

namespace {

namespace gp = google::protobuf;
using fendral::errors::Error;
using ::zarvok::cloud::logging::v1::LogLevel;

// Turns log flags into a `log_options` message built by reflection, so one class serves every
// request type that has a message of this shape. BindFlags ties the flags to members and keeps the
// flag set; Before reads that set, so binding has to come first. Apply looks up names, fills the
// message and attaches it only when it differs from an empty one. This list feeds both the
// one-destination check and the masks, so a new destination flag belongs here as well as in
// BindFlags and Apply.
const std::vector<std::string> kDestinationFlags = {"log-group-id", "log-group-name", "log-folder-id",
                                                    "log-folder-name"};

// The members hold one command's flag values, and Apply also writes to them: a looked-up id lands
// in the same member that the id flag binds.
class LogOptionsExtra : public Extra {
 public:
  explicit LogOptionsExtra(std::string no_logging_usage) : no_logging_usage_(std::move(no_logging_usage)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.Bool(&disabled_, "no-logging", "", false, no_logging_usage_);
    // Ids and names are text, whatever the run does with them.
    for (auto [target, name, usage] : {
             // Each row deduces to the same tuple type, a string pointer and two character
             // pointers, and the braced list can be looped over only while that holds.
             std::tuple{&group_id_, "log-group-id", "Send logs to custom log group by id."},
             std::tuple{&group_name_, "log-group-name", "Send logs to custom log group by name."},
             std::tuple{&folder_id_, "log-folder-id", "Send logs to default log group of custom folder by id."},
             std::tuple{&folder_name_, "log-folder-name", "Send logs to default log group of custom folder by name."},
         }) {
      pkg::cmdline::MarkText(*fs.String(target, name, "", "", usage));
    }
    flags::CommandLineFlags set(fs);
    flags::EnumVar(set, &min_level_, "min-log-level", LogLevel::LEVEL_UNSPECIFIED, "Min log level.");
    // Before asks this set which flags were given, so the set must outlive the binding.
    fs_ = &fs;
  }

  // One destination at most: the flags' own rule, told before any lookup.
  Error Before() override { return flags::MaxOneFlagChanged(*fs_, kDestinationFlags); }

  // The options of the request's own log-options type (each service has a
  // message of this one shape).
  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config& config,
              gp::Message& request) override {
    // The request type must have a message field of this name; the descriptor found here is used
    // for reading the type and, at the end, for attaching the result.
    const gp::FieldDescriptor* field = request.GetDescriptor()->FindFieldByName("log_options");
    // GetMessage on an unset field gives the default instance, and New makes a fresh empty message
    // of that same type. Values already in the request's log_options are not carried over.
    std::unique_ptr<gp::Message> options(request.GetReflection()->GetMessage(request, field).New());
    const gp::Reflection* r = options->GetReflection();
    const gp::Descriptor* d = options->GetDescriptor();
    // Reflection takes the enum by number, so the service's own level type need not be known here,
    // but its numbers must agree with LogLevel.
    r->SetEnumValue(options.get(), d->FindFieldByName("min_level"), static_cast<int>(min_level_));
    r->SetBool(options.get(), d->FindFieldByName("disabled"), disabled_);
    // The lookup comes before the id is tested because its output is group_id_: a group given by
    // name then passes through the same line as one given by id. The name is searched in the
    // configured folder.
    if (!group_name_.empty()) {
      auto resolver = sdk::sdkresolvers::LogGroupResolver(
          group_name_, {sdk::sdkresolvers::FolderID(config.FolderID), sdk::sdkresolvers::Out(&group_id_)});
      ORU_RETURN_IF_ERROR(sdk.Resolve(ctx, {resolver.get()}));
    }
    if (!group_id_.empty()) r->SetString(options.get(), d->FindFieldByName("log_group_id"), group_id_);
    // The same pattern for a folder, searched by name in the configured cloud.
    if (!folder_name_.empty()) {
      auto resolver = sdk::sdkresolvers::FolderResolver(
          folder_name_, {sdk::sdkresolvers::CloudID(config.CloudID), sdk::sdkresolvers::Out(&folder_id_)});
      ORU_RETURN_IF_ERROR(sdk.Resolve(ctx, {resolver.get()}));
    }
    if (!folder_id_.empty()) r->SetString(options.get(), d->FindFieldByName("folder_id"), folder_id_);
    // With every flag at its default nothing differs from a fresh message, and the request's field
    // is left as it was.
    std::unique_ptr<gp::Message> empty(options->New());
    if (gp::util::MessageDifferencer::Equals(*options, *empty)) return {};
    // The request takes ownership of the message, hence the release; without it the message would
    // be freed twice.
    request.GetReflection()->SetAllocatedMessage(&request, options.release(), field);
    return {};
  }

  std::vector<std::string> Paths() const override { return {"log_options"}; }

  // Every flag maps to the whole message rather than to its own subfield, so an update made with
  // --min-log-level alone still covers all of log_options as Apply built it.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    std::vector<std::pair<std::string, std::string>> masks = {{"no-logging", "log_options"},
                                                              {"min-log-level", "log_options"}};
    for (const std::string& flag : kDestinationFlags) masks.emplace_back(flag, "log_options");
    return masks;
  }

 private:
  std::string no_logging_usage_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  bool disabled_ = false;
  std::string group_id_;
  std::string group_name_;
  std::string folder_id_;
  std::string folder_name_;
  LogLevel::Level min_level_ = LogLevel::LEVEL_UNSPECIFIED;
};

}  // namespace

std::shared_ptr<Extra> LogOptions(std::string no_logging_usage) {
  return std::make_shared<LogOptionsExtra>(std::move(no_logging_usage));
}

}  // namespace cli::resourcecmd
