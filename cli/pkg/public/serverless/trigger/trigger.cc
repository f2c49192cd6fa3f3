#include "cli/pkg/public/serverless/trigger/trigger.h"

#include <mutex>

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/serverless/functions/functiondesc/function_description.h"
#include "cli/pkg/public/serverless/trigger/actions.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/internal.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/serverless/triggers/v1/trigger.pb.h"

namespace cli::public_::serverless::trigger {

namespace {

namespace tr = ::zarvok::cloud::serverless::triggers::v1;
namespace rc = resourcecmd;

const rc::Kind& TriggerKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &TriggerDescription(),
      .service = "zarvok.cloud.serverless.triggers.v1.TriggerService",
      .id_field = "trigger_id",
      .resource = "zarvok.cloud.serverless.triggers.v1.Trigger",
  };
  return *kKind;
}

void RegisterTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    encoder::MustRegisterTableEncoder<tr::Trigger>({
        {"ID", [](const tr::Trigger& t) { return t.id(); }},
        {"NAME", [](const tr::Trigger& t) { return t.name(); }},
        {"FOLDER ID", [](const tr::Trigger& t) { return t.folder_id(); }},
    });
  });
}

const char kLabelsUsage[] =
    "A list of label KEY=VALUE pairs to add. For example, to add two labels named 'foo' and 'bar', both with the "
    "value 'baz', use '--labels foo=baz,bar=baz'.";

// The flags every create command starts with, the trigger's own, then the
// kind's rows.
rc::CreateSpec CreateOf(std::vector<rc::Field> kind_rows, std::vector<rc::Reference> references,
                        std::shared_ptr<rc::Extra> actions) {
  std::vector<rc::Field> rows = {
      {.flag = "description", .usage = "Trigger description."},
      {.flag = "labels", .type = rc::FieldType::kStringMap, .usage = kLabelsUsage},
  };
  rows.insert(rows.end(), kind_rows.begin(), kind_rows.end());
  return rc::CreateSpec{
      .name_usage = "Trigger name.",
      .scope = {.source = rc::ScopeSource::kFolder, .field = "folder_id"},
      .references = std::move(references),
      .fields = std::move(rows),
      .extras = {std::move(actions)},
  };
}

// The batch flags of a kind whose rule member is `member`.
std::vector<rc::Field> BatchRows(const std::string& member, const std::string& size_usage, const std::string& cutoff,
                                 const std::string& cutoff_usage) {
  return {
      {.flag = "batch-size", .type = rc::FieldType::kInt64, .usage = size_usage,
       .path = "rule." + member + ".batch_settings.size", .def = "1"},
      {.flag = "batch-cutoff", .type = rc::FieldType::kDuration, .usage = cutoff_usage,
       .path = "rule." + member + ".batch_settings.cutoff", .def = cutoff},
  };
}

framework::Command CreateTimer() {
  return framework::Command{
      .use = "timer <TRIGGER-NAME> [Flags...] [Global Flags...]",
      .short_help = "Create timer trigger",
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::Create(
          TriggerKind(),
          CreateOf(
              {
                  {.flag = "cron-expression", .usage = "Timer cron expression. Example: '0/1 * * * ? *'.",
                   .path = "rule.timer.cron_expression"},
                  {.flag = "payload", .usage = "Payload that will be passed with the timer event.",
                   .path = "rule.timer.payload"},
              },
              {},
              NewActions({.member = "timer",
                          .function_field = "invoke_function_with_retry",
                          .container_field = "invoke_container_with_retry",
                          .function_usage = "Function to be invoked by worker on each Timer event.",
                          .container_usage = "Container to be invoked by worker on each Timer event.",
                          .required = {"cron-expression"}}))),
  };
}

