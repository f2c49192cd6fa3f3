#include "cli/pkg/public/serverless/trigger/trigger.h"

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/container/container.h"
#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/public/serverless/trigger/actions.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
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
  encoder::MustRegisterTableEncoder<tr::Trigger>({
      {"ID", [](const tr::Trigger& t) { return t.id(); }},
      {"NAME", [](const tr::Trigger& t) { return t.name(); }},
      {"FOLDER ID", [](const tr::Trigger& t) { return t.folder_id(); }},
  });
}

using cmdcommon::kLabelsUsage;

// The flags every create command starts with: --name, then the trigger's
// own rows, then the kind's.
framework::Command CreateKind(const std::string& word, std::vector<std::string> aliases, const std::string& short_help,
                              std::vector<rc::Field> kind_rows, ActionsSpec spec) {
  std::vector<rc::Field> rows = {
      {.flag = "description", .usage = "Trigger description."},
      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
  };
  rows.insert(rows.end(), kind_rows.begin(), kind_rows.end());
  return framework::Command{
      .use = word + " <TRIGGER-NAME> [Flags...] [Global Flags...]",
      .aliases = std::move(aliases),
      .short_help = short_help,
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::Create(TriggerKind(), rc::CreateSpec{
                                                   .name_usage = "Trigger name.",
                                                   .scope = {.source = rc::ScopeSource::kFolder, .field = "folder_id"},
                                                   .fields = std::move(rows),
                                                   .extras = {NewActions(std::move(spec))},
                                               }),
  };
}

// The rows every update starts with: what any trigger has.
std::vector<rc::Field> CommonUpdateRows() {
  return {
      {.flag = "new-name", .usage = "New trigger name.", .path = "name"},
      {.flag = "description", .usage = "Trigger description."},
      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = "A list of label KEY=VALUE pairs."},
  };
}

// An update of one kind: a new rule built from the flags given alone, each
// flag one path of the mask; the stored trigger is never read.
framework::Command UpdateKind(const std::string& word, std::vector<std::string> aliases,
                              const std::string& short_help, std::vector<rc::Field> kind_rows, ActionsSpec spec) {
  std::vector<rc::Field> rows = CommonUpdateRows();
  rows.insert(rows.end(), kind_rows.begin(), kind_rows.end());
  spec.update = true;
  return framework::Command{
      .use = word + " <TRIGGER-NAME> [Flags...] [Global Flags...]",
      .aliases = std::move(aliases),
      .short_help = short_help,
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::InOrder(rc::Update(TriggerKind(),
                                            {.fields = std::move(rows), .extras = {NewActions(std::move(spec))}}),
                                 {rc::kOtherFlags, "async", "id", "name"}),
  };
}

// The flags of a kind's rule member, named as a create (--<flag>) or an
// update (--new-<flag>) names them; an update changes the batch settings as
// one message.
struct Rows {
  std::string member;
  bool update = false;
  // Rows before the kind's own: the create's two, the update's three.
  size_t Start() const { return update ? 3 : 2; }
  std::string Flag(const std::string& flag) const { return (update ? "new-" : "") + flag; }
  std::string Path(const std::string& field) const { return "rule." + member + "." + field; }
  rc::Field Text(const std::string& flag, const std::string& usage, const std::string& field) const {
    return {.flag = Flag(flag), .usage = usage, .path = Path(field)};
  }
  rc::Field List(const std::string& flag, const std::string& usage, const std::string& field) const {
    return {.flag = Flag(flag), .type = rc::ValueType::kCommaList, .usage = usage, .path = Path(field)};
  }
  rc::Field Events(const std::string& usage, const rc::WordTable* create, const rc::WordTable* update_words) const {
    return {.flag = Flag("events"), .type = rc::ValueType::kWords, .usage = usage, .path = Path("event_type"),
            .words = update ? update_words : create};
  }
  std::vector<rc::Field> Batch(const std::string& size_usage, const std::string& cutoff,
                               const std::string& cutoff_usage = "Batch cutoff. 1 - 60s. Default: 1s.",
                               rc::ValueType size_type = rc::ValueType::kInteger) const {
    const std::string mask = update ? Path("batch_settings") : "";
    return {
        {.flag = Flag("batch-size"), .type = size_type, .usage = size_usage, .path = Path("batch_settings.size"),
         .mask = mask, .def = "1"},
        {.flag = Flag("batch-cutoff"), .type = rc::ValueType::kDuration, .usage = cutoff_usage,
         .path = Path("batch_settings.cutoff"), .mask = mask, .def = cutoff, .empty_unset = true},
    };
  }
  // The usual batch of ten in a second.
  std::vector<rc::Field> Batch() const { return Batch("Batch size, 1 - 10. Default: 1", "1s"); }
  const resolver::Description& Account(const std::string& prefix, const std::string& usage) const {
    return Renamed(cmdcommon::descriptions::ServiceAccountDescription(), Flag(prefix), usage);
  }
};

