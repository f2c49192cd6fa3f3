// The schemas that the program carries only to find, unpack and mask their
// messages by name (speech-to-text, translation, vision, velora, billing and
// the cloud's internal access, service-control, OAuth, quota, operation,
// reference, logging and IAM schemas, the private functions schema and the
// inner services of the serverless platform): every file found through the
// name index on first use, with the counts of its registration table.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>

#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/support/schema_files.h"

namespace {

using oru::testing::SchemaFileCount;

// Checks schemas through the protobuf registry alone, with no generated header for them included
// here. Files() is the expected side, one row per schema file. The first test hands the rows to a
// sweep in a child process, the second has a child read the rules and masks of two package
// prefixes, and both judge the child by its exit code and the total it prints. The third test
// stays in the parent and reads one method's descriptor. The rows and the two totals, 129 files
// and 593 messages, are kept by hand and have to agree.
std::vector<SchemaFileCount> Files() {
  // Per file: messages (nested and map entries counted), enumerations,
  // services, methods streaming both ways, outer class name, go_package, and
  // where there are any, the methods that stream the answer only.
  const std::string stt = "zarvok/cloud/ai/stt/v2/", tr = "zarvok/cloud/ai/translate/v2/",
                    vis = "zarvok/cloud/ai/vision/v1/", vel = "zarvok/cloud/velora/v2/",
                    bil = "zarvok/cloud/billing/v1/", priv = "zarvok/cloud/priv/",
                    log = "zarvok/cloud/priv/logging/v1/", iam = "zarvok/cloud/priv/iam/v1/",
                    fn = "zarvok/cloud/priv/serverless/functions/v1/", inner = fn + "inner/";
  // The values are matched by position: the stt_service.proto row reads as 11 messages, 1
  // enumeration, 1 service and 1 method streaming both ways. Just the control_service.proto row
  // gives an eighth value, its 1 answer-only stream; the other rows leave that member at its
  // default. The full path identifies a row, as neither short names nor class names are unique:
  // operation_service.proto stands under logging, IAM and functions, and PITS and PRN are each
  // given to two files. Zero messages is a valid count, for a file that holds just a service or an
  // enumeration.
  std::vector<SchemaFileCount> files = {
      {stt + "stt_service.proto", 11, 1, 1, 1, "", "stt"},
      {tr + "translation.proto", 2, 0, 0, 0, "", "translate"},
      {tr + "translation_service.proto", 9, 1, 1, 0, "", "translate"},
      {vis + "primitives.proto", 2, 0, 0, 0, "", "vision"},
      {vis + "classification.proto", 2, 0, 0, 0, "", "vision"},
      {vis + "face_detection.proto", 2, 0, 0, 0, "", "vision"},
      {vis + "image_copy_search.proto", 2, 0, 0, 0, "", "vision"},
      {vis + "text_detection.proto", 7, 0, 0, 0, "", "vision"},
      {vis + "vision_service.proto", 8, 1, 1, 0, "", "vision"},
      // The velora table, in its order of registration.
      {vel + "community.proto", 2, 0, 0, 0, "", "velora"},
      {vel + "resource_types.proto", 0, 1, 0, 0, "", "velora"},
      {vel + "community_service.proto", 15, 0, 1, 0, "", "velora"},
      {vel + "dataset.proto", 6, 0, 0, 0, "", "velora"},
      {vel + "dataset_service.proto", 2, 0, 1, 0, "", "velora"},
      {vel + "docker_image_service.proto", 1, 0, 1, 0, "", "velora"},
      {vel + "project.proto", 4, 4, 0, 0, "", "velora"},
      {vel + "project_service.proto", 29, 2, 1, 0, "", "velora"},
      {vel + "s3_service.proto", 2, 0, 1, 0, "", "velora"},
      {vel + "secret.proto", 3, 0, 0, 0, "", "velora"},
      {vel + "user.proto", 1, 0, 0, 0, "", "velora"},
      {bil + "billable_object.proto", 2, 0, 0, 0, "", "billing"},
      {bil + "billing_account.proto", 1, 0, 0, 0, "", "billing"},
      {bil + "billing_account_service.proto", 7, 0, 1, 0, "", "billing"},
      {bil + "budget.proto", 7, 3, 0, 0, "", "billing"},
      {bil + "budget_service.proto", 5, 0, 1, 0, "", "billing"},
      {bil + "customer.proto", 2, 0, 0, 0, "", "billing"},
      {bil + "customer_service.proto", 7, 0, 1, 0, "", "billing"},
      {bil + "service.proto", 1, 0, 0, 0, "", "billing"},
      {bil + "service_service.proto", 3, 0, 1, 0, "", "billing"},
      {bil + "sku.proto", 4, 1, 0, 0, "", "billing"},
      {bil + "sku_service.proto", 3, 0, 1, 0, "", "billing"},
      {priv + "iam/v1/ts/iam_token_service_subject.proto", 3, 0, 0, 0, "PITS", "iam"},
      {priv + "iam/v1/token/iam_token.proto", 1, 0, 0, 0, "PIT", "iam"},
      {priv + "accessservice/v2/access_service.proto", 22, 2, 1, 0, "", ""},
      {priv + "accessservice/v2/resource.proto", 2, 0, 0, 0, "", ""},
      {priv + "access/access.proto", 10, 1, 0, 0, "", ""},
      {priv + "servicecontrol/v1/resource.proto", 2, 0, 0, 0, "", ""},
      {priv + "servicecontrol/v1/access_service.proto", 19, 2, 1, 0, "", ""},
      {priv + "oauth/claims.proto", 6, 1, 0, 0, "", ""},
      {priv + "oauth/v1/claim_service.proto", 3, 1, 1, 0, "", ""},
      {priv + "oauth/v1/cloud_user.proto", 2, 0, 0, 0, "", ""},
      {priv + "oauth/v1/login_history_service.proto", 4, 0, 1, 0, "", ""},
      {priv + "oauth/v1/oauth_request.proto", 1, 0, 0, 0, "", ""},
      {priv + "oauth/v1/session_service.proto", 15, 0, 1, 0, "", ""},
      {priv + "quota/quota.proto", 13, 0, 0, 0, "", ""},
      {priv + "quota/quota_limit.proto", 13, 0, 0, 0, "", ""},
      {priv + "operation/operation.proto", 1, 0, 0, 0, "", ""},
      {priv + "reference/reference.proto", 2, 1, 0, 0, "", ""},
      // The logging table.
      {log + "export.proto", 3, 0, 0, 0, "PCLEX", "logging"},
      {log + "export_service.proto", 21, 0, 1, 0, "PCLEXS", "logging"},
      {log + "log_entry.proto", 5, 1, 0, 0, "PCLE", "logging"},
      {log + "log_group.proto", 2, 1, 0, 0, "PCLG", "logging"},
      {log + "log_group_service.proto", 27, 0, 1, 0, "PCLGS", "logging"},
      {log + "log_ingestion_service.proto", 4, 1, 1, 0, "PCLIS", "logging"},
      {log + "log_reading_service.proto", 6, 0, 1, 0, "PCLRS", "logging"},
      {log + "log_resource.proto", 3, 0, 0, 0, "PCLR", "logging"},
      {log + "operation_service.proto", 1, 0, 1, 0, "PCLOS", "logging"},
      {log + "quota_service.proto", 0, 0, 1, 0, "PCLQS", "logging"},
      {log + "routing_rule.proto", 7, 0, 0, 0, "PCLRR", "logging"},
      {log + "routing_rule_service.proto", 21, 1, 1, 0, "PCLRRS", "logging"},
      {log + "sink.proto", 4, 0, 0, 0, "PCLS", "logging"},
      {log + "sink_service.proto", 17, 0, 1, 0, "PCLSS", "logging"},
      // The private IAM package in its order of registration, and the unversioned restrictions.
      {iam + "access_binding_service.proto", 20, 1, 1, 0, "PABS", "iam"},
      {iam + "api_key.proto", 1, 0, 0, 0, "PAPIK", "iam"},
      {iam + "api_key_service.proto", 11, 0, 1, 0, "PAPIKS", "iam"},
      {iam + "gizmo_service.proto", 3, 0, 1, 0, "PGS", "iam"},
      {iam + "iam_cookie_service.proto", 5, 0, 1, 0, "PICS", "iam"},
      {iam + "iam_credential_service.proto", 1, 0, 1, 0, "PICRS", "iam"},
      {iam + "iam_session_token_service.proto", 2, 0, 1, 0, "PISTS", "iam"},
      {iam + "iam_token_service.proto", 14, 1, 1, 0, "PITS", "iam"},
      {iam + "key.proto", 1, 1, 0, 0, "PK", "iam"},
      {iam + "key_service.proto", 13, 1, 1, 0, "PKS", "iam"},
      {iam + "membership_service.proto", 8, 0, 1, 0, "PMS", "iam"},
      {iam + "oauth_client.proto", 1, 1, 0, 0, "POAC", "iam"},
      {iam + "oauth_client_service.proto", 12, 0, 1, 0, "POACS", "iam"},
      {iam + "oauth_scope.proto", 1, 0, 0, 0, "POAS", "iam"},
      {iam + "oauth_scope_service.proto", 10, 0, 1, 0, "POASS", "iam"},
      {iam + "operation_service.proto", 1, 0, 1, 0, "POS", "iam"},
      {iam + "os_login.proto", 1, 0, 0, 0, "POL", "iam"},
      {iam + "os_login_service.proto", 5, 0, 1, 0, "POLS", "iam"},
      {iam + "permission.proto", 1, 0, 0, 0, "PPE", "iam"},
      {iam + "permission_service.proto", 9, 0, 1, 0, "PPES", "iam"},
      {iam + "permission_stage.proto", 6, 0, 0, 0, "PPS", "iam"},
      {iam + "permission_stage_service.proto", 9, 0, 1, 0, "PPSS", "iam"},
      {iam + "quota_limit_service.proto", 0, 0, 1, 0, "PQLS", "iam"},
      {iam + "quota_service.proto", 0, 0, 1, 0, "PQS", "iam"},
      {iam + "refresh_token_issue_service.proto", 2, 0, 1, 0, "PIRTIS", "iam"},
      {iam + "refresh_token_service.proto", 7, 1, 1, 0, "PIRTS", "iam"},
      {iam + "resource.proto", 1, 0, 0, 0, "PRE", "iam"},
      {iam + "resource_boundary.proto", 1, 0, 0, 0, "PRB", "iam"},
      {iam + "resource_type.proto", 1, 0, 0, 0, "PRST", "iam"},
      {iam + "resource_type_service.proto", 12, 0, 1, 0, "PRSTS", "iam"},
      {iam + "restriction.proto", 1, 0, 0, 0, "PRN", "iam"},
      {iam + "restriction_service.proto", 13, 0, 1, 0, "PRNS", "iam"},
      {iam + "restriction_type.proto", 2, 1, 0, 0, "PRNT", "iam"},
      {iam + "restriction_type_service.proto", 16, 0, 1, 0, "PRNTS", "iam"},
      {iam + "revoked_credential.proto", 1, 1, 0, 0, "PRC", "iam"},
      {iam + "role.proto", 2, 0, 0, 0, "PR", "iam"},
      {iam + "role_service.proto", 18, 1, 1, 0, "PRS", "iam"},
      {iam + "root_service.proto", 3, 0, 1, 0, "PRTS", "iam"},
      {iam + "service_account.proto", 2, 0, 0, 0, "PSA", "iam"},
      {iam + "service_account_service.proto", 19, 0, 1, 0, "PSAS", "iam"},
      {iam + "service_control.proto", 3, 1, 0, 0, "PSC", "iam"},
      {iam + "service_control_service.proto", 37, 0, 1, 0, "PSCS", "iam"},
      {iam + "ssh_key.proto", 1, 0, 0, 0, "PSK", "iam"},
      {iam + "ssh_key_service.proto", 9, 0, 1, 0, "PSKS", "iam"},
      {iam + "subject.proto", 1, 0, 0, 0, "PS", "iam"},
      {iam + "subject_service.proto", 27, 0, 1, 0, "PSS", "iam"},
      {iam + "token_agent.proto", 2, 0, 1, 0, "PTAS", "iam"},
      {iam + "user_account.proto", 7, 0, 0, 0, "PUA", "iam"},
      {iam + "user_account_service.proto", 11, 1, 1, 0, "PUAS", "iam"},
      {iam + "zarvok_passport_cookie.proto", 1, 0, 0, 0, "PZPC", "iam"},
      {iam + "zarvok_passport_user_account_service.proto", 6, 0, 1, 0, "PZPUAS", "iam"},
      {priv + "iam/restriction.proto", 10, 1, 0, 0, "PRN", "iam"},
      // The private functions package, then the inner services in their order of registration.
      {fn + "function.proto", 19, 2, 0, 0, "", ""},
      {fn + "function_service.proto", 42, 0, 1, 0, "", ""},
      {fn + "network_service.proto", 9, 1, 1, 0, "", ""},
      {fn + "operation_service.proto", 1, 0, 1, 0, "", ""},
      {fn + "quota_service.proto", 2, 0, 1, 0, "", ""},
      {fn + "session.proto", 7, 3, 0, 0, "", ""},
      {fn + "session_service.proto", 28, 1, 1, 0, "", ""},
      {inner + "mireva.proto", 5, 0, 1, 0, "", "inner"},
      {inner + "common.proto", 1, 0, 0, 0, "PSFI", "inner"},
      {inner + "control_service.proto", 46, 2, 1, 0, "PSFCS", "inner", 1},
      {inner + "engine_service.proto", 61, 4, 1, 2, "", "inner"},
      {inner + "owner_data.proto", 1, 0, 0, 0, "PSCOD", "inner"},
      {inner + "package_service.proto", 5, 1, 1, 0, "PSFPS", "inner"},
      {inner + "quota_service.proto", 2, 0, 1, 0, "PSFQS", "inner"},
      {inner + "scheduler_service.proto", 9, 0, 1, 0, "", "inner"},
  };
  // The table is built anew on each call. Its one caller passes it inside the exit statement, so
  // it is built in the child process and not in the parent.
  return files;
}

// The DeathTest ending of the suite name makes googletest run these tests ahead of suites without
// it, before other tests can have started threads. That the lookups are first ones does not rest
// on this order, but on the fresh process asked for below.
TEST(RegisteredOnlySchemasDeathTest, EveryFileRegistersOnFirstLookupWithItsCounts) {
  // The threadsafe style starts the test binary again and runs this test in it up to the exit
  // statement, where the fast style would just fork. A forked child would inherit whatever the
  // parent had already looked up and registered, and the lookups in the sweep could then no longer
  // count as first ones.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each row of Files() lies under one of these prefixes. The closing slash matters:
  // zarvok/cloud/priv/access/ does not match the accessservice directory, which therefore has an
  // entry of its own. A row from a new directory falls outside the list until its prefix is added.
  const std::vector<std::string> dirs = {
      "zarvok/cloud/ai/",          "zarvok/cloud/velora/",          "zarvok/cloud/billing/",
      "zarvok/cloud/priv/iam/",    "zarvok/cloud/priv/accessservice/", "zarvok/cloud/priv/access/",
      "zarvok/cloud/priv/servicecontrol/", "zarvok/cloud/priv/oauth/", "zarvok/cloud/priv/quota/",
      "zarvok/cloud/priv/operation/", "zarvok/cloud/priv/reference/", "zarvok/cloud/priv/logging/",
      "zarvok/cloud/priv/serverless/"};
  // Both conditions have to hold: exit code 0, and this text somewhere in the child's error
  // output. The 129 is the number of rows in Files(): 48 up to reference.proto, 14 for logging, 52
  // for the IAM files that follow and 15 for the functions and their inner services. Adding or
  // dropping a row means changing this number too.
  EXPECT_EXIT(oru::testing::SweepSchemaFileCountsAndExit(Files(), dirs), ::testing::ExitedWithCode(0),
              "files: 129, wrong: 0");
}

// The 593 expected below is the sum of the message column in Files() for the two prefixes: 355 for
// the rows under priv/iam/ and 238 for those under priv/serverless/. Nested messages and map
// entries are in both figures, so a new map field in one of these schemas changes its row and this
// total. The prefixes here are package names with a closing dot, not file paths.
TEST(RegisteredOnlySchemasDeathTest, EveryRuleAndMaskOfThePrivateSchemasReads) {
  // googletest puts its flags back after each test, so the style set in the test above does not
  // reach this one. With the reading done in a child, a rule text that ends the process fails this
  // test and leaves the rest of the run going.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Empty messages of every type: a rule text the one validator cannot read
  // would end the process before the count.
  EXPECT_EXIT(oru::testing::ReadEveryRuleAndMaskAndExit(
                  {"zarvok.cloud.priv.iam.", "zarvok.cloud.priv.serverless."}),
              ::testing::ExitedWithCode(0), "messages: 593");
}

// The token agent's one method carries an options message with nothing set.
TEST(RegisteredOnlySchemasTest, TheTokenAgentMethodHasAnEmptyOptionsMessage) {
  // The lookup takes the full name: package, then service, then method. No generated type of the
  // token agent is needed for it.
  const auto* method = pkg::protoregistry::FindMethodByName("zarvok.cloud.priv.iam.v1.TokenAgent.GetToken");
  // The fatal form is needed, as the next steps use the pointer.
  ASSERT_NE(method, nullptr);
  google::protobuf::MethodDescriptorProto proto;
  // CopyTo fills the options field when the descriptor holds an options object of its own. The
  // presence check below can therefore tell an empty options message from one that was never
  // there.
  method->CopyTo(&proto);
  EXPECT_TRUE(proto.has_options());
  // The size includes unknown fields, so an option whose extension this program does not know
  // would still show up here as bytes. Zero means that not even such an option is present.
  EXPECT_EQ(proto.options().ByteSizeLong(), 0u);
}

}  // namespace