framework::Command CreateMessageQueue() {
  std::vector<rc::Field> rows = {
      {.flag = "queue", .usage = "Message queue identifier.", .path = "rule.message_queue.queue_id"},
  };
  auto batch = BatchRows("message_queue", "Batch size, 1 - 10. Default: 1", "10s", "Batch cutoff. 0 - 20s. Default: 10s.");
  rows.insert(rows.end(), batch.begin(), batch.end());
  return framework::Command{
      .use = "message-queue <TRIGGER-NAME> [Flags...] [Global Flags...]",
      .short_help = "Create message queue trigger",
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::Create(
          TriggerKind(),
          CreateOf(std::move(rows),
                   {{.description = &Renamed(cmdcommon::descriptions::ServiceAccountDescription(),
                                             "queue-service-account",
                                             "Service account to be used by the worker to access the Message Queue."),
                     .path = "rule.message_queue.service_account_id"}},
                   NewActions({.member = "message_queue",
                               .function_field = "invoke_function",
                               .container_field = "invoke_container",
                               .function_usage = "Function to be invoked by worker to access the Message Queue.",
                               .container_usage = "Container to be invoked by worker to access the Message Queue.",
                               .once = true,
                               .required = {"queue"},
                               .exactly_one = {"queue-service-account-id", "queue-service-account-name"}}))),
  };
}

// A create command of a kind whose rule member is `spec.member`, its own
// rows after the trigger's.
framework::Command CreateKind(const std::string& word, std::vector<std::string> aliases, const std::string& short_help,
                              std::vector<rc::Field> rows, ActionsSpec spec) {
  return framework::Command{
      .use = word + " <TRIGGER-NAME> [Flags...] [Global Flags...]",
      .aliases = std::move(aliases),
      .short_help = short_help,
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::Create(TriggerKind(), CreateOf(std::move(rows), {}, NewActions(std::move(spec)))),
  };
}

std::vector<rc::Field> WithBatch(std::vector<rc::Field> rows, const std::string& member) {
  auto batch = BatchRows(member, "Batch size, 1 - 10. Default: 1", "1s", "Batch cutoff. 1 - 60s. Default: 1s.");
  rows.insert(rows.end(), batch.begin(), batch.end());
  return rows;
}

framework::Command CreateIoT() {
  return CreateKind(
      "internet-of-things", {"iot-devices"}, "Create internet of things trigger",
      WithBatch({{.flag = "registry-id", .usage = "Internet of Things registry ID.", .path = "rule.iot_message.registry_id"},
                 {.flag = "device-id", .usage = "Internet of Things device ID.", .path = "rule.iot_message.device_id"},
                 {.flag = "mqtt-topic", .usage = "Internet of Things MQTT topic.", .path = "rule.iot_message.mqtt_topic"}},
                "iot_message"),
      {.member = "iot_message",
       .function_field = "invoke_function",
       .container_field = "invoke_container",
       .function_usage = "Function to be invoked by worker on the data from IoT.",
       .container_usage = "Container to be invoked by worker on the data from IoT.",
       .required = {"registry-id", "device-id"}});
}

framework::Command CreateIoTBroker() {
  return CreateKind(
      "iot-broker", {}, "Create IoT broker trigger",
      WithBatch({{.flag = "broker-id", .usage = "Internet of Things broker ID.", .path = "rule.iot_broker_message.broker_id"},
                 {.flag = "mqtt-topic", .usage = "Internet of Things Broker MQTT topic.",
                  .path = "rule.iot_broker_message.mqtt_topic"}},
                "iot_broker_message"),
      {.member = "iot_broker_message",
       .function_field = "invoke_function",
       .container_field = "invoke_container",
       .function_usage = "Function to be invoked by worker on the data from IoT.",
       .container_usage = "Container to be invoked by worker on the data from IoT.",
       .required = {"broker-id"}});
}