// The action spec of a kind whose actions take the with-retry form under
// invoke_function and invoke_container, with the kind's texts.
ActionsSpec Actions(const std::string& member, const std::string& on) {
  return {.member = member,
          .function_field = "invoke_function",
          .container_field = "invoke_container",
          .function_usage = "Function to be invoked by worker " + on + ".",
          .container_usage = "Container to be invoked by worker " + on + "."};
}

std::vector<rc::Field> TimerRows(const Rows& r) {
  return {r.Text("cron-expression", "Timer cron expression. Example: '0/1 * * * ? *'.", "cron_expression"),
          r.Text("payload", "Payload that will be passed with the timer event.", "payload")};
}

ActionsSpec TimerActions() {
  ActionsSpec spec = Actions("timer", "on each Timer event");
  spec.function_field = "invoke_function_with_retry";
  spec.container_field = "invoke_container_with_retry";
  return spec;
}

const char kQueueAccount[] = "Service account to be used by the worker to access the Message Queue.";

std::vector<rc::Field> MessageQueueRows(const Rows& r) {
  return rc::Joined<rc::Field>(
      {{r.Text("queue", "Message queue identifier.", "queue_id")},
       r.Batch("Batch size, 1 - 10. Default: 1", "10s", "Batch cutoff. 0 - 20s. Default: 10s.")});
}

ActionsSpec MessageQueueActions(const Rows& r, const std::string& on) {
  ActionsSpec spec = Actions("message_queue", on);
  spec.once = true;
  // Both flags of the pair are the only-one error in an update too: an
  // account the user named twice is never sent empty under its mask path.
  spec.own = OwnPair{.description = &r.Account("queue-service-account", kQueueAccount),
                     .path = r.Path("service_account_id"),
                     .before_row = r.Start() + 1,
                     .when_given = r.update};
  return spec;
}

std::vector<rc::Field> IoTRows(const Rows& r) {
  return rc::Joined<rc::Field>({{r.Text("registry-id", "Internet of Things registry ID.", "registry_id"),
                                 r.Text("device-id", "Internet of Things device ID.", "device_id"),
                                 r.Text("mqtt-topic", "Internet of Things MQTT topic.", "mqtt_topic")},
                                r.Batch()});
}

std::vector<rc::Field> IoTBrokerRows(const Rows& r) {
  return rc::Joined<rc::Field>({{r.Text("broker-id", "Internet of Things broker ID.", "broker_id"),
                                 r.Text("mqtt-topic", "Internet of Things Broker MQTT topic.", "mqtt_topic")},
                                r.Batch()});
}

std::vector<rc::Field> BillingBudgetRows(const Rows& r) {
  return {r.Text("billing-account-id", "Billing account ID to subscribe.", "billing_account_id"),
          r.Text("budget-id", "Budget ID to subscribe.", "budget_id")};
}

// A kind's event words: the create's matched exactly, an update's as typed
// with an unknown word sent as the unspecified event.
using Events = std::vector<std::pair<std::string, std::string>>;

