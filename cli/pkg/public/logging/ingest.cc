// logging write and logging read: one entry sent to a log group (or the
// profile's folder), and the entries of a log group read or followed by the
// shared cloud-log reader. Both take the group first among their positional
// values; the two values after it stand for flags.
#include <functional>
#include <optional>

#include <fmt/format.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/time_util.h>

#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/cmdcommon/logging.h"
#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/logging/logging.h"
#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/clock/clock.h"
#include "pkg/cmdline/flag.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/protojson/document.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/message_reader.h"
#include "sdk/gen/logingestion/logingestion.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/logging/v1/log_ingestion_service.oru.pb.h"

namespace cli::public_::logging {

namespace {

namespace lg = ::zarvok::cloud::logging::v1;
using fendral::errors::Error;
using fendral::errors::Result;
using framework::Command;

// The group is named when a flag or the first positional value names it.
bool GroupNamed(pkg::cmdline::FlagSet& fs, const framework::Args& args) {
  return fs.Changed("group-id") || fs.Changed("group-name") || !args.empty();
}

// JSON text that must be one object, into the Struct `payload`, the
// payload of an entry of the request (whose levels of messages it adds to);
// its faults are named after `what`, where the text came from. Where the
// text's first fault is a byte that is not UTF-8, `not_utf8` refuses it,
// naming the same. The payload is held as its wire form
// (pkg::protojson::ReadJsonStruct): a large payload is sent, and logged,
// without a message of each of its values. A text given by its place is
// given up once it is read (cmdcommon::ReadJSONMessage).
template <class Text>
Error ParsePayload(Text text, std::string_view what, const std::function<Error()>& not_utf8,
                   google::protobuf::Struct* payload) {
  // The request holds the entry, which holds the payload.
  constexpr int kPayloadLevel = 2;
  return cmdcommon::ReadJSONMessage(text, payload, what, kPayloadLevel, not_utf8);
}

class LogIngest : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags binder(fs);
    group_ = LogGroupForDplDescription().BindArg(binder);
    fs.String(&message_, "message", "", "", "Message");
    fs.String(&resource_type_, "resource-type", "", "", "Resource type");
    fs.String(&resource_id_, "resource-id", "", "", "Resource ID");
    pkg::cmdline::MarkText(*fs.String(&json_payload_, "json-payload", "", "", "Json payload to be sent"));
    fs.String(&json_file_, "json-file", "", "", "File containing json payload to be sent");
    flags::TimestampVar(fs, flags::MessageSlot::Of(&timestamp_), "timestamp", nullptr,
                        "Log entry creation time, default: now");
    fs.String(&level_, "level", "", "", "Log level");
    fs.AddCheck([this]() -> Error {
      if (!fs_->Changed("level")) return nullptr;
      return cli::logging::ParseLevels({level_}).error();
    });
    fs.String(&stream_name_, "stream-name", "", "", "Stream name");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    if (!fs_->Changed("message") && args.size() >= 2) ORU_RETURN_IF_ERROR(fs_->Set("message", args[1]));
    if (!fs_->Changed("json-payload") && args.size() >= 3) ORU_RETURN_IF_ERROR(fs_->Set("json-payload", args[2]));
    if (fs_->Changed("json-payload") && fs_->Changed("json-file")) {
      return framework::clierrors::New("Only one of json-payload amd json-file may be set");
    }
    // The payload and the request that holds it are made in one arena: a
    // large payload is a great many small messages, made and freed at once.
    google::protobuf::Arena arena;
    // The payload, given or read from its file, is told before the group
    // is looked up.
    ORU_ASSIGN_OR_RETURN(google::protobuf::Struct * payload, Payload(&arena));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    lg::WriteRequest& request = *google::protobuf::Arena::CreateMessage<lg::WriteRequest>(&arena);
    if (GroupNamed(*fs_, args)) {
      ORU_RETURN_IF_ERROR(group_->Resolve(ctx, deps, args));
      request.mutable_destination()->set_log_group_id(group_->ID());
    } else {
      request.mutable_destination()->set_folder_id(config.FolderID);
    }
    lg::IncomingLogEntry& entry = *request.add_entries();
    *entry.mutable_timestamp() = CurrentTimestamp();
    entry.set_message(message_);
    entry.set_stream_name(stream_name_);
    if (fs_->Changed("level")) {
      ORU_ASSIGN_OR_RETURN(std::vector<int> level, cli::logging::ParseLevels({level_}));
      entry.set_level(static_cast<lg::LogLevel::Level>(level.front()));
    }
    if (payload != nullptr) entry.mutable_json_payload()->Swap(payload);
    if (timestamp_) *entry.mutable_timestamp() = *timestamp_;
    if (fs_->Changed("resource-type") || fs_->Changed("resource-id")) {
      request.mutable_resource()->set_type(resource_type_);
      request.mutable_resource()->set_id(resource_id_);
    }
    auto client = sdk->LogIngestion().LogIngestionService();
    ORU_ASSIGN_OR_RETURN(lg::WriteResponse reply, client.Write(ctx, request));
    auto failed = reply.errors().find(0);
    if (failed == reply.errors().end()) return encoder::Value();
    // The service kept the entry back: its status is shown, and the run
    // fails, naming why.
    auto status = std::make_shared<google::rpc::Status>(failed->second);
    ORU_ASSIGN_OR_RETURN(std::string text, deps.Encode(ctx, encoder::Value::Of(status)));
    ORU_RETURN_IF_ERROR(deps.Stdout().Write(text + "\n"));
    return framework::clierrors::Newf("log entry was not written: {}", status->message());
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.logging.v1.LogIngestionService.Write",
             .request_fields = {"destination.log_group_id", "destination.folder_id", "resource.type", "resource.id",
                                "entries[].timestamp", "entries[].level", "entries[].message", "entries[].json_payload",
                                "entries[].stream_name"},
             .reply_fields = {"errors"},
             .fills = {{"message", "entries[].message"},
                       {"resource-type", "resource.type"},
                       {"resource-id", "resource.id"},
                       {"stream-name", "entries[].stream_name"}}}};
  }

 private:
  // The JSON payload of --json-payload or of --json-file's file, made in
  // `arena`; null without either.
  Result<google::protobuf::Struct*> Payload(google::protobuf::Arena* arena) const {
    if (!fs_->Changed("json-payload") && !fs_->Changed("json-file"))
      return static_cast<google::protobuf::Struct*>(nullptr);
    auto* payload = google::protobuf::Arena::CreateMessage<google::protobuf::Struct>(arena);
    if (fs_->Changed("json-payload")) {
      ORU_RETURN_IF_ERROR(ParsePayload(
          std::string_view(json_payload_), "the JSON payload",
          [] { return framework::clierrors::New(pkg::cmdline::NotUTF8ValueText("json-payload")); }, payload));
    }
    if (fs_->Changed("json-file")) {
      ORU_ASSIGN_OR_RETURN(std::string text, pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), json_file_,
                                                                    pkg::fs::InputKind::kData));
      const cmdcommon::FlagFile file = {.flag = "json-file",
                                        .path = json_file_,
                                        .fills = lg::IncomingLogEntry::descriptor()->FindFieldByName("json_payload")};
      // The file's text is let go once the payload holds it.
      ORU_RETURN_IF_ERROR(ParsePayload(
          &text, cmdcommon::FlagFileName(file), [&] { return cmdcommon::CheckFlagFileText(file, text); }, payload));
    }
    return payload;
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Arg> group_;
  std::string message_;
  std::string resource_type_;
  std::string resource_id_;
  std::string json_payload_;
  std::string json_file_;
  std::optional<google::protobuf::Timestamp> timestamp_;
  std::string level_;
  std::string stream_name_;
};