framework::Command CreateBillingBudget() {
  return CreateKind(
      "billing-budget", {}, "Create billing budget trigger",
      {{.flag = "billing-account-id", .usage = "Billing account ID to subscribe.",
        .path = "rule.billing_budget.billing_account_id"},
       {.flag = "budget-id", .usage = "Budget ID to subscribe.", .path = "rule.billing_budget.budget_id"}},
      {.member = "billing_budget",
       .function_field = "invoke_function",
       .container_field = "invoke_container",
       .function_usage = "Function to be invoked by worker on the data from Billing.",
       .container_usage = "Container to be invoked by worker on the data from Billing.",
       .check = [](const pkg::cmdline::FlagSet& fs) -> fendral::errors::Error {
         if (fs.Lookup("billing-account-id")->value->String().empty() || fs.Lookup("budget-id")->value->String().empty())
           return framework::clierrors::New("billing account and budget IDs should be set");
         return nullptr;
       }});
}

// The object-storage event words, matched exactly.
const std::vector<std::pair<std::string, std::string>>& ObjectStorageEvents() {
  static const auto* const kEvents = new std::vector<std::pair<std::string, std::string>>{
      {"create-object", "OBJECT_STORAGE_EVENT_TYPE_CREATE_OBJECT"},
      {"update-object", "OBJECT_STORAGE_EVENT_TYPE_UPDATE_OBJECT"},
      {"delete-object", "OBJECT_STORAGE_EVENT_TYPE_DELETE_OBJECT"},
  };
  return *kEvents;
}

// The same words as a row's table (made once per kind, kept for the life of
// the program); the words are checked exactly before the row upper-cases them.
const rc::WordTable* Words(const std::vector<std::pair<std::string, std::string>>& events) {
  auto* table = new rc::WordTable{.error = "invalid event type \"{}\""};
  for (const auto& [word, name] : events) {
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    table->words.emplace_back(upper, name);
  }
  return table;
}

const rc::WordTable* ObjectStorageWords() {
  static const rc::WordTable* const kTable = Words(ObjectStorageEvents());
  return kTable;
}

// At least one event, each a word of `events` as written.
std::function<fendral::errors::Error(const pkg::cmdline::FlagSet&)> EventsCheck(
    const std::vector<std::pair<std::string, std::string>>& events) {
  return [&events](const pkg::cmdline::FlagSet& fs) -> fendral::errors::Error {
    const std::vector<std::string> words = dynamic_cast<const pkg::cmdline::SliceValue&>(*fs.Lookup("events")->value).GetSlice();
    if (words.empty()) return framework::clierrors::New("at least one of event should be set");
    for (const auto& word : words) {
      bool known = false;
      for (const auto& [w, name] : events) known = known || w == word;
      if (!known) return framework::clierrors::Newf("invalid event type \"{}\"", word);
    }
    return nullptr;
  };
}

framework::Command CreateObjectStorage() {
  return CreateKind(
      "object-storage", {}, "Create object storage trigger",
      WithBatch({{.flag = "bucket-id", .usage = "Object storage bucket ID.", .path = "rule.object_storage.bucket_id"},
                 {.flag = "prefix", .usage = "Object prefix filter.", .path = "rule.object_storage.prefix"},
                 {.flag = "suffix", .usage = "Object suffix filter.", .path = "rule.object_storage.suffix"},
                 {.flag = "events",
                  .type = rc::FieldType::kWords,
                  .usage = "List of object storage events to subscribe. A list can be specified by listing events "
                           "separated by commas as well as passing this flag multiple times.\nAvailable events are: "
                           "'create-object' , 'delete-object', 'update-object'.\n",
                  .path = "rule.object_storage.event_type",
                  .words = ObjectStorageWords()}},
                "object_storage"),
      {.member = "object_storage",
       .function_field = "invoke_function",
       .container_field = "invoke_container",
       .function_usage = "Function to be invoked by worker on the data from Object Storage.",
       .container_usage = "Container to be invoked by worker on the data from Object Storage.",
       .required = {"bucket-id"},
       .check = EventsCheck(ObjectStorageEvents())});
}