const Events& ObjectStorageEvents() {
  static const auto* const kEvents = new Events{
      {"create-object", "OBJECT_STORAGE_EVENT_TYPE_CREATE_OBJECT"},
      {"update-object", "OBJECT_STORAGE_EVENT_TYPE_UPDATE_OBJECT"},
      {"delete-object", "OBJECT_STORAGE_EVENT_TYPE_DELETE_OBJECT"},
  };
  return *kEvents;
}

const Events& ContainerRegistryEvents() {
  static const auto* const kEvents = new Events{
      {"create-image", "CONTAINER_REGISTRY_EVENT_TYPE_CREATE_IMAGE"},
      {"delete-image", "CONTAINER_REGISTRY_EVENT_TYPE_DELETE_IMAGE"},
      {"create-image-tag", "CONTAINER_REGISTRY_EVENT_TYPE_CREATE_IMAGE_TAG"},
      {"delete-image-tag", "CONTAINER_REGISTRY_EVENT_TYPE_DELETE_IMAGE_TAG"},
  };
  return *kEvents;
}

// The words as a row's table (made once per kind and use, kept for the life
// of the program); a create checks them before any lookup.
const rc::WordTable* Words(const Events& events, bool update) {
  return new rc::WordTable{.words = events,
                           .error = "invalid event type \"{}\"",
                           .exact = true,
                           .unknown_unspecified = update};
}

const rc::WordTable* ObjectStorageWords(bool update) {
  static const rc::WordTable* const kCreate = Words(ObjectStorageEvents(), false);
  static const rc::WordTable* const kUpdate = Words(ObjectStorageEvents(), true);
  return update ? kUpdate : kCreate;
}

const rc::WordTable* ContainerRegistryWords(bool update) {
  static const rc::WordTable* const kCreate = Words(ContainerRegistryEvents(), false);
  static const rc::WordTable* const kUpdate = Words(ContainerRegistryEvents(), true);
  return update ? kUpdate : kCreate;
}

// The values of a list flag.
std::vector<std::string> SliceOf(const pkg::cmdline::FlagSet& fs, const std::string& flag) {
  return dynamic_cast<const pkg::cmdline::SliceValue&>(*fs.Lookup(flag)->value).GetSlice();
}

// At least one event, each a word of `events` as written.
std::function<fendral::errors::Error(const pkg::cmdline::FlagSet&)> EventsCheck(const Events& events) {
  return [&events](const pkg::cmdline::FlagSet& fs) -> fendral::errors::Error {
    const std::vector<std::string> words = SliceOf(fs, "events");
    if (words.empty()) return framework::clierrors::New("at least one of event should be set");
    for (const auto& word : words) {
      bool known = false;
      for (const auto& [w, name] : events) known = known || w == word;
      if (!known) return framework::clierrors::Newf("invalid event type \"{}\"", word);
    }
    return nullptr;
  };
}

std::vector<rc::Field> ObjectStorageRows(const Rows& r) {
  return rc::Joined<rc::Field>(
      {{r.Text("bucket-id", "Object storage bucket ID.", "bucket_id"),
        r.Text("prefix", "Object prefix filter.", "prefix"), r.Text("suffix", "Object suffix filter.", "suffix"),
        r.Events("List of object storage events to subscribe. A list can be specified by listing events "
                 "separated by commas as well as passing this flag multiple times.\nAvailable events are: "
                 "'create-object' , 'delete-object', 'update-object'.\n",
                 ObjectStorageWords(false), ObjectStorageWords(true))},
       r.Batch()});
}

std::vector<rc::Field> ContainerRegistryRows(const Rows& r) {
  return rc::Joined<rc::Field>(
      {{r.Text("image-name", "Container image name filter.", "image_name"),
        r.Text("tag", "Container image tag filter.", "tag"),
        r.Events("List of container registry events to subscribe. A list can be specified by listing events "
                 "separated by commas as well as passing this flag multiple times.\nAvailable events are: "
                 "'create-image' , 'delete-image', 'create-image-tag', 'delete-image-tag'.\n",
                 ContainerRegistryWords(false), ContainerRegistryWords(true))},
       r.Batch()});
}

