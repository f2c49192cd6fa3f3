// The rules and masks of the serverless, logging and secret schemas where
// they differ from the common ones: map keys and values at their own paths,
// byte limits of bytes fields and of a struct's encoding, the oneofs that
// demand a choice with their paths, duration bounds in whole seconds,
// repeated enumerations; and what the payload log hides, the inline
// function package included.
#include <google/protobuf/util/time_util.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/logutil/hide.h"
#include "pkg/logutil/hide_message.h"
#include "tests/support/rule_cases.h"
#include "zarvok/cloud/logging/v1/log_group.pb.h"
#include "zarvok/cloud/logging/v1/log_ingestion_service.pb.h"
#include "zarvok/cloud/logging/v1/log_reading_service.pb.h"
#include "zarvok/cloud/logging/v1/sink_service.pb.h"
#include "zarvok/cloud/safebin/v1/secret_service.pb.h"
#include "zarvok/cloud/serverless/apigateway/v1/apigateway_service.pb.h"
#include "zarvok/cloud/serverless/apigateway/websocket/v1/connection_service.pb.h"
#include "zarvok/cloud/serverless/containers/v1/container_service.pb.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.pb.h"
#include "zarvok/cloud/serverless/mdbproxy/v1/proxy_service.pb.h"
#include "zarvok/cloud/serverless/triggers/v1/trigger_service.pb.h"

