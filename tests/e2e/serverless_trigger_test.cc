// The serverless trigger commands end to end against the test cloud: the
// commands shared by every trigger, the create commands with the rules they
// send and the update commands with their masks.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/serverless_handlers.h"
#include "zarvok/cloud/containerregistry/v1/registry.pb.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"
#include "zarvok/cloud/logging/v1/log_group.pb.h"
#include "zarvok/cloud/serverless/functions/v1/function.pb.h"
#include "zarvok/cloud/serverless/triggers/v1/trigger.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::ServerlessHandlers;
using tests::testcloud::TestCloud;
namespace fn = ::zarvok::cloud::serverless::functions::v1;
namespace tr = ::zarvok::cloud::serverless::triggers::v1;

// The seeded triggers are stored under this key, and the checks that read the store afterwards use
// it too. A different string in one of those places would look into another service's objects.
constexpr char kTriggers[] = "zarvok.cloud.serverless.triggers.v1.TriggerService";

// Every object is in folder f1 and has an id unlike its name, so a request carrying the id shows
// that a name was resolved: function-a becomes fn1, robot sa1, main cr1 and app-logs lg1. Ids
// given for functions, containers and accounts are sent on without a lookup, which is why cases
// may use ids such as fn9 or ct1 that are not stored here. GoogleTest builds this fixture anew for
// each test, while the cases of one table share it.
class ServerlessTriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    serverless_ = ServerlessHandlers::Install(*cloud_);
    // The label a=1 separates merging from replacing: add-labels with b=2 has to send both labels,
    // while update --labels b=2 has to leave b alone in the map. The other two triggers start
    // without labels.
    AddTrigger("tr1", "trigger-a", {{"a", "1"}});
    AddTrigger("tr2", "trigger-b", {});
    AddTrigger("tr3", "trigger-c", {});
    auto f = std::make_unique<fn::Function>();
    f->set_id("fn1");
    f->set_name("function-a");
    f->set_folder_id("f1");
    cloud_->Put("zarvok.cloud.serverless.functions.v1.FunctionService", std::move(f));
    // One account serves every role that takes an account by name: the function, the message
    // queue, the dead-letter queue, the stream and the mail attachments all resolve robot to sa1.
    auto sa = std::make_unique<zarvok::cloud::iam::v1::ServiceAccount>();
    sa->set_id("sa1");
    sa->set_name("robot");
    sa->set_folder_id("f1");
    cloud_->Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(sa));
    auto registry = std::make_unique<zarvok::cloud::containerregistry::v1::Registry>();
    registry->set_id("cr1");
    registry->set_name("main");
    registry->set_folder_id("f1");
    cloud_->Put("zarvok.cloud.containerregistry.v1.RegistryService", std::move(registry));
    auto group = std::make_unique<zarvok::cloud::logging::v1::LogGroup>();
    group->set_id("lg1");
    group->set_name("app-logs");
    group->set_folder_id("f1");
    cloud_->Put("zarvok.cloud.logging.v1.LogGroupService", std::move(group));
  }

  // Stores a trigger that differs from its siblings only in id, name and labels. It uses cloud_,
  // so Start has to come first. The pointer is given away at the end by std::move, which is why
  // each field is set before that.
  void AddTrigger(const std::string& id, const std::string& name, std::map<std::string, std::string> labels) {
    auto t = std::make_unique<tr::Trigger>();
    t->set_id(id);
    t->set_name(name);
    t->set_folder_id("f1");
    // Starting from ACTIVE makes the pause case visible as a change to PAUSED; the resume case
    // after it then has something to bring back.
    t->set_status(tr::Trigger::ACTIVE);
    for (const auto& [k, v] : labels) (*t->mutable_labels())[k] = v;
    // All three triggers get a timer rule, yet the update cases aim other kinds at tr1, such as
    // mail and logging. Those cases check the request that is sent, so the stored rule does not
    // have to match the subcommand.
    t->mutable_rule()->mutable_timer()->set_cron_expression("* * * * ? *");
    cloud_->Put(kTriggers, std::move(t));
  }

  // Members are destroyed in reverse order, so the handlers' pointer below is released before the
  // cloud goes away.
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<ServerlessHandlers> serverless_;
};

// Wraps the words of a case: Trigger({"pause", "--id", "tr1"}) becomes serverless trigger pause
// --id tr1 --folder-id f1. The folder is where a name is searched, and it returns as folder_id in
// the List calls and in the create requests. Help cases write their words out instead and carry no
// folder.
std::vector<std::string> Trigger(std::vector<std::string> args) {
  std::vector<std::string> out = {"serverless", "trigger"};
  out.insert(out.end(), args.begin(), args.end());
  // Appended after the caller's words, so the kind and a positional name keep their places. A
  // create without a kind is followed by this flag alone and still has to be answered as a missing
  // command name.
  out.insert(out.end(), {"--folder-id", "f1"});
  return out;
}