ActionsSpec ContainerRegistryActions(const Rows& r) {
  ActionsSpec spec = Actions("container_registry", "on the data from Container Registry");
  spec.own = OwnPair{
      .description = &Renamed(container::RegistryDescription(), r.Flag("registry"), "Container registry ID.",
                              "Container registry name."),
      .path = r.Path("registry_id"),
      .before_row = r.Start(),
      .when_given = r.update,
      .step = r.update ? PairStep::kAfterDeadLetter : PairStep::kBeforeDeadLetter};
  return spec;
}

// Log groups by id or name in the profile's folder, under --<prefix>-id and
// --<prefix>-name.
const resolver::Description& LogGroups(const std::string& prefix) {
  return Renamed(public_::logging::LogGroupDescription(), prefix, "Log group identifier.", "Log group name.");
}

std::vector<rc::Field> LoggingRows(const Rows& r) {
  return rc::Joined<rc::Field>(
      {{r.List("resource-ids", "List of resources to subscribe.", "resource_id"),
        r.List("resource-types", "List of resource types to subscribe.", "resource_type"),
        r.List("stream-names", "List of stream names to subscribe.", "stream_name"),
        // Read by the kind itself: the levels by name.
        {.flag = r.Flag("log-levels"),
         .type = rc::ValueType::kCommaList,
         .usage = "List of log levels to subscribe.\nAvailable levels are: 'trace', 'debug', 'info', 'warn', "
                  "'error', 'fatal'.",
         .mask = r.Path("levels"),
         .mask_only = true}},
       r.Batch("Batch size, 1 - 100. Default: 1", "1s")});
}

ActionsSpec LoggingActions(const Rows& r) {
  ActionsSpec spec = Actions("logging", "on the data from Logging");
  spec.own = OwnPair{.description = &LogGroups(r.Flag("log-group")),
                     .path = r.Path("log_group_id"),
                     .before_row = r.Start(),
                     .when_given = r.update};
  const std::string levels = r.Flag("log-levels");
  // The levels by name before anything is looked up; an update's only when given.
  spec.check = [levels, update = r.update](const pkg::cmdline::FlagSet& fs) -> fendral::errors::Error {
    if (update && !fs.Changed(levels)) return nullptr;
    return LoggingLevels(SliceOf(fs, levels)).error();
  };
  // Resources and streams as sets of lower-case names; the levels, which an
  // update sends only when given, by their names.
  spec.finish = [levels, update = r.update](const pkg::cmdline::FlagSet& fs,
                                             google::protobuf::Message& member) -> fendral::errors::Error {
    const google::protobuf::Reflection* reflection = member.GetReflection();
    for (const char* field : {"resource_type", "resource_id", "stream_name"}) {
      const google::protobuf::FieldDescriptor* f = member.GetDescriptor()->FindFieldByName(field);
      std::vector<std::string> names;
      for (int i = 0; i < reflection->FieldSize(member, f); ++i) names.push_back(reflection->GetRepeatedString(member, f, i));
      reflection->ClearField(&member, f);
      for (const auto& name : UniqueStrings(names)) reflection->AddString(&member, f, name);
    }
    if (update && !fs.Changed(levels)) return nullptr;
    ORU_ASSIGN_OR_RETURN(std::vector<int> values, LoggingLevels(SliceOf(fs, levels)));
    const google::protobuf::FieldDescriptor* f = member.GetDescriptor()->FindFieldByName("levels");
    for (int value : values) reflection->AddEnumValue(&member, f, value);
    return nullptr;
  };
  spec.finish_paths = {r.Path("levels")};
  return spec;
}

const char kStreamAccount[] = "Service account to be used by the worker to access the Data Stream.";