namespace {

namespace fn = zarvok::cloud::serverless::functions::v1;
namespace ct = zarvok::cloud::serverless::containers::v1;
namespace gw = zarvok::cloud::serverless::apigateway::v1;
namespace ws = zarvok::cloud::serverless::apigateway::websocket::v1;
namespace px = zarvok::cloud::serverless::mdbproxy::v1;
namespace tr = zarvok::cloud::serverless::triggers::v1;
namespace lg = zarvok::cloud::logging::v1;
namespace sb = zarvok::cloud::safebin::v1;
using google::protobuf::util::TimeUtil;
using oru::testing::MakeRow;

// Built once as a std::string so that it compares by content with both text and bytes fields,
// which C++ protobuf returns as std::string.
const std::string kHidden(pkg::logutil::kHiddenText);

// A version request that every rule accepts, its package inline.
void ValidVersion(fn::CreateFunctionVersionRequest& r) {
  // Works as a baseline: a case calls it first on a fresh request and then changes what it tests,
  // so that the violations it expects come from that change. Nothing is cleared here, and fields
  // set earlier by a caller would stay.
  r.set_function_id("function-1");
  r.set_runtime("python");
  r.set_entrypoint("main.handler");
  r.mutable_resources()->set_memory(134217728);
  r.mutable_execution_timeout()->set_seconds(3);
  // Chooses the content member of the package_source oneof. A case that later picks another member
  // or clears the oneof drops this value.
  r.set_content("zip");
}

// Each row holds a title, a message filled by the lambda given to MakeRow, and the violations
// expected, written in report order. An empty list means that the message must pass. A row may
// carry a fourth list, the mask paths, as one in the Triggers test does.
TEST(ServerlessRules, FunctionVersions) {
  oru::testing::RunRuleCases({
      {"an environment key at its entry, a long value at the map",
       MakeRow<fn::CreateFunctionVersionRequest>([](auto& r) {
         // Three entries share one map. The key 1ABC starts with a digit, so its violation carries
         // the key in the path. LONG has 4097 characters and is reported at the map itself,
         // without its key. FULL has exactly 4096 and adds nothing, which shows that the limit is
         // inclusive.
         ValidVersion(r);
         (*r.mutable_environment())["1ABC"] = "x";
         (*r.mutable_environment())["LONG"] = std::string(4097, 'v');
         (*r.mutable_environment())["FULL"] = std::string(4096, 'v');
       }),
       {"environment[1ABC]: Field does not match the pattern /[a-zA-Z][a-zA-Z0-9_]*/",
        "environment: Length must be less than or equal to 4096"}},
      {"content counts bytes: one over the limit",
       MakeRow<fn::CreateFunctionVersionRequest>([](auto& r) {
         ValidVersion(r);
         // 50 * 1024 * 1024 is 52428800, so this value is one byte too long. The next row takes
         // off that byte and must pass; the two together fix the limit from both sides.
         r.set_content(std::string(52428801, 'z'));
       }),
       {"content: Length must be less than or equal to 52428800"}},
      {"content at the limit passes",
       MakeRow<fn::CreateFunctionVersionRequest>([](auto& r) {
         ValidVersion(r);
         r.set_content(std::string(52428800, 'z'));
       }),
       {}},
      {"an empty content that is set is the chosen source",
       MakeRow<fn::CreateFunctionVersionRequest>([](auto& r) {
         ValidVersion(r);
         // A oneof records which member was set, not whether its value is empty. This call
         // replaces the baseline text with nothing, yet content stays the chosen member, so the
         // rule that demands a choice is met.
         r.set_content("");
       }),
       {}},
      {"no package source: the last violation",
       MakeRow<fn::CreateFunctionVersionRequest>([](auto& r) {
         ValidVersion(r);
         // Undoes the choice made by ValidVersion, leaving the oneof with no member. The overlong
         // description, 257 characters against 256, is there to show the order: field rules report
         // first and the oneof after them, though other members of the request were filled in
         // validly.
         r.clear_package_source();
         r.set_description(std::string(257, 'd'));
       }),
       {"description: Length must be in the range of 0 to 256", "package_source: One of the options must be selected"}},
      {"a package is checked as a package",
       MakeRow<fn::CreateFunctionVersionRequest>([](auto& r) {
         ValidVersion(r);
         // Calling the mutable accessor is enough to switch the oneof: content is dropped and an
         // empty package takes its place. The choice is then made, so the violations move inside
         // the package and carry its name as a prefix.
         r.mutable_package();
       }),
       {"package.bucket_name: Field is required", "package.object_name: Field is required"}},
      {"an asynchronous target must be chosen",
       MakeRow<fn::CreateFunctionVersionRequest>([](auto& r) {
         ValidVersion(r);
         // The success target is present but chooses nothing, so its own oneof is reported. The
         // failure target on the next line does choose a kind and leaves it empty, so there the
         // report goes one level deeper, to the two required fields.
         r.mutable_async_invocation_config()->mutable_success_target();
         r.mutable_async_invocation_config()->mutable_failure_target()->mutable_zvmq_target();
       }),
       {"async_invocation_config.success_target.target: One of the options must be selected",
        "async_invocation_config.failure_target.zvmq_target.queue_arn: Field is required",
        "async_invocation_config.failure_target.zvmq_target.service_account_id: Field is required"}},
      {"a version list needs one of its scopes, after its other rules",
       MakeRow<fn::ListFunctionsVersionsRequest>([](auto& r) { r.set_page_size(1001); }),
       {"page_size: Value must be in the range of 0 to 1000", "id: One of the options must be selected"}},
  });
}

TEST(ServerlessRules, ContainersGatewaysAndConnections) {
  // Builds a row that differs from its siblings in the canary alone. The inner lambda captures by
  // value, so it holds its own weight and flag whether MakeRow runs it at once or later.
  auto gateway = [](int64_t weight, bool variables) {
    return MakeRow<gw::CreateApiGatewayRequest>([=](auto& r) {
      r.set_folder_id("folder-1");
      // The specification is set, though to an empty text, and the passing rows show that this is
      // enough. The canary rules are then the sole source of violations in these rows.
      r.set_openapi_spec("");
      r.mutable_canary()->set_weight(weight);
      // Without the flag the map stays empty while the canary itself is present because its weight
      // was set. That is what brings out the rule on the number of elements; with weight 150 both
      // rules fail and the weight comes first.
      if (variables) (*r.mutable_canary()->mutable_variables())["stage"].set_string_value("canary");
    });
  };
  // The second argument is the number of bytes sent. The limit is 128 * 1024 = 131072, which
  // passes, while 131073 fails. With 0 the field counts as missing, and the required rule reports
  // it without a second violation about length.
  auto send = [](const std::string& id, size_t bytes) {
    return MakeRow<ws::SendToConnectionRequest>([=](auto& r) {
      r.set_connection_id(id);
      r.set_data(std::string(bytes, 'd'));
    });
  };
  oru::testing::RunRuleCases({
      {"canary weight 0 passes", gateway(0, true), {}},
      {"canary weight 99 passes", gateway(99, true), {}},
      {"canary weight 100 fails", gateway(100, true), {"canary.weight: Value must be in the range of 0 to 99"}},
      {"canary weight -1 fails", gateway(-1, true), {"canary.weight: Value must be in the range of 0 to 99"}},
      {"a canary needs variables, the weight reported first",
       gateway(150, false),
       {"canary.weight: Value must be in the range of 0 to 99",
        "canary.variables: Number of elements must be greater than 0"}},
      {"an update without a specification",
       MakeRow<gw::UpdateApiGatewayRequest>([](auto& r) {
         r.set_api_gateway_id("gateway-1");
         r.set_name("gateway-2");
         // The request's own mask names just the name, yet the specification is still demanded:
         // the oneof rule looks at the request as it stands.
         r.mutable_update_mask()->add_paths("name");
       }),
       {"spec: One of the options must be selected"}},
      {"data at its byte limit", send("connection-1", 131072), {}},
      {"data over its byte limit", send("connection-1", 131073), {"data: Length must be less than or equal to 131072"}},
      {"empty data: required only", send("connection-1", 0), {"data: Field is required"}},
      {"nothing set: the connection first",
       send("", 0),
       {"connection_id: Field is required", "data: Field is required"}},
      {"a revision needs resources and an image; the time-out counts whole seconds",
       MakeRow<ct::DeployContainerRevisionRequest>([](auto& r) {
         r.set_container_id("container-1");
         // One second over the limit of 600. The expected list puts the time-out between the two
         // missing messages, so it also fixes the order in which they are reported.
         r.mutable_execution_timeout()->set_seconds(601);
       }),
       {"resources: Field is required", "execution_timeout: Value must be less than or equal to 600s",
        "image_spec: Field is required"}},
      {"600 seconds and a fraction pass",
       MakeRow<ct::DeployContainerRevisionRequest>([](auto& r) {
         r.set_container_id("container-1");
         r.mutable_resources()->set_memory(134217728);
         // The one violation expected in this row comes from the environment key _X set below, not
         // from the time-out: the pattern wants a letter first, and an underscore may only follow.
         // The path runs through image_spec because the map lives in the image.
         r.mutable_image_spec()->set_image_url("registry.example.com/image-1");
         (*r.mutable_image_spec()->mutable_environment())["_X"] = "1";
         // The bound is compared with the seconds part alone. 600 seconds and 999999999
         // nanoseconds, the largest fraction a Duration may hold, is nearly 601 seconds and still
         // counts as 600.
         r.mutable_execution_timeout()->set_seconds(600);
         r.mutable_execution_timeout()->set_nanos(999999999);
       }),
       {"image_spec.environment[_X]: Field does not match the pattern /[a-zA-Z][a-zA-Z0-9_]*/"}},
      {"a proxy target must name its database kind",
       MakeRow<px::CreateProxyRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // An empty target is present, so the violation is about the oneof inside it. The path
         // ends in the name of the oneof, mdb, since no member has been chosen that could be
         // named.
         r.mutable_target();
       }),
       {"target.mdb: One of the options must be selected"}},
      {"a ClickHouse user takes no hyphen",
       MakeRow<px::CreateProxyRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         auto* ch = r.mutable_target()->mutable_clickhouse();
         ch->set_cluster_id("cluster-1");
         // The pattern has to cover the whole value: a search for a matching part would accept any
         // text, because the expression also matches nothing at all. The cluster and database
         // names contain hyphens too and are accepted, so this character rule belongs to the user.
         ch->set_user("user-1");
         ch->set_db("db-1");
       }),
       {"target.clickhouse.user: Field does not match the pattern /[a-zA-Z0-9_]*/"}},
  });
}