// A positional trigger is resolved in two calls: Get with the argument as an id, then List
// filtered by it as a name. No trigger has the id trigger-a, so there the List supplies tr1, which
// the command then uses. Both calls are sent even when the argument is the id, as with tr1 in
// add-labels. With --id neither is sent, so pause --id tr1 is one single call. The search by name
// has its own page size of 100, apart from the --limit of the command.
TEST_F(ServerlessTriggerTest, SharedCommands) {
  // The order of the cases carries state. The get and the list need the seeded triggers, resume
  // follows the pause of the same trigger, and the delete comes after everything that uses them.
  // add-labels needs a second Get to read the present labels, because it sends the full merged map
  // under the labels mask. delete resolves both arguments before it removes either, giving Get,
  // List, Get, List, Delete, Delete, and announces on the error stream while standard output stays
  // empty.
  RunCases(*cloud_, {
      {.name = "get of two prints a table in argument order",
       .args = Trigger({"get", "trigger-b", "tr1"}),
       .out = "+-----+-----------+-----------+\n"
              "| ID  |   NAME    | FOLDER ID |\n"
              "+-----+-----------+-----------+\n"
              "| tr2 | trigger-b | f1        |\n"
              "| tr1 | trigger-a | f1        |\n"
              "+-----+-----------+-----------+\n\n",
       .check_calls = false},
      {.name = "list sends one page of --limit",
       .args = Trigger({"list", "--limit", "5", "--format", "json"}),
       .out_contains = "\"id\": \"tr3\"",
       .calls = {{"TriggerService/List", R"({"folder_id":"f1","page_size":"5"})"}}},
      {.name = "list takes no argument", .args = Trigger({"list", "x"}), .exit_code = 1, .calls = {}},
      {.name = "pause prints the paused trigger",
       .args = Trigger({"pause", "--id", "tr1", "--format", "json"}),
       .out_contains = "\"status\": \"PAUSED\"",
       .calls = {{"TriggerService/Pause", R"({"trigger_id":"tr1"})"}}},
      {.name = "resume prints the resumed trigger",
       .args = Trigger({"resume", "trigger-a", "--format", "json"}),
       .out_contains = "\"status\": \"ACTIVE\"",
       .calls = {{"TriggerService/Get", R"({"trigger_id":"trigger-a"})"},
                 {"TriggerService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"trigger-a\""})"},
                 {"TriggerService/Resume", R"({"trigger_id":"tr1"})"}}},
      {.name = "add-labels merges under the labels mask",
       .args = Trigger({"add-labels", "tr1", "--labels", "b=2", "--format", "json"}),
       .out_contains = "\"b\": \"2\"",
       .calls = {{"TriggerService/Get", R"({"trigger_id":"tr1"})"},
                 {"TriggerService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"tr1\""})"},
                 {"TriggerService/Get", R"({"trigger_id":"tr1"})"},
                 {"TriggerService/Update", R"({"trigger_id":"tr1","update_mask":"labels","labels":{"a":"1","b":"2"}})"}}},
      {.name = "remove-labels without --labels",
       .args = Trigger({"remove-labels", "tr1"}),
       .exit_code = 1,
       .err_contains = "--labels flag is required",
       .calls = {}},
      {.name = "list-operations of one trigger",
       .args = Trigger({"list-operations", "trigger-a", "--limit", "2", "--format", "json"}),
       .out_contains = "[",
       .calls = {{"TriggerService/Get", R"({"trigger_id":"trigger-a"})"},
                 {"TriggerService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"trigger-a\""})"},
                 {"TriggerService/ListOperations", R"({"trigger_id":"tr1","page_size":"2"})"}}},
      {.name = "delete of two announces each",
       .args = Trigger({"delete", "trigger-b", "tr3"}),
       .out = "",
       .err_contains = "'trigger-b' is deleting\n'tr3' is deleting\n",
       .calls = {{"TriggerService/Get", R"({"trigger_id":"trigger-b"})"},
                 {"TriggerService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"trigger-b\""})"},
                 {"TriggerService/Get", R"({"trigger_id":"tr3"})"},
                 {"TriggerService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"tr3\""})"},
                 {"TriggerService/Delete", R"({"trigger_id":"tr2"})"},
                 {"TriggerService/Delete", R"({"trigger_id":"tr3"})"}}},
      {.name = "the group's help",
       .args = {"serverless", "trigger", "--help"},
       .out_contains = "Manage triggers\n\nUsage:\n  oru serverless trigger <group|command>\n\nGroups:\n"
                       "  create          Create triggers\n",
       .calls = {}},
      {.name = "create without a kind answers as a group",
       .args = Trigger({"create"}),
       .exit_code = 1,
       .err_contains = "command name argument expected",
       .calls = {}},
  });
  // The delete case prints only that deletion is under way, so the store itself is read here. Of
  // the three seeded triggers tr2 and tr3 must be gone, leaving tr1, and no case in the table adds
  // one.
  EXPECT_EQ(cloud_->Stored(kTriggers).size(), 1u);
}