std::vector<rc::Field> ZvdsRows(const Rows& r) {
  return rc::Joined<rc::Field>(
      {{r.Text("database", "Data Stream database.", "database"), r.Text("stream", "Data Stream name.", "stream")},
       r.Batch("Batch size, 1b - 64kb. Default: 1b", "1s", "Batch cutoff. 1 - 60s. Default: 1s.",
               rc::ValueType::kGigabytes)});
}

ActionsSpec ZvdsActions(const Rows& r) {
  ActionsSpec spec = Actions("data_stream", "on the data from Data Stream");
  spec.own = OwnPair{.description = &r.Account("stream-service-account", kStreamAccount),
                     .path = r.Path("service_account_id"),
                     .before_row = r.Start() + 2,
                     .when_given = r.update};
  return spec;
}

framework::Command CreateGroup() {
  const auto rows = [](const std::string& member) { return Rows{.member = member}; };
  return framework::Command{
      .use = "create",
      .short_help = "Create triggers",
      .make_sub_commands = [rows] {
        ActionsSpec timer = TimerActions();
        timer.required = {"cron-expression"};
        ActionsSpec queue = MessageQueueActions(rows("message_queue"), "to access the Message Queue");
        queue.required = {"queue"};
        queue.exactly_one = {"queue-service-account-id", "queue-service-account-name"};
        ActionsSpec iot = Actions("iot_message", "on the data from IoT");
        iot.required = {"registry-id", "device-id"};
        ActionsSpec broker = Actions("iot_broker_message", "on the data from IoT");
        broker.required = {"broker-id"};
        ActionsSpec storage = Actions("object_storage", "on the data from Object Storage");
        storage.required = {"bucket-id"};
        storage.check = EventsCheck(ObjectStorageEvents());
        ActionsSpec registry = ContainerRegistryActions(rows("container_registry"));
        registry.exactly_one = {"registry-id", "registry-name"};
        registry.exactly_one_first = true;
        registry.check = EventsCheck(ContainerRegistryEvents());
        ActionsSpec budget = Actions("billing_budget", "on the data from Billing");
        budget.check = [](const pkg::cmdline::FlagSet& fs) -> fendral::errors::Error {
          if (fs.Lookup("billing-account-id")->value->String().empty() ||
              fs.Lookup("budget-id")->value->String().empty())
            return framework::clierrors::New("billing account and budget IDs should be set");
          return nullptr;
        };
        ActionsSpec mail = Actions("mail", "on receiving email");
        mail.own = OwnPair{
            .description = &rows("mail").Account("attachements-service-account",
                                                 "Service account to be used by the worker to store attachements to "
                                                 "storage."),
            .path = "rule.mail.attachments_bucket.service_account_id",
            .before_row = 3,
            .when_given = true,
            .step = PairStep::kAfterActions,
            .only_with_pair = true};
        return std::vector<framework::Command>{
            CreateKind("timer", {}, "Create timer trigger", TimerRows(rows("timer")), timer),
            CreateKind("message-queue", {}, "Create message queue trigger", MessageQueueRows(rows("message_queue")),
                       queue),
            CreateKind("internet-of-things", {"iot-devices"}, "Create internet of things trigger",
                       IoTRows(rows("iot_message")), iot),
            CreateKind("iot-broker", {}, "Create IoT broker trigger", IoTBrokerRows(rows("iot_broker_message")),
                       broker),
            CreateKind("object-storage", {}, "Create object storage trigger", ObjectStorageRows(rows("object_storage")),
                       storage),
            CreateKind("container-registry", {}, "Create container registry trigger",
                       ContainerRegistryRows(rows("container_registry")), registry),
            CreateKind("logging", {}, "Create logging trigger", LoggingRows(rows("logging")),
                       LoggingActions(rows("logging"))),
            CreateKind("billing-budget", {}, "Create billing budget trigger", BillingBudgetRows(rows("billing_budget")),
                       budget),
            CreateKind("zvds", {}, "Create ZVDS trigger", ZvdsRows(rows("data_stream")),
                       ZvdsActions(rows("data_stream"))),
            CreateKind("mail", {}, "Create Mail trigger",
                       rc::Joined<rc::Field>({{{.flag = "attachements-bucket",
                                                .usage = "S3 bucket to store attachements.",
                                                .path = "rule.mail.attachments_bucket.bucket_id"}},
                                              rows("mail").Batch()}),
                       mail),
        };
      },
  };
}