framework::Command CreateZvds() {
  return framework::Command{
      .use = "zvds <TRIGGER-NAME> [Flags...] [Global Flags...]",
      .short_help = "Create ZVDS trigger",
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::Create(
          TriggerKind(),
          CreateOf(
              {
                  {.flag = "database", .usage = "Data Stream database.", .path = "rule.data_stream.database"},
                  {.flag = "stream", .usage = "Data Stream name.", .path = "rule.data_stream.stream"},
                  {.flag = "batch-size", .type = rc::FieldType::kByteSize, .usage = "Batch size, 1b - 64kb. Default: 1b",
                   .path = "rule.data_stream.batch_settings.size", .def = "1"},
                  {.flag = "batch-cutoff", .type = rc::FieldType::kDuration,
                   .usage = "Batch cutoff. 1 - 60s. Default: 1s.", .path = "rule.data_stream.batch_settings.cutoff",
                   .def = "1s"},
              },
              {{.description = &Renamed(cmdcommon::descriptions::ServiceAccountDescription(), "stream-service-account",
                                        "Service account to be used by the worker to access the Data Stream."),
                .path = "rule.data_stream.service_account_id"}},
              NewActions({.member = "data_stream",
                          .function_field = "invoke_function",
                          .container_field = "invoke_container",
                          .function_usage = "Function to be invoked by worker on the data from Data Stream.",
                          .container_usage = "Container to be invoked by worker on the data from Data Stream."}))),
  };
}

framework::Command CreateGroup() {
  return framework::Command{
      .use = "create",
      .short_help = "Create triggers",
      .make_sub_commands = [] { return std::vector<framework::Command>{CreateTimer(),         CreateMessageQueue(),
                                                 CreateIoT(),           CreateIoTBroker(),
                                                 CreateObjectStorage(), CreateBillingBudget(),
                                                 CreateZvds()}; },
  };
}

}  // namespace

const resolver::Description& TriggerDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("trigger"),
      .NameDescription = "Trigger name.",
      .IDDescription = "Trigger id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInFolderResolver(name, config.FolderID, sdk::sdkresolvers::TriggerResolver,
                                                  {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::TriggerArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

framework::Command Command() {
  RegisterTables();
  const std::string one = "<TRIGGER-NAME>|<TRIGGER-ID>";
  const std::string several = one + " [" + one + "...] [Flags...] [Global Flags...]";
  return framework::Command{
      .use = "trigger",
      .short_help = "Manage triggers",
      .sub_commands =
          {
              framework::Command{
                  .use = "get " + several,
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified trigger",
                  .bind_runner = rc::Get(TriggerKind()),
              },
              framework::Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List triggers",
                  .args = pkg::cmdline::MaximumNArgs(0),
                  .bind_runner = rc::List(TriggerKind(),
                                          {.items_field = "triggers",
                                           .scope = {.source = rc::ScopeSource::kFolder, .field = "folder_id"},
                                           .paging = rc::Paging::kOnePage}),
              },
              framework::Command{
                  .use = "add-labels " + one + " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
                  .short_help = "Add labels to specified trigger",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(TriggerKind(), true),
              },
              framework::Command{
                  .use = "remove-labels " + one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                  .short_help = "Remove labels from specified trigger",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(TriggerKind(), false),
              },
              framework::Command{
                  .use = "delete " + several,
                  .short_help = "Delete the specified trigger",
                  .bind_runner = rc::Delete(TriggerKind()),
              },
              framework::Command{
                  .use = "pause " + several,
                  .short_help = "Pause the specified trigger",
                  .bind_runner = rc::ActionEach(TriggerKind(), {.method = "Pause", .progress = "pausing"}),
              },
              framework::Command{
                  .use = "resume " + several,
                  .short_help = "Resume the specified trigger",
                  .bind_runner = rc::ActionEach(TriggerKind(), {.method = "Resume", .progress = "resuming"}),
              },
              framework::Command{
                  .use = "list-operations " + one + " [Flags...] [Global Flags...]",
                  .short_help = "Show history of the tag for the specified trigger",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(TriggerKind(), "", rc::Paging::kOnePage),
              },
              CreateGroup(),
          },
  };
}

}  // namespace cli::public_::serverless::trigger