TEST(ServerlessRules, Triggers) {
  // Fills in a complete timer rule, schedule and action both. In the row that uses it, the mask
  // names rule.logging, another member of the same oneof, so the timer is left out of the check
  // and the rule appears to have no kind. The trigger's folder and name are unset there, and no
  // violation is expected for them.
  auto timer = [](auto& rule) {
    rule.mutable_timer()->set_cron_expression("0 * * * ? *");
    rule.mutable_timer()->mutable_invoke_function()->set_function_id("function-1");
  };
  oru::testing::RunRuleCases({
      {"a rule without a kind",
       MakeRow<tr::CreateTriggerRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // The path rule.rule is the field followed by a oneof of the same name inside it.
         r.mutable_rule();
       }),
       {"rule.rule: One of the options must be selected"}},
      {"a timer without an action",
       MakeRow<tr::Trigger>([](auto& t) {
         t.set_folder_id("folder-1");
         t.set_name("trigger-1");
         // The schedule alone makes timer the chosen kind, which satisfies the outer oneof. What
         // is left to report is the inner one, the action.
         t.mutable_rule()->mutable_timer()->set_cron_expression("0 * * * ? *");
       }),
       {"rule.timer.action: One of the options must be selected"}},
      {"a mask naming another kind masks the timer out",
       MakeRow<tr::Trigger>([&](auto& t) { timer(*t.mutable_rule()); }),
       {"rule.rule: One of the options must be selected"},
       {"rule.logging"}},
      {"event types: one at least, each declared",
       MakeRow<tr::Trigger::Rule>([](auto& rule) {
         auto* os = rule.mutable_object_storage();
         os->add_event_type(tr::Trigger::OBJECT_STORAGE_EVENT_TYPE_CREATE_OBJECT);
         // The cast puts a number into the list that the enumeration does not declare. Elements
         // are checked one by one and the path carries the index: the first is declared and
         // silent, the second is reported as [1].
         os->add_event_type(static_cast<tr::Trigger::ObjectStorageEventType>(4));
         os->mutable_invoke_function()->set_function_id("function-1");
       }),
       {"object_storage.event_type[1]: Invalid enum value"}},
      {"a queue's visibility time-out counts whole seconds",
       MakeRow<tr::Trigger::Rule>([](auto& rule) {
         auto* mq = rule.mutable_message_queue();
         mq->set_queue_id("queue-1");
         mq->set_service_account_id("account-1");
         // A cutoff of zero seconds is still a present message, and this row expects no violation
         // for it.
         mq->mutable_batch_settings()->mutable_cutoff()->set_seconds(0);
         // 12 * 3600 is 43200, so this is one second more than the limit.
         mq->mutable_visibility_timeout()->set_seconds(43201);
         mq->mutable_invoke_function()->set_function_id("function-1");
       }),
       {"message_queue.visibility_timeout: Value must be less than or equal to 43200s"}},
      {"a logging rule needs its batching and an action",
       MakeRow<tr::Trigger::Rule>([](auto& rule) { rule.mutable_logging()->add_stream_name(""); }),
       {"logging.batch_settings: Field is required", "logging.action: One of the options must be selected"}},
      {"retries: attempts from 1, intervals from 10 seconds",
       MakeRow<tr::Trigger::Rule>([](auto& rule) {
         auto* iot = rule.mutable_iot_message();
         iot->set_registry_id("registry-1");
         auto* retry = iot->mutable_invoke_function()->mutable_retry_settings();
         // With the fraction on the next line the interval is 9.999 seconds. It is not rounded up
         // to 10, so it falls below the range. The attempts are never set and read as 0, which is
         // below their minimum of 1.
         retry->mutable_interval()->set_seconds(9);
         retry->mutable_interval()->set_nanos(999000000);
         iot->mutable_invoke_function()->set_function_id("function-1");
         iot->mutable_invoke_function()->mutable_dead_letter_queue()->set_queue_id("queue-1");
       }),
       {"iot_message.invoke_function.retry_settings.retry_attempts: Value must be in the range of 1 to 5",
        "iot_message.invoke_function.retry_settings.interval: Value must be in the range of 10s to 60s",
        "iot_message.invoke_function.dead_letter_queue.service_account_id: Field is required"}},
      {"a mail rule reports its bucket, then its action",
       MakeRow<tr::Mail>([](auto& m) { m.mutable_attachments_bucket()->set_service_account_id("account-1"); }),
       {"attachments_bucket.bucket_id: Length must be in the range of 3 to 63",
        "action: One of the options must be selected"}},
  });
}