// `update` changes what any trigger has; its kinds change a rule too.
framework::Command UpdateGroup() {
  const auto rows = [](const std::string& member) { return Rows{.member = member, .update = true}; };
  return framework::Command{
      .use = "update <TRIGGER-NAME>|<TRIGGER-ID> [Flags...] [Global Flags...]",
      .short_help = "Update the specified trigger",
      .make_sub_commands = [rows] {
        return std::vector<framework::Command>{
            UpdateKind("timer", {}, "Update timer trigger", TimerRows(rows("timer")), TimerActions()),
            UpdateKind("message-queue", {}, "Update message queue trigger", MessageQueueRows(rows("message_queue")),
                       MessageQueueActions(rows("message_queue"), "on each ZVMQ Message")),
            UpdateKind("internet-of-things", {"iot-devices"}, "Update internet of things trigger",
                       IoTRows(rows("iot_message")), Actions("iot_message", "on the data from IoT")),
            UpdateKind("iot-broker", {}, "Update IoT broker trigger", IoTBrokerRows(rows("iot_broker_message")),
                       Actions("iot_broker_message", "on the data from IoT")),
            UpdateKind("object-storage", {}, "Update object storage trigger", ObjectStorageRows(rows("object_storage")),
                       Actions("object_storage", "on the data from Object Storage")),
            UpdateKind("container-registry", {}, "Update container registry trigger",
                       ContainerRegistryRows(rows("container_registry")),
                       ContainerRegistryActions(rows("container_registry"))),
            UpdateKind("logging", {}, "Update logging trigger", LoggingRows(rows("logging")),
                       LoggingActions(rows("logging"))),
            UpdateKind("zvds", {}, "Update ZVDS trigger", ZvdsRows(rows("data_stream")),
                       ZvdsActions(rows("data_stream"))),
            UpdateKind("billing-budget", {}, "Update billing budget trigger", BillingBudgetRows(rows("billing_budget")),
                       Actions("billing_budget", "on the data from billing")),
            UpdateKind("mail", {}, "Update Mail trigger", rows("mail").Batch(), Actions("mail", "on the data from email")),
        };
      },
      .bind_runner = rc::InOrder(rc::Update(TriggerKind(), {.fields = CommonUpdateRows()}),
                                 {rc::kOtherFlags, "id", "name", "async"}),
  };
}

}  // namespace

const resolver::Description& TriggerDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "trigger", "Trigger name.", "Trigger id.", sdk::sdkresolvers::TriggerResolver, resolver::TriggerArgResolver));
  return *kDesc;
}

framework::Command Command() {
  RegisterTables();
  const rc::UseWords words = rc::NameOrID("TRIGGER");
  const std::string several = words.many + " [Flags...] [Global Flags...]";
  return framework::Command{
      .use = "trigger",
      .short_help = "Manage triggers",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified trigger", rc::Get(TriggerKind()), rc::kAllFlags),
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
                  .use = "add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
                  .short_help = "Add labels to specified trigger",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(TriggerKind(), true),
              },
              framework::Command{
                  .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                  .short_help = "Remove labels from specified trigger",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(TriggerKind(), false),
              },
              rc::DeleteLeaf(words, "Delete the specified trigger", rc::Delete(TriggerKind()), rc::kAllFlags),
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
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Show history of the tag for the specified trigger",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(TriggerKind(), "", rc::Paging::kOnePage),
              },
              CreateGroup(),
              UpdateGroup(),
          },
  };
}

}  // namespace cli::public_::serverless::trigger