class LogRead : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags binder(fs);
    group_ = LogGroupForDplDescription().BindArg(binder);
    logs_.BindFlags(fs);
    fs.StringSlice(&data_.ResourceTypes, "resource-types", "", {},
                   "Show logs with these resource types (comma-separated)");
    fs.StringSlice(&data_.ResourceIDs, "resource-ids", "", {}, "Show logs with these resource ids (comma-separated)");
    fs.StringSlice(&data_.StreamNames, "stream-names", "", {}, "Show logs with these stream names (comma-separated)");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    if (!fs_->Changed("since") && args.size() >= 2) ORU_RETURN_IF_ERROR(fs_->Set("since", args[1]));
    if (!fs_->Changed("filter") && args.size() >= 3) ORU_RETURN_IF_ERROR(fs_->Set("filter", args[2]));
    if (fs_->Changed("follow") && (fs_->Changed("since") || fs_->Changed("until"))) {
      return framework::clierrors::New("since and until flags are incompatible with follow flag");
    }
    ORU_RETURN_IF_ERROR(deps.SDK(ctx).error());
    ORU_RETURN_IF_ERROR(deps.Config(ctx).error());
    const framework::Args group_args = GroupNamed(*fs_, args) ? args : framework::Args{"default"};
    ORU_RETURN_IF_ERROR(group_->Resolve(ctx, deps, group_args));
    data_.GroupID = group_->ID();
    data_.Filter = logs_.Filter;
    auto selection = std::make_shared<cmdcommon::LoggingData>(data_);
    return logs_.ListLog(ctx, deps, [selection]() -> Result<cli::logging::Selection> { return selection; });
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {
        {.method = "zarvok.cloud.logging.v1.LogReadingService.Read",
         .request_fields = {"page_token", "criteria.log_group_id", "criteria.resource_types", "criteria.resource_ids",
                            "criteria.stream_names", "criteria.filter", "criteria.since", "criteria.until",
                            "criteria.levels", "criteria.page_size", "criteria.max_response_size"},
         .reply_fields = {"entries", "next_page_token", "previous_page_token"},
         .fills = {{"resource-types", "criteria.resource_types"},
                   {"resource-ids", "criteria.resource_ids"},
                   {"stream-names", "criteria.stream_names"}}}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Arg> group_;
  cmdcommon::LoggingData data_;
  cli::logging::LogsListCmd logs_;
};

}  // namespace

google::protobuf::Timestamp CurrentTimestamp() {
  const auto since = pkg::clock::SystemNow().time_since_epoch();
  return google::protobuf::util::TimeUtil::NanosecondsToTimestamp(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

Command IngestCommand() {
  return Command{
      .use = "write <LOG-GROUP-NAME>|<LOG-GROUP-ID> [MESSAGE] [JSON-PAYLOAD] [Flags...] [Global Flags...]",
      .short_help = "Write to log",
      .args = pkg::cmdline::MaximumNArgs(3),
      .bind_runner = std::make_shared<LogIngest>(),
  };
}

Command ReadCommand() {
  return Command{
      .use = "read <LOG-GROUP-NAME>|<LOG-GROUP-ID> [SINCE] [FILTER] [Flags...] [Global Flags...]",
      .short_help = "Read logs",
      .args = pkg::cmdline::MaximumNArgs(3),
      .bind_runner = std::make_shared<LogRead>(),
  };
}

}  // namespace cli::public_::logging