TEST(LoggingRules, EntriesReadingAndSecrets) {
  oru::testing::RunRuleCases({
      {"a write needs a destination and 1 to 100 entries",
       MakeRow<lg::WriteRequest>([](auto&) {}),
       {"destination: Field is required", "entries: Number of elements must be in the range of 1 to 100"}},
      {"an empty destination; an entry's message counts bytes",
       MakeRow<lg::WriteRequest>([](auto& r) {
         // Creating the destination satisfies the required rule seen in the row above, and the
         // report moves to the oneof inside it.
         r.mutable_destination();
         auto* e = r.add_entries();
         *e->mutable_timestamp() = TimeUtil::SecondsToTimestamp(1700000000);
         // 64 * 1024 is 65536, so the message is one byte too long. This entry has a timestamp and
         // the next has none, so each entry gives one violation, told apart by its index.
         e->set_message(std::string(65537, 'm'));
         r.add_entries();
       }),
       {"destination.destination: One of the options must be selected",
        "entries[0].message: Size in bytes must be less than or equal to 65536",
        "entries[1].timestamp: Field is required"}},
      {"a log group id that starts with a digit",
       MakeRow<lg::WriteRequest>([](auto& r) {
         // The first character must be a letter, with up to 63 more after it. The whole group is
         // optional, so the pattern itself would accept an empty id.
         r.mutable_destination()->set_log_group_id("9group");
         *r.add_entries()->mutable_timestamp() = TimeUtil::SecondsToTimestamp(1700000000);
       }),
       {"destination.log_group_id: Field does not match the pattern /([a-zA-Z][-a-zA-Z0-9_.]{0,63})?/"}},
      {"reading criteria: declared levels, bounded sizes",
       MakeRow<lg::ReadRequest>([](auto& r) {
         auto* c = r.mutable_criteria();
         c->set_log_group_id("group-1");
         // Three violations in one message: a level that is not declared, a page size below 0, and
         // a response size one above 10 * 1024 * 1024 = 10485760.
         c->add_levels(static_cast<lg::LogLevel::Level>(7));
         c->set_page_size(-1);
         c->set_max_response_size(10485761);
       }),
       {"criteria.levels[0]: Invalid enum value", "criteria.page_size: Value must be in the range of 0 to 1000",
        "criteria.max_response_size: Value must be in the range of 0 to 10485760"}},
      {"a page token alone passes", MakeRow<lg::ReadRequest>([](auto& r) { r.set_page_token(""); }), {}},
      {"a sink needs its destination",
       MakeRow<lg::CreateSinkRequest>([](auto& r) { r.set_folder_id("folder-1"); }),
       {"sink: One of the options must be selected"}},
      {"a payload key: required and its pattern with two backslashes",
       MakeRow<sb::AddVersionRequest>([](auto& r) {
         r.set_secret_id("secret-1");
         // This entry has no key. It breaks two rules at once, since the pattern ends in a plus
         // and an empty text cannot match it; both are reported, the required rule first.
         r.add_payload_entries()->set_text_value("v");
         // In memory this key has a single backslash, which the pattern allows, so no violation is
         // expected for index 1. The expected texts below write four backslashes in source to get
         // the two that the reported pattern shows.
         r.add_payload_entries()->set_key("dir\\name@host");
         r.add_payload_entries()->set_key("has space");
       }),
       {"payload_entries[0].key: Field is required",
        "payload_entries[0].key: Field does not match the pattern /[-_./\\\\@0-9a-zA-Z]+/",
        "payload_entries[2].key: Field does not match the pattern /[-_./\\\\@0-9a-zA-Z]+/"}},
  });
}