// The timer nests its action under invoke_function_with_retry or invoke_container_with_retry,
// while a message queue uses the plain invoke_function and rejects the retry flags. A function
// without --invoke-function-tag gets $latest. Retries depend on the attempts: 10 attempts without
// an interval send 10s as the interval, but an interval of 1m without attempts sends no
// retry_settings at all. A dead-letter queue is refused unless an account for it is given by id or
// name.
TEST_F(ServerlessTriggerTest, CreateTimerAndMessageQueue) {
  // A name given through a flag needs a single List, with no Get before it, since the flag already
  // tells that it is not an id. For the timer with names the account is looked up before the
  // function, and Create follows once both are known. Flag mistakes are found before any of this,
  // so their cases expect no call: a missing cron expression, two actions, a name given twice or
  // two flags for one account. The message queue's default batch has size 1 and a cutoff of 10s,
  // where the other kinds with a batch use 1s.
  RunCases(*cloud_, {
      {.name = "timer with a function id only: the latest tag, no retry, no queue",
       .args = Trigger({"create", "timer", "t1", "--cron-expression", "0 * * * ? *", "--invoke-function-id", "fn9",
                        "--format", "json"}),
       .out_contains = "\"name\": \"t1\"",
       .calls = {{"TriggerService/Create",
                  R"({"folder_id":"f1","name":"t1","rule":{"timer":{"cron_expression":"0 * * * ? *",)"
                  R"("invoke_function_with_retry":{"function_id":"fn9","function_tag":"$latest"}}}})"}}},
      {.name = "timer with names, retries and a dead-letter queue",
       .args = Trigger({"create", "timer", "--name", "t2", "--description", "d", "--labels", "k=v",
                        "--cron-expression", "c", "--payload", "p", "--invoke-function-name", "function-a",
                        "--invoke-function-tag", "prod", "--invoke-function-service-account-name", "robot",
                        "--retry-attempts", "10", "--dlq-queue-id", "q1", "--dlq-service-account-id", "sa9"}),
       .out_contains = "name: t2",
       .calls = {{"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"FunctionService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"function-a\""})"},
                 {"TriggerService/Create",
                  R"({"folder_id":"f1","name":"t2","description":"d","labels":{"k":"v"},"rule":{"timer":{"cron_expression":"c",)"
                  R"("payload":"p","invoke_function_with_retry":{"function_id":"fn1","function_tag":"prod","service_account_id":"sa1",)"
                  R"("retry_settings":{"retry_attempts":"10","interval":"10s"},)"
                  R"("dead_letter_queue":{"queue_id":"q1","service_account_id":"sa9"}}}}})"}}},
      {.name = "timer on a container with a path; retry interval without attempts is dropped",
       .args = Trigger({"create", "timer", "--cron-expression", "c", "--invoke-container-id", "ct1",
                        "--invoke-container-path", "/run", "--retry-interval", "1m", "--async"}),
       .out_contains = "'@type': type.googleapis.com/zarvok.cloud.serverless.triggers.v1.CreateTriggerMetadata",
       .calls = {{"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"timer":{"cron_expression":"c",)"
                  R"("invoke_container_with_retry":{"container_id":"ct1","path":"/run"}}}})"}}},
      {.name = "timer without --cron-expression",
       .args = Trigger({"create", "timer", "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "flag 'cron-expression' should be set",
       .calls = {}},
      {.name = "timer with both actions",
       .args = Trigger({"create", "timer", "--cron-expression", "c", "--invoke-function-id", "fn1",
                        "--invoke-container-id", "ct1"}),
       .exit_code = 1,
       .err_contains = "exactly one of the following conditions must be met",
       .calls = {}},
      {.name = "timer with a queue and no dead-letter account",
       .args = Trigger({"create", "timer", "--cron-expression", "c", "--invoke-function-id", "fn1",
                        "--dlq-queue-id", "q1"}),
       .exit_code = 1,
       .err_contains = "\"dlq-queue-id\" option requires a service account",
       .calls = {}},
      {.name = "a positional name and --name",
       .args = Trigger({"create", "timer", "t1", "--name", "t1", "--cron-expression", "c", "--invoke-function-id",
                        "fn1"}),
       .exit_code = 1,
       .err_contains = "positional argument",
       .calls = {}},
      {.name = "an unknown function name ends the command before create",
       .args = Trigger({"create", "timer", "--cron-expression", "c", "--invoke-function-name", "nope"}),
       .exit_code = 1,
       .check_calls = false},
      {.name = "message queue: once forms and the default batch",
       .args = Trigger({"create", "message-queue", "--queue", "q1", "--queue-service-account-name", "robot",
                        "--invoke-function-id", "fn1", "--invoke-function-service-account-id", "sa2", "--async"}),
       .out_contains = "queue_id: q1",
       .calls = {{"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"message_queue":{"queue_id":"q1","service_account_id":"sa1",)"
                  R"("batch_settings":{"size":"1","cutoff":"10s"},)"
                  R"("invoke_function":{"function_id":"fn1","function_tag":"$latest","service_account_id":"sa2"}}}})"}}},
      {.name = "message queue with both account flags",
       .args = Trigger({"create", "message-queue", "--queue", "q1", "--queue-service-account-id", "sa1",
                        "--queue-service-account-name", "robot", "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "exactly one of",
       .calls = {}},
      {.name = "message queue has no retry flags",
       .args = Trigger({"create", "message-queue", "--queue", "q1", "--queue-service-account-id", "sa1",
                        "--invoke-function-id", "fn1", "--retry-attempts", "1"}),
       .exit_code = 1,
       .calls = {}},
  });
}

// Retries and the dead-letter queue sit inside the action for the device kinds: iot-devices sends
// both within invoke_container. The iot broker case pins what is dropped without an error: -1
// attempts send no retry_settings, and a dead-letter account without a queue sends no
// dead_letter_queue, though for the timer a queue without an account is an error. A billing budget
// sends no batch_settings, and one message covers both of its ids. iot-devices and
// internet-of-things are two names for one subcommand.
TEST_F(ServerlessTriggerTest, CreateDeviceAndBudgetKinds) {
  // Object storage events are a list, not a set: three words in give three values out, in the same
  // order and with the repeated create-object kept. They are matched by exact case, and the error
  // quotes the word as typed. zvds reads its batch size as bytes with a unit, so 64kb is 64 * 1024
  // = 65536, while the plain 1000 of iot-devices is sent as 1000. For zvds the stream's account is
  // required by id or by name, and its absence is reported before any lookup.
  RunCases(*cloud_, {
      {.name = "internet of things under its alias, with a container, retries and a queue",
       .args = Trigger({"create", "iot-devices", "--registry-id", "r1", "--device-id", "d1", "--mqtt-topic", "t",
                        "--batch-size", "1000", "--invoke-container-id", "ct1",
                        "--invoke-container-service-account-id", "sa2", "--retry-attempts", "3",
                        "--dlq-queue-id", "q1", "--dlq-service-account-name", "robot", "--async"}),
       .out_contains = "CreateTriggerMetadata",
       .calls = {{"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"iot_message":{"registry_id":"r1","device_id":"d1","mqtt_topic":"t",)"
                  R"("batch_settings":{"size":"1000","cutoff":"1s"},)"
                  R"("invoke_container":{"container_id":"ct1","service_account_id":"sa2",)"
                  R"("retry_settings":{"retry_attempts":"3","interval":"10s"},)"
                  R"("dead_letter_queue":{"queue_id":"q1","service_account_id":"sa1"}}}}})"}}},
      {.name = "internet of things without --device-id",
       .args = Trigger({"create", "internet-of-things", "--registry-id", "r1", "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "flag 'device-id' should be set",
       .calls = {}},
      {.name = "iot broker with the default batch; a negative retry count sends no retry",
       .args = Trigger({"create", "iot-broker", "--broker-id", "b1", "--invoke-function-id", "fn1",
                        "--retry-attempts", "-1", "--dlq-service-account-id", "sa1", "--async"}),
       .out_contains = "CreateTriggerMetadata",
       .calls = {{"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"iot_broker_message":{"broker_id":"b1",)"
                  R"("batch_settings":{"size":"1","cutoff":"1s"},)"
                  R"("invoke_function":{"function_id":"fn1","function_tag":"$latest"}}}})"}}},
      {.name = "billing budget",
       .args = Trigger({"create", "billing-budget", "--billing-account-id", "ba1", "--budget-id", "bu1",
                        "--invoke-function-id", "fn1", "--async"}),
       .out_contains = "CreateTriggerMetadata",
       .calls = {{"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"billing_budget":{"billing_account_id":"ba1","budget_id":"bu1",)"
                  R"("invoke_function":{"function_id":"fn1","function_tag":"$latest"}}}})"}}},
      {.name = "billing budget without a budget id",
       .args = Trigger({"create", "billing-budget", "--billing-account-id", "ba1", "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "billing account and budget IDs should be set",
       .calls = {}},
      {.name = "object storage keeps the events' order and repeats",
       .args = Trigger({"create", "object-storage", "--bucket-id", "bk1", "--prefix", "in/", "--events",
                        "create-object,delete-object,create-object", "--invoke-function-id", "fn1", "--async"}),
       .out_contains = "CreateTriggerMetadata",
       .calls = {{"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"object_storage":{"event_type":[)"
                  R"("OBJECT_STORAGE_EVENT_TYPE_CREATE_OBJECT","OBJECT_STORAGE_EVENT_TYPE_DELETE_OBJECT",)"
                  R"("OBJECT_STORAGE_EVENT_TYPE_CREATE_OBJECT"],"bucket_id":"bk1","prefix":"in/",)"
                  R"("batch_settings":{"size":"1","cutoff":"1s"},)"
                  R"("invoke_function":{"function_id":"fn1","function_tag":"$latest"}}}})"}}},
      {.name = "object storage event words are case-sensitive",
       .args = Trigger({"create", "object-storage", "--bucket-id", "bk1", "--events", "Create-Object",
                        "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "invalid event type \"Create-Object\"",
       .calls = {}},
      {.name = "object storage without events",
       .args = Trigger({"create", "object-storage", "--bucket-id", "bk1", "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "at least one of event should be set",
       .calls = {}},
      {.name = "zvds with a byte size and the stream account by name",
       .args = Trigger({"create", "zvds", "--database", "db", "--stream", "s", "--batch-size", "64kb",
                        "--stream-service-account-name", "robot", "--invoke-function-id", "fn1", "--async"}),
       .out_contains = "CreateTriggerMetadata",
       .calls = {{"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"data_stream":{"database":"db","stream":"s","service_account_id":"sa1",)"
                  R"("batch_settings":{"size":"65536","cutoff":"1s"},)"
                  R"("invoke_function":{"function_id":"fn1","function_tag":"$latest"}}}})"}}},
      {.name = "zvds without a stream account",
       .args = Trigger({"create", "zvds", "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "either --stream-service-account-id or --stream-service-account-name are required",
       .calls = {}},
  });
}

// The cases with an unknown name fix the order of the lookups by expecting a single List. A
// container registry is resolved before the dead-letter account, so registry nope stops the
// command while robot is still unasked. For mail the function comes before the attachments
// account. Moving a lookup would make a failing command send other calls, and a good one send them
// in another order than its case lists. Event words belong to their kind, so create-object is
// refused for a registry though object storage accepts it.
TEST_F(ServerlessTriggerTest, CreateRegistryLoggingAndMail) {
  // Logging filters are treated as sets, in contrast to events. Resource types B,a become a and b;
  // the levels INFO,info and Error, from two uses of the flag, become ERROR and INFO, with the
  // repeat merged, the order sorted and the enum names sent. The error for Verbose quotes it in
  // lower case. Levels are checked before the log group is looked up, so that case expects no
  // call. Mail sends attachments_bucket when the bucket has an account: bk1 alone still creates
  // the trigger, without that field.
  RunCases(*cloud_, {
      {.name = "container registry by name, events in the given order, a dead-letter queue",
       .args = Trigger({"create", "container-registry", "--registry-name", "main", "--image-name", "app",
                        "--events", "delete-image-tag", "--events", "create-image", "--invoke-function-id", "fn1",
                        "--dlq-queue-id", "q1", "--dlq-service-account-name", "robot", "--async"}),
       .out_contains = "CreateTriggerMetadata",
       .calls = {{"RegistryService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"main\""})"},
                 {"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"container_registry":{"event_type":[)"
                  R"("CONTAINER_REGISTRY_EVENT_TYPE_DELETE_IMAGE_TAG","CONTAINER_REGISTRY_EVENT_TYPE_CREATE_IMAGE"],)"
                  R"("registry_id":"cr1","image_name":"app","batch_settings":{"size":"1","cutoff":"1s"},)"
                  R"("invoke_function":{"function_id":"fn1","function_tag":"$latest",)"
                  R"("dead_letter_queue":{"queue_id":"q1","service_account_id":"sa1"}}}}})"}}},
      {.name = "container registry with both registry flags",
       .args = Trigger({"create", "container-registry", "--registry-id", "cr1", "--registry-name", "main",
                        "--events", "create-image", "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--registry-id' or '--registry-name' should be set, but '--registry-id' and "
                       "'--registry-name' are set",
       .calls = {}},
      {.name = "an unknown registry ends the command before the dead-letter account is looked up",
       .args = Trigger({"create", "container-registry", "--registry-name", "nope", "--events", "create-image",
                        "--invoke-function-id", "fn1", "--dlq-queue-id", "q1", "--dlq-service-account-name", "robot"}),
       .exit_code = 1,
       .calls = {{"RegistryService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"nope\""})"}}},
      {.name = "an unknown function ends the command before the attachments account is looked up",
       .args = Trigger({"create", "mail", "--attachements-service-account-name", "robot", "--invoke-function-name",
                        "nope"}),
       .exit_code = 1,
       .calls = {{"FunctionService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"nope\""})"}}},
      {.name = "container registry with an object storage event",
       .args = Trigger({"create", "container-registry", "--registry-id", "cr1", "--events", "create-object",
                        "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "invalid event type \"create-object\"",
       .calls = {}},
      {.name = "logging: the log group by name; resources and levels as sorted lower-case sets",
       .args = Trigger({"create", "logging", "lt", "--log-group-name", "app-logs", "--resource-types", "B,a",
                        "--resource-ids", "r1", "--stream-names", "S", "--log-levels", "INFO,info", "--log-levels",
                        "Error", "--invoke-container-id", "ct1", "--retry-attempts", "2", "--async"}),
       .out_contains = "CreateTriggerMetadata",
       .calls = {{"LogGroupService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"app-logs\""})"},
                 {"TriggerService/Create",
                  R"({"folder_id":"f1","name":"lt","rule":{"logging":{"log_group_id":"lg1","resource_type":["a","b"],)"
                  R"("resource_id":["r1"],"stream_name":["s"],"levels":["ERROR","INFO"],)"
                  R"("batch_settings":{"size":"1","cutoff":"1s"},)"
                  R"("invoke_container":{"container_id":"ct1","retry_settings":{"retry_attempts":"2","interval":"10s"}}}}})"}}},
      {.name = "logging with an unknown level fails before any lookup",
       .args = Trigger({"create", "logging", "--log-group-name", "app-logs", "--log-levels", "info,Verbose",
                        "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "unknown log level \"verbose\"",
       .calls = {}},
      {.name = "logging without a log group",
       .args = Trigger({"create", "logging", "--invoke-function-id", "fn1"}),
       .exit_code = 1,
       .err_contains = "either --log-group-id or --log-group-name are required",
       .calls = {}},
      {.name = "mail: a bucket without an account sends no attachments bucket",
       .args = Trigger({"create", "mail", "--attachements-bucket", "bk1", "--invoke-function-id", "fn1", "--async"}),
       .out_contains = "CreateTriggerMetadata",
       .calls = {{"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"mail":{"batch_settings":{"size":"1","cutoff":"1s"},)"
                  R"("invoke_function":{"function_id":"fn1","function_tag":"$latest"}}}})"}}},
      {.name = "mail: a bucket with its account by name",
       .args = Trigger({"create", "mail", "--attachements-bucket", "bk1", "--attachements-service-account-name",
                        "robot", "--invoke-function-name", "function-a", "--async"}),
       .out_contains = "CreateTriggerMetadata",
       .calls = {{"FunctionService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"function-a\""})"},
                 {"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"TriggerService/Create",
                  R"({"folder_id":"f1","rule":{"mail":{"batch_settings":{"size":"1","cutoff":"1s"},)"
                  R"("attachments_bucket":{"bucket_id":"bk1","service_account_id":"sa1"},)"
                  R"("invoke_function":{"function_id":"fn1","function_tag":"$latest"}}}})"}}},
  });
}

// A path enters the mask because its flag was given, not because its value is non-empty. With an
// empty --description the mask is description,name, but the body has just the name, since proto3
// JSON leaves an empty string out; the path in the mask is what asks for clearing. The mask is
// sorted, although --new-name came first. Without any such flag the command fails before it even
// resolves trigger-a.
TEST_F(ServerlessTriggerTest, UpdateNamesAndLabels) {
  // The second case renames tr1, so the third addresses it by --id: the name trigger-a would no
  // longer be found. Its --labels b=2 is sent as given, without a Get to read the old labels,
  // which is what sets it apart from add-labels.
  RunCases(*cloud_, {
      {.name = "nothing to update: no call",
       .args = Trigger({"update", "trigger-a"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "a new name and an empty description, the trigger by name",
       .args = Trigger({"update", "trigger-a", "--new-name", "renamed", "--description", "", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"TriggerService/Get", R"({"trigger_id":"trigger-a"})"},
                 {"TriggerService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"trigger-a\""})"},
                 {"TriggerService/Update", R"({"trigger_id":"tr1","update_mask":"description,name","name":"renamed"})"}}},
      {.name = "labels replace the map; an id is used unchanged",
       .args = Trigger({"update", "--id", "tr1", "--labels", "b=2", "--format", "json"}),
       .out_contains = "\"b\": \"2\"",
       .calls = {{"TriggerService/Update", R"({"trigger_id":"tr1","update_mask":"labels","labels":{"b":"2"}})"}}},
  });
  // Copied into a typed message so the fields can be read by name. Find's result is dereferenced
  // straight away, which relies on tr1 still being stored; the cases above update it and never
  // delete it.
  tr::Trigger stored;
  stored.CopyFrom(*cloud_->Find(kTriggers, "tr1"));
  // The labels case ran after the rename with a mask of labels alone, so the new name surviving
  // shows that fields outside the mask are left as they were.
  EXPECT_EQ(stored.name(), "renamed");
  // Replaced, not merged: the seeded a=1 is gone and b=2 is left. A merge would make this 2.
  EXPECT_EQ(stored.labels().size(), 1u);
}

// Each changed field gives a mask path of rule, kind and field in camelCase, such as
// rule.timer.cronExpression, while the body uses snake_case names for the same fields. The paths
// are sorted whatever the order of the flags. A timer puts its function under
// invokeFunctionWithRetry, iot-devices under invokeFunction; with the wrong member the mask would
// name a path the body does not fill. Retries and the dead-letter queue are named as whole
// messages: 3 attempts give the path retrySettings and a body with the default interval 10s.
TEST_F(ServerlessTriggerTest, UpdateKinds) {
  // The body may hold more than the mask names. Kinds with a batch send batch_settings with
  // defaults even when no batch flag was given, and iot-devices sends function_tag $latest beside
  // a function id. Neither path is then in the mask, so by field mask rules these values ask for
  // no change. Once --new-batch-size 5 is given, the batchSettings path appears and the cutoff 1s
  // goes with it. Lookups keep an order here too: trigger-b is resolved before its function, and
  // the unknown log group stops the command before function-a is searched.
  RunCases(*cloud_, {
      {.name = "timer: one path, no action",
       .args = Trigger({"update", "timer", "--id", "tr1", "--new-cron-expression", "0 0 * * ? *", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.timer.cronExpression",)"
                  R"("rule":{"timer":{"cron_expression":"0 0 * * ? *"}}})"}}},
      {.name = "timer: a function by name with a tag, under the with-retry member",
       .args = Trigger({"update", "timer", "trigger-b", "--new-invoke-function-name", "function-a",
                        "--new-invoke-function-tag", "prod", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"TriggerService/Get", R"({"trigger_id":"trigger-b"})"},
                 {"TriggerService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"trigger-b\""})"},
                 {"FunctionService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"function-a\""})"},
                 {"TriggerService/Update",
                  R"({"trigger_id":"tr2","update_mask":"rule.timer.invokeFunctionWithRetry.functionId,)"
                  R"(rule.timer.invokeFunctionWithRetry.functionTag",)"
                  R"("rule":{"timer":{"invoke_function_with_retry":{"function_id":"fn1","function_tag":"prod"}}}})"}}},
      {.name = "message queue: the account by name, the container in its once form",
       .args = Trigger({"update", "message-queue", "--id", "tr1", "--new-queue-service-account-name", "robot",
                        "--new-invoke-container-id", "ct1", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.messageQueue.invokeContainer.containerId,)"
                  R"(rule.messageQueue.serviceAccountId","rule":{"message_queue":{"service_account_id":"sa1",)"
                  R"("batch_settings":{"size":"1","cutoff":"10s"},"invoke_container":{"container_id":"ct1"}}}})"}}},
      {.name = "message queue: both account flags are refused, not sent as an empty account",
       .args = Trigger({"update", "message-queue", "--id", "tr1", "--new-queue-service-account-id", "sa1",
                        "--new-queue-service-account-name", "robot"}),
       .exit_code = 1,
       .err_contains = "only one of --new-queue-service-account-id or --new-queue-service-account-name should be "
                       "passed",
       .calls = {}},
      {.name = "message queue takes no retry flags",
       .args = Trigger({"update", "message-queue", "--id", "tr1", "--new-function-retry-attempts", "2"}),
       .exit_code = 1,
       .calls = {}},
      {.name = "iot devices: retries and a dead-letter queue go with the function",
       .args = Trigger({"update", "iot-devices", "--id", "tr1", "--new-device-id", "d2", "--new-invoke-function-id",
                        "fn1", "--new-function-retry-attempts", "3", "--new-function-dlq-queue-id", "q1",
                        "--new-function-dlq-service-account-name", "robot", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.iotMessage.deviceId,)"
                  R"(rule.iotMessage.invokeFunction.deadLetterQueue,rule.iotMessage.invokeFunction.functionId,)"
                  R"(rule.iotMessage.invokeFunction.retrySettings","rule":{"iot_message":{"device_id":"d2",)"
                  R"("batch_settings":{"size":"1","cutoff":"1s"},"invoke_function":{"function_id":"fn1",)"
                  R"("function_tag":"$latest","retry_settings":{"retry_attempts":"3","interval":"10s"},)"
                  R"("dead_letter_queue":{"queue_id":"q1","service_account_id":"sa1"}}}}})"}}},
      {.name = "iot broker with both actions",
       .args = Trigger({"update", "iot-broker", "--id", "tr1", "--new-invoke-function-name", "function-a",
                        "--new-invoke-container-id", "ct1"}),
       .exit_code = 1,
       .err_contains = "max one of the following conditions must be met",
       .calls = {}},
      {.name = "object storage: an unknown event is sent as unspecified",
       .args = Trigger({"update", "object-storage", "--id", "tr1", "--new-events", "create-object,bogus", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.objectStorage.eventType","rule":{"object_storage":)"
                  R"({"event_type":["OBJECT_STORAGE_EVENT_TYPE_CREATE_OBJECT","OBJECT_STORAGE_EVENT_TYPE_UNSPECIFIED"],)"
                  R"("batch_settings":{"size":"1","cutoff":"1s"}}}})"}}},
      {.name = "container registry: the registry by name",
       .args = Trigger({"update", "container-registry", "--id", "tr1", "--new-registry-name", "main",
                        "--new-batch-size", "5", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"RegistryService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"main\""})"},
                 {"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.containerRegistry.batchSettings,)"
                  R"(rule.containerRegistry.registryId","rule":{"container_registry":{"registry_id":"cr1",)"
                  R"("batch_settings":{"size":"5","cutoff":"1s"}}}})"}}},
      {.name = "container registry with both registry flags",
       .args = Trigger({"update", "container-registry", "--id", "tr1", "--new-registry-id", "cr1",
                        "--new-registry-name", "main"}),
       .exit_code = 1,
       .err_contains = "only one of --new-registry-id or --new-registry-name should be passed",
       .calls = {}},
      {.name = "logging: resource types as a set; no levels unless given",
       .args = Trigger({"update", "logging", "--id", "tr1", "--new-resource-types", "B,a,b", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.logging.resourceType","rule":{"logging":)"
                  R"({"resource_type":["a","b"],"batch_settings":{"size":"1","cutoff":"1s"}}}})"}}},
      {.name = "logging: a new log group by name and levels",
       .args = Trigger({"update", "logging", "--id", "tr1", "--new-log-group-name", "app-logs", "--new-log-levels",
                        "warn,Trace", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"LogGroupService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"app-logs\""})"},
                 {"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.logging.levels,rule.logging.logGroupId",)"
                  R"("rule":{"logging":{"log_group_id":"lg1","levels":["TRACE","WARN"],)"
                  R"("batch_settings":{"size":"1","cutoff":"1s"}}}})"}}},
      {.name = "an unknown log group ends the command before the function is looked up",
       .args = Trigger({"update", "logging", "--id", "tr1", "--new-log-group-name", "nope",
                        "--new-invoke-function-name", "function-a"}),
       .exit_code = 1,
       .calls = {{"LogGroupService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"nope\""})"}}},
      {.name = "logging with an unknown level",
       .args = Trigger({"update", "logging", "--id", "tr1", "--new-log-levels", "loud"}),
       .exit_code = 1,
       .err_contains = "unknown log level \"loud\"",
       .calls = {}},
      {.name = "zvds: a byte size in the batch settings",
       .args = Trigger({"update", "zvds", "--id", "tr1", "--new-batch-size", "64kb", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.dataStream.batchSettings","rule":{"data_stream":)"
                  R"({"batch_settings":{"size":"65536","cutoff":"1s"}}}})"}}},
      {.name = "billing budget: the budget alone",
       .args = Trigger({"update", "billing-budget", "--id", "tr1", "--new-budget-id", "bu2", "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.billingBudget.budgetId",)"
                  R"("rule":{"billing_budget":{"budget_id":"bu2"}}})"}}},
      {.name = "mail: the function's retry flag beside a container is refused, not sent under the function's path",
       .args = Trigger({"update", "mail", "--id", "tr1", "--new-invoke-container-id", "ct1",
                        "--new-function-retry-attempts", "2"}),
       .exit_code = 1,
       .err_contains = "'--new-invoke-function-id' or '--new-invoke-function-name' should be set with "
                       "'--new-function-retry-attempts'",
       .calls = {}},
  });
}

// The refusals expect an empty call list, and the one accepted case shows the shape they protect,
// with functionId, functionTag and serviceAccountId all in the mask and all filled in the body.
// Most refusals come from the helper below; the first three have texts of their own and are
// written out in full.
TEST_F(ServerlessTriggerTest, UpdateRetryAndDeadLetterRules) {
  // A flag that shapes an action, its retries or its dead-letter queue,
  // given without the flags that build that message, would send its path
  // with nothing under it and clear what is stored: it is refused, in every
  // kind, naming what it needs.
  const std::string function = "'--new-invoke-function-id' or '--new-invoke-function-name' should be set with ";
  // Both strings are the front half of an error; a case adds the quoted flag that was refused, as
  // in container + "'--new-invoke-container-path'".
  const std::string container = "'--new-invoke-container-id' or '--new-invoke-container-name' should be set with ";
  // Builds a failing case from the arguments after update. The first of them is the kind, so
  // {"zvds", "--new-function-retry-attempts", "3"} runs as serverless trigger update zvds
  // --new-function-retry-attempts 3 --id tr1 --folder-id f1.
  const auto refused = [](std::vector<std::string> args, std::string err) {
    // The name is made of the command's own words, such as update object-storage
    // --new-invoke-function-tag v2, so each row can be recognised without a hand-written title.
    std::string name = "update";
    for (const auto& arg : args) name += " " + arg;
    std::vector<std::string> all = {"update"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--id", "tr1"});
    // Designated initializers must follow the order in which CliCase declares its members, so a
    // further field has to be slotted in at its place. err is a by-value parameter and can be
    // moved, as it is not used again.
    return CliCase{.name = name,
                   .args = Trigger(all),
                   .exit_code = 1,
                   .err_contains = std::move(err),
                   .calls = {}};
  };
  // Flags depend on each other in steps: an account, tag or path needs the function or container
  // itself, a retry interval needs the attempts, and a dead-letter account needs the queue. A
  // function queue given on its own is reported as lacking its account, not its function. With
  // both account flags but no function, the message names the id flag rather than the clash. In
  // the last case the function and its queue q1 with sa7 are complete; q2 has neither a container
  // nor an account, and the missing container is what is reported.
  RunCases(*cloud_, {
      {.name = "a function queue without its account",
       .args = Trigger({"update", "mail", "--id", "tr1", "--new-function-dlq-queue-id", "q1"}),
       .exit_code = 1,
       .err_contains = "DLQ options requires a service account name or id\nexactly one of "
                       "'--new-function-dlq-service-account-id' or '--new-function-dlq-service-account-name' should "
                       "be set, but nothing is set",
       .calls = {}},
      {.name = "a container queue without its account",
       .args = Trigger({"update", "mail", "--id", "tr1", "--new-container-dlq-queue-id", "q1"}),
       .exit_code = 1,
       .err_contains = "DLQ option requires a service account name or id\n",
       .calls = {}},
      {.name = "both retry pairs",
       .args = Trigger({"update", "timer", "--id", "tr1", "--new-function-retry-attempts", "2",
                        "--new-container-retry-interval", "20s"}),
       .exit_code = 1,
       .err_contains = "max one of the following conditions must be met",
       .calls = {}},
      {.name = "the function's account and tag go with the function they change",
       .args = Trigger({"update", "timer", "--id", "tr1", "--new-invoke-function-id", "fn1",
                        "--new-invoke-function-service-account-id", "sa1", "--new-invoke-function-tag", "v2",
                        "--async"}),
       .out_contains = "UpdateTriggerMetadata",
       .calls = {{"TriggerService/Update",
                  R"({"trigger_id":"tr1","update_mask":"rule.timer.invokeFunctionWithRetry.functionId,)"
                  R"(rule.timer.invokeFunctionWithRetry.functionTag,rule.timer.invokeFunctionWithRetry.serviceAccountId",)"
                  R"("rule":{"timer":{"invoke_function_with_retry":{"function_id":"fn1","function_tag":"v2",)"
                  R"("service_account_id":"sa1"}}}})"}}},
      refused({"timer", "--new-invoke-function-service-account-id", "sa1"},
              function + "'--new-invoke-function-service-account-id'"),
      refused({"internet-of-things", "--new-invoke-function-service-account-name", "robot"},
              function + "'--new-invoke-function-service-account-name'"),
      refused({"object-storage", "--new-invoke-function-tag", "v2"}, function + "'--new-invoke-function-tag'"),
      refused({"iot-broker", "--new-invoke-container-service-account-id", "sa1"},
              container + "'--new-invoke-container-service-account-id'"),
      refused({"billing-budget", "--new-invoke-container-path", "/run"}, container + "'--new-invoke-container-path'"),
      refused({"logging", "--new-function-dlq-service-account-id", "sa1"},
              function + "'--new-function-dlq-service-account-id'"),
      refused({"zvds", "--new-function-retry-attempts", "3"}, function + "'--new-function-retry-attempts'"),
      refused({"container-registry", "--new-container-retry-interval", "20s"},
              container + "'--new-container-retry-interval'"),
      refused({"message-queue", "--new-invoke-function-service-account-id", "sa1",
               "--new-invoke-function-service-account-name", "robot"},
              function + "'--new-invoke-function-service-account-id'"),
      refused({"message-queue", "--new-invoke-container-path", "/run"}, container + "'--new-invoke-container-path'"),
      // The retries and the queue of a named action are whole messages,
      // built from the attempts and the queue.
      refused({"timer", "--new-invoke-function-id", "fn1", "--new-function-retry-interval", "30s"},
              "'--new-function-retry-attempts' should be set with '--new-function-retry-interval'"),
      refused({"mail", "--new-invoke-container-id", "ct1", "--new-container-dlq-service-account-name", "robot"},
              "'--new-container-dlq-queue-id' should be set with '--new-container-dlq-service-account-name'"),
      // Both queues beside a function: the container's has no action.
      refused({"timer", "--new-function-dlq-queue-id", "q1", "--new-container-dlq-queue-id", "q2",
               "--new-function-dlq-service-account-id", "sa7", "--new-invoke-function-id", "fn1"},
              container + "'--new-container-dlq-queue-id'"),
  });
}

// The help lists a kind's own pair among its flags and --async before the
// trigger's --id and --name.
TEST_F(ServerlessTriggerTest, FlagOrderInHelp) {
  // A row lists flags in the order the help must show them. It need not list all: flags in between
  // are skipped by the search. The trailing space in "--stream ", "--new-queue " or "--id "
  // matters, since without it "--stream" would also match the start of --stream-service-account-id
  // and the check would say less.
  const struct {
    std::vector<std::string> command;
    std::vector<std::string> flags;
  } kCases[] = {
      {{"create", "zvds"}, {"--stream ", "--stream-service-account-id", "--batch-size", "--invoke-function-id"}},
      {{"create", "mail"}, {"--attachements-bucket", "--attachements-service-account-id", "--batch-size"}},
      {{"update", "message-queue"},
       {"--labels", "--new-queue ", "--new-queue-service-account-id", "--new-batch-size", "--new-invoke-function-id",
        "--async", "--id ", "--name "}},
      {{"update", "logging"}, {"--labels", "--new-log-group-id", "--new-resource-ids", "--new-container-dlq-queue-id",
                               "--new-function-dlq-service-account-id", "--async", "--id "}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"serverless", "trigger"};
    args.insert(args.end(), c.command.begin(), c.command.end());
    args.push_back("--help");
    // The last word is enough to identify the row, since zvds, mail, message-queue and logging are
    // all different; a second row for the same kind would need the verb as well.
    SCOPED_TRACE(c.command.back());
    const RunResult run = RunCase(*cloud_, {.args = args});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    size_t at = 0;
    for (const auto& flag : c.flags) {
      // The six spaces tie the match to the flag column: a mention within a description, after a
      // single space, is not taken for the flag's own line. Searching from at makes a flag that
      // stands too early count as missing.
      const size_t next = run.out.find("      " + flag, at);
      ASSERT_NE(next, std::string::npos) << flag << " out of place in\n" << run.out;
      // Stays at the match itself. The next flag cannot match at the same spot, because neither of
      // two neighbouring flags in a row is a prefix of the other.
      at = next;
    }
  }
}

}  // namespace
}  // namespace oru::testing