TEST(ServerlessMasks, VersionsAndTheInlinePackage) {
  fn::Version version;
  version.set_entrypoint("main.handler");
  (*version.mutable_environment())["A"] = "1";
  (*version.mutable_environment())["B"] = "";
  version.add_secrets()->set_id("secret-1");
  fn::ListFunctionsVersionsResponse listed;
  *listed.add_versions() = version;
  // HideSensitive changes the message it is given. The list holds a copy, so version keeps its
  // plain values and can be packed further down.
  pkg::logutil::HideSensitive(&listed);
  EXPECT_EQ(listed.versions(0).entrypoint(), kHidden);
  EXPECT_EQ(listed.versions(0).environment().at("A"), kHidden);
  // An empty value stays empty instead of turning into the mask, so the log still tells an unset
  // value from a hidden one.
  EXPECT_EQ(listed.versions(0).environment().at("B"), "");
  EXPECT_EQ(listed.versions(0).secrets(0).id(), "secret-1");

  // The package sent inline may hold credentials: the log shows the mask, the
  // request sent keeps its bytes.
  fn::CreateFunctionVersionRequest create;
  ValidVersion(create);
  const std::string package = "PK\x03\x04 config: password=secret-package-1";
  create.set_content(package);
  (*create.mutable_environment())["TOKEN"] = "secret-token-1";
  // Unlike HideSensitive, this returns a masked copy and leaves its argument alone; the check on
  // create.content() further down depends on that.
  auto masked = pkg::logutil::HideSensitiveValues(&create);
  // The cast relies on the copy having the same concrete type as create. The reference points into
  // masked, which must therefore outlive it.
  const auto& m = static_cast<const fn::CreateFunctionVersionRequest&>(*masked);
  EXPECT_EQ(m.content(), kHidden);
  EXPECT_EQ(m.entrypoint(), kHidden);
  EXPECT_EQ(m.environment().at("TOKEN"), kHidden);
  EXPECT_EQ(m.runtime(), "python");
  EXPECT_EQ(create.content(), package);
  auto json = pkg::logutil::JSONHidingSensitiveValuesMarshaler(&create);
  // Stops the test here on failure, because the next lines dereference the result.
  ASSERT_TRUE(json.ok());
  // JSON carries a bytes field as base64, so the mask shows up encoded: 20 characters with one
  // padding sign stand for 14 bytes. A package that slipped through would be encoded as well, so
  // this exact match is what covers it, while the search for the plain word below covers the
  // token.
  EXPECT_NE(json->find("\"content\":\"KioqIGhpZGRlbiAqKio=\""), std::string::npos) << *json;
  EXPECT_EQ(json->find("secret"), std::string::npos) << *json;

  // An operation's packed version is masked through the operation; a packed
  // message the program does not know stays as it came.
  fn::ListFunctionOperationsResponse ops;
  // PackFrom stores the version in serialized form, with its plain entrypoint. Masking it means
  // unpacking the value, hiding the field and packing it again, which is why the result is read
  // back through UnpackTo below.
  ops.add_operations()->mutable_response()->PackFrom(version);
  auto* unknown = ops.add_operations()->mutable_response();
  unknown->set_type_url("type.googleapis.com/zarvok.cloud.nowhere.Thing");
  // The literal is split because a hexadecimal escape takes in every hex digit that follows; a, b
  // and c are such digits and would be read as part of the escape if joined to it.
  unknown->set_value(
      "\x0a\x03"
      "abc");
  pkg::logutil::HideSensitive(&ops);
  fn::Version packed;
  ASSERT_TRUE(ops.operations(0).response().UnpackTo(&packed));
  EXPECT_EQ(packed.entrypoint(), kHidden);
  EXPECT_EQ(ops.operations(1).response().value(),
            "\x0a\x03"
            "abc");
}

TEST(ServerlessMasks, ImagesProxiesMailAndWrites) {
  ct::DeployContainerRevisionRequest deploy;
  (*deploy.mutable_image_spec()->mutable_environment())["A"] = "x";
  (*deploy.mutable_image_spec()->mutable_environment())["B"] = "";
  // The reference to a secret is kept in the log, as in the version test; the environment values
  // are what is hidden.
  deploy.add_secrets()->set_key("key-1");
  pkg::logutil::HideSensitive(&deploy);
  EXPECT_EQ(deploy.image_spec().environment().at("A"), kHidden);
  EXPECT_EQ(deploy.image_spec().environment().at("B"), "");
  EXPECT_EQ(deploy.secrets(0).key(), "key-1");
  ct::ListContainersRevisionsResponse revisions;
  (*revisions.add_revisions()->mutable_image()->mutable_environment())["A"] = "x";
  // A revision without an image, so that the masker also meets an element whose nested message is
  // absent.
  revisions.add_revisions();
  pkg::logutil::HideSensitive(&revisions);
  EXPECT_EQ(revisions.revisions(0).image().environment().at("A"), kHidden);

  px::ListProxyResponse proxies;
  auto* pg = proxies.add_proxies()->mutable_target()->mutable_postgresql();
  pg->set_user("user_1");
  pg->set_password("password-1");
  // The second proxy picks the other kind and sets no password. The masker must not write its text
  // into a field that was empty, which the last check on the proxies confirms.
  proxies.add_proxies()->mutable_target()->mutable_clickhouse()->set_user("user_2");
  pkg::logutil::HideSensitive(&proxies);
  EXPECT_EQ(proxies.proxies(0).target().postgresql().password(), kHidden);
  EXPECT_EQ(proxies.proxies(0).target().postgresql().user(), "user_1");
  EXPECT_EQ(proxies.proxies(1).target().clickhouse().password(), "");

  tr::CreateTriggerRequest trigger;
  trigger.mutable_rule()->mutable_mail()->set_email("box-1@mail.example.com");
  pkg::logutil::HideSensitive(&trigger);
  EXPECT_EQ(trigger.rule().mail().email(), kHidden);

  // A write's failures: each detail masked by its own rules, one the program
  // cannot unpack left as it came, one with nothing to mask unchanged.
  lg::WriteResponse write;
  // The errors are a map, and indexing it with 0 inserts the entry. The reference stays usable
  // while the details are added in the order the checks use: 0 unknown, 1 a version request, 2 a
  // log group.
  auto& status = (*write.mutable_errors())[0];
  status.set_code(3);
  auto* unknown = status.add_details();
  unknown->set_type_url("type.googleapis.com/zarvok.cloud.nowhere.Thing");
  unknown->set_value(
      "\x0a\x03"
      "abc");
  fn::CreateFunctionVersionRequest inner;
  inner.set_entrypoint("main.handler");
  status.add_details()->PackFrom(inner);
  lg::LogGroup group;
  group.set_name("default");
  status.add_details()->PackFrom(group);
  // Taken before masking so that the comparison is made on raw bytes. It would also notice a
  // detail that was packed again with a different encoding, not just a changed field.
  const std::string group_bytes = status.details(2).value();
  pkg::logutil::HideSensitive(&write);
  const auto& details = write.errors().at(0).details();
  EXPECT_EQ(details[0].value(),
            "\x0a\x03"
            "abc");
  // The message used for packing serves again as the target. UnpackTo replaces its earlier
  // content, so the entrypoint checked next is the one from the masked detail, not the plain text
  // set above.
  ASSERT_TRUE(details[1].UnpackTo(&inner));
  EXPECT_EQ(inner.entrypoint(), kHidden);
  EXPECT_EQ(details[2].value(), group_bytes);
  EXPECT_EQ(write.errors().at(0).code(), 3);
}

TEST(SecretMasks, PayloadEntryChanges) {
  sb::AddVersionRequest add;
  add.add_payload_entries()->set_text_value("x");
  add.add_payload_entries()->set_text_value("");
  add.add_payload_entries()->set_binary_value(std::string("\x01\x02\x03", 3));
  add.add_payload_entries()->set_key("no-value");
  // Gives keys to the first three entries; the fourth keeps the key it was created with and has no
  // value at all.
  for (int i = 0; i < 3; ++i) add.mutable_payload_entries(i)->set_key("key-" + std::to_string(i));
  pkg::logutil::HideSensitive(&add);
  EXPECT_EQ(add.payload_entries(0).text_value(), kHidden);
  // An empty text is left empty, and the oneof still names it as the chosen member: masking
  // neither fills the value nor clears the choice.
  EXPECT_EQ(add.payload_entries(1).value_case(), sb::PayloadEntryChange::kTextValue);
  EXPECT_EQ(add.payload_entries(1).text_value(), "");
  EXPECT_EQ(add.payload_entries(2).binary_value(), kHidden);
  // The three original bytes become the 14 bytes of the mask, so the length of the hidden value
  // does not show either.
  EXPECT_EQ(add.payload_entries(2).binary_value().size(), 14u);
  // Writing the mask through a setter would choose a member of the oneof. An entry that came
  // without a value must leave without one.
  EXPECT_EQ(add.payload_entries(3).value_case(), sb::PayloadEntryChange::VALUE_NOT_SET);
  EXPECT_EQ(add.payload_entries(2).key(), "key-2");

  sb::CreateSecretRequest create;
  create.set_name("secret-1");
  create.add_version_payload_entries()->set_text_value("value-1");
  pkg::logutil::HideSensitive(&create);
  EXPECT_EQ(create.version_payload_entries(0).text_value(), kHidden);
  EXPECT_EQ(create.name(), "secret-1");
  // These checks look at descriptors, so they speak about the types and need no filled message. If
  // one of them gains a field marked for hiding, the test fails and prints the full name of the
  // type.
  for (const auto* d : {sb::Secret::descriptor(), sb::ListSecretsResponse::descriptor(), fn::Function::descriptor(),
                        ct::Container::descriptor(), gw::ApiGateway::descriptor(), lg::LogGroup::descriptor(),
                        lg::ReadResponse::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

}  // namespace
