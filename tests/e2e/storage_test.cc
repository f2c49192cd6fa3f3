// The storage group end to end: bucket commands against the test cloud, with
// the requests each command sends.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/storage_handlers.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/storage/v1/bucket.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::BucketHandlers;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
namespace st = zarvok::cloud::storage::v1;

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    buckets_ = BucketHandlers::Install(*cloud_);
    Seed("photos", 1024, "STANDARD");
    Seed("logs", 0, "COLD");
  }

  void Seed(const std::string& name, int64_t max_size, const std::string& storage_class) {
    st::Bucket b;
    b.set_id("bucket-" + name);
    b.set_name(name);
    b.set_folder_id("folder-1");
    b.set_max_size(max_size);
    b.set_default_storage_class(storage_class);
    b.mutable_created_at()->set_seconds(1700000000);
    buckets_->Put(b);
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<BucketHandlers> buckets_;
};

std::vector<std::string> Bucket(std::vector<std::string> args) {
  args.insert(args.begin(), {"storage", "bucket"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

constexpr char kTableHeader[] =
    "+--------+-----------+----------+-----------------------+---------------------+\n"
    "|  NAME  | FOLDER ID | MAX SIZE | DEFAULT STORAGE CLASS |     CREATED AT      |\n"
    "+--------+-----------+----------+-----------------------+---------------------+\n";

TEST_F(StorageTest, ReadAndDelete) {
  RunCases(
      *cloud_,
      {
          {.name = "get of one bucket prints it as YAML with the basic view",
           .args = Bucket({"get", "photos"}),
           .out = "id: bucket-photos\nname: photos\nfolder_id: folder-1\ndefault_storage_class: STANDARD\n"
                  "max_size: \"1024\"\ncreated_at: \"2023-11-14T22:13:20Z\"\n\n",
           .calls = {{"BucketService/Get", R"({"name":"photos","view":"VIEW_BASIC"})"}}},
          {.name = "get of two buckets prints the table, in the order named",
           .args = Bucket({"get", "photos", "logs", "--full"}),
           .out = std::string(kTableHeader) +
                  "| photos | folder-1  |     1024 | STANDARD              | 2023-11-14 22:13:20 |\n"
                  "| logs   | folder-1  |        0 | COLD                  | 2023-11-14 22:13:20 |\n"
                  "+--------+-----------+----------+-----------------------+---------------------+\n\n",
           .calls = {{"BucketService/Get", R"({"name":"photos","view":"VIEW_FULL"})"},
                     {"BucketService/Get", R"({"name":"logs","view":"VIEW_FULL"})"}}},
          {.name = "get with a later empty name stops there and prints nothing",
           .args = Bucket({"get", "photos", "", "--with-acl"}),
           .exit_code = 1,
           .out = "",
           .err_contains = "empty bucket name provided",
           .calls = {{"BucketService/Get", R"({"name":"photos","view":"VIEW_ACL"})"}}},
          {.name = "get takes one view flag only",
           .args = Bucket({"get", "photos", "--with-acl", "--full"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--with-acl' or '--full' should be set",
           .calls = {}},
          {.name = "a view switch given as false still counts in the rule",
           .args = Bucket({"get", "photos", "--with-acl=false", "--full"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--with-acl' or '--full' should be set",
           .calls = {}},
          {.name = "a positional name and --name together call nothing",
           .args = Bucket({"stats", "photos", "--name", "logs"}),
           .exit_code = 1,
           .err_contains = "positional argument 'bucket' cannot be used together with --name",
           .calls = {}},
          {.name = "stats of one bucket by --name",
           .args = Bucket({"stats", "--name", "logs", "--format", "json"}),
           .out_contains = "\"default_storage_class\": \"COLD\"",
           .calls = {{"BucketService/GetStats", R"({"name":"logs"})"}}},
          {.name = "several stats print as a YAML list with --format yaml",
           .args = Bucket({"stats", "photos", "logs", "--format", "yaml"}),
           .out_contains = "- name: photos\n",
           .calls = {{"BucketService/GetStats", R"({"name":"photos"})"},
                     {"BucketService/GetStats", R"({"name":"logs"})"}}},
          {.name = "several stats in the text format: no encoder for the list",
           .args = Bucket({"stats", "photos", "logs"}),
           .exit_code = 1,
           .out = "",
           .err_contains = "ERROR: result encode failed: there is no text encoder for type list of "
                           "zarvok.cloud.storage.v1.BucketStats",
           .calls = {{"BucketService/GetStats", R"({"name":"photos"})"},
                     {"BucketService/GetStats", R"({"name":"logs"})"}}},
          {.name = "list prints the table; --limit 0 takes every bucket",
           .args = Bucket({"list", "--limit", "0"}),
           .out = std::string(kTableHeader) +
                  "| photos | folder-1  |     1024 | STANDARD              | 2023-11-14 22:13:20 |\n"
                  "| logs   | folder-1  |        0 | COLD                  | 2023-11-14 22:13:20 |\n"
                  "+--------+-----------+----------+-----------------------+---------------------+\n\n",
           .calls = {{"BucketService/List", R"({"folder_id":"folder-1"})"}}},
          {.name = "list of one bucket is a table still",
           .args = Bucket({"list", "--limit", "1"}),
           .out = std::string(kTableHeader) +
                  "| photos | folder-1  |     1024 | STANDARD              | 2023-11-14 22:13:20 |\n"
                  "+--------+-----------+----------+-----------------------+---------------------+\n\n",
           .calls = {{"BucketService/List", R"({"folder_id":"folder-1"})"}}},
          {.name = "list with a negative limit calls nothing and prints the header alone",
           .args = Bucket({"list", "--limit", "-1"}),
           .out = "+------+-----------+----------+-----------------------+------------+\n"
                  "| NAME | FOLDER ID | MAX SIZE | DEFAULT STORAGE CLASS | CREATED AT |\n"
                  "+------+-----------+----------+-----------------------+------------+\n"
                  "+------+-----------+----------+-----------------------+------------+\n\n",
           .calls = {}},
          {.name = "delete of two buckets with --async prints both operations",
           .args = Bucket({"delete", "photos", "logs", "--async", "--format", "json"}),
           .out_contains = "\"id\": \"storage-op-2\"",
           .calls = {{"BucketService/Delete", R"({"name":"photos"})"}, {"BucketService/Delete", R"({"name":"logs"})"}}},
      });
  EXPECT_FALSE(buckets_->Find("logs").has_value());
}

TEST_F(StorageTest, DeleteWaitsForEachAndStopsAtTheFirstError) {
  RunCases(*cloud_,
           {
               {.name = "without --async each deletion is awaited and nothing is printed",
                .args = Bucket({"delete", "photos", "logs"}),
                .out = "",
                .calls = {{"BucketService/Delete", R"({"name":"photos"})"},
                          {"BucketService/Delete", R"({"name":"logs"})"}}},
           });
  Seed("a", 0, "");
  Seed("c", 0, "");
  RunCases(*cloud_,
           {
               {.name = "the second of three fails: the first stays deleted, the third is not tried",
                .args = Bucket({"delete", "a", "missing", "c"}),
                .exit_code = 1,
                .out = "",
                .err_contains = "Bucket missing not found",
                .check_calls = false},
           });
  EXPECT_FALSE(buckets_->Find("a").has_value());
  EXPECT_TRUE(buckets_->Find("c").has_value());
}

// An interrupted wait ends the run with its operation; the buckets after it
// are left alone.
TEST_F(StorageTest, AnInterruptedDeleteEndsWithItsOperation) {
  auto pending = [](const RecordedCall&, Reply& reply) {
    zarvok::cloud::operation::Operation op;
    op.set_id("op-pending");
    reply.Add()->CopyFrom(op);
    return grpc::Status::OK;
  };
  // The first poll of the operation shows that the run is waiting; the
  // interrupt comes only then, however slow the machine.
  const std::string home = MakeTempDir();
  const std::string waiting = home + "/waiting";
  cloud_->SetHandler("/zarvok.cloud.storage.v1.BucketService/Delete", pending);
  cloud_->SetHandler("/zarvok.cloud.operation.OperationService/Get",
                     [pending, waiting](const RecordedCall& call, Reply& reply) {
                       std::ofstream(waiting) << "1";
                       return pending(call, reply);
                     });
  std::string cmd;
  for (const auto& [k, v] : cloud_->ClientEnvironment()) cmd += k + "='" + v + "' ";
  // A run that went on to the next bucket would wait until killed.
  cmd += std::string(ORU_BINARY) + " --endpoint " + cloud_->address() +
         " storage bucket delete photos logs --folder-id folder-1 & pid=$!; " + ShellWaitForFile(waiting) +
         "kill -INT $pid; wait $pid; echo \"exit=$?\"";
  auto r = RunBash(cmd, {{"HOME", home}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.out, "id: op-pending\n\nexit=0\n") << r.err;
  auto deletes = cloud_->Calls("/zarvok.cloud.storage.v1.BucketService/Delete");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].request().ShortDebugString(), "name: \"photos\"");
}

TEST_F(StorageTest, CreateAndHTTPS) {
  RunCases(
      *cloud_,
      {
          {.name = "a negative size is reported before a missing name",
           .args = Bucket({"create", "--max-size", "-1"}),
           .exit_code = 1,
           .err_contains = "max-size value could not be negative",
           .calls = {}},
          {.name = "no name",
           .args = Bucket({"create"}),
           .exit_code = 1,
           .err_contains = "no bucket name provided",
           .calls = {}},
          {.name = "a predefined ACL and grants together",
           .args = Bucket({"create", "b1", "--acl", "private", "--grants", "permission=permission-read"}),
           .exit_code = 1,
           .err_contains = "either --acl or --grants are required",
           .calls = {}},
          {.name = "predefined names are exact",
           .args = Bucket({"create", "b1", "--acl", "Private"}),
           .exit_code = 1,
           .err_contains = "predefined acl not valid: Private, allowed values are: [bucket-owner-full-control "
                           "public-read public-read-write authenticated-read private]",
           .calls = {}},
          {.name = "private sends an ACL without grants; no ACL flag sends none",
           .args = Bucket({"create", "b1", "--acl", "private", "--format", "json"}),
           .out_contains = "\"name\": \"b1\"",
           .calls = {{"BucketService/Create", R"({"name":"b1","folder_id":"folder-1","acl":{}})"}}},
          {.name = "grants in order, a false switch sent as false, the others left out",
           .args = Bucket({"create", "--name", "b2", "--public-list=false", "--max-size", "2048",
                           "--default-storage-class", "COLD", "--grants",
                           "grant-type=grant-type-account,grantee-id=user-1,permission=permission-full-control",
                           "--grants", "grantee-id=user-2", "--async", "--format", "json"}),
           .out_contains = "\"id\": \"storage-op-",
           .calls = {{"BucketService/Create",
                      R"({"name":"b2","folder_id":"folder-1","default_storage_class":"COLD","max_size":"2048",)"
                      R"("anonymous_access_flags":{"list":false},"acl":{"grants":[{"permission":)"
                      R"("PERMISSION_FULL_CONTROL","grant_type":"GRANT_TYPE_ACCOUNT","grantee_id":"user-1"},)"
                      R"({"grantee_id":"user-2"}]}})"}}},
          {.name = "public-read-write grants reading and writing to all users",
           .args = Bucket({"create", "b3", "--acl", "public-read-write", "--format", "json"}),
           .out_contains = "\"name\": \"b3\"",
           .calls = {{"BucketService/Create",
                      R"({"name":"b3","folder_id":"folder-1","acl":{"grants":[{"permission":"PERMISSION_READ",)"
                      R"("grant_type":"GRANT_TYPE_ALL_USERS"},{"permission":"PERMISSION_WRITE",)"
                      R"("grant_type":"GRANT_TYPE_ALL_USERS"}]}})"}}},
          {.name = "set-https without a certificate",
           .args = Bucket({"set-https", "photos"}),
           .exit_code = 1,
           .err_contains = "no certificate id provided",
           .calls = {}},
          {.name = "set-https sends the certificate-manager option",
           .args = Bucket({"set-https", "photos", "--certificate-id", "certificate-1"}),
           .out = "name: photos\nsource_type: SOURCE_TYPE_MANAGED_BY_CERTIFICATE_MANAGER\n"
                  "certificate_id: certificate-1\n\n",
           .calls = {{"BucketService/SetHTTPSConfig",
                      R"({"name":"photos","certificate_manager":{"certificate_id":"certificate-1"}})"}}},
          {.name = "get-https of a bucket with settings",
           .args = Bucket({"get-https", "photos"}),
           .out = "name: photos\nsource_type: SOURCE_TYPE_MANAGED_BY_CERTIFICATE_MANAGER\n"
                  "certificate_id: certificate-1\n\n",
           .calls = {{"BucketService/GetHTTPSConfig", R"({"name":"photos"})"}}},
          {.name = "get-https of several in the text format: no encoder for the list",
           .args = Bucket({"get-https", "photos", "photos"}),
           .exit_code = 1,
           .out = "",
           .err_contains = "ERROR: result encode failed: there is no text encoder for type list of "
                           "zarvok.cloud.storage.v1.HTTPSConfig",
           .calls = {{"BucketService/GetHTTPSConfig", R"({"name":"photos"})"},
                     {"BucketService/GetHTTPSConfig", R"({"name":"photos"})"}}},
          {.name = "get-https of a bucket without settings names what is missing",
           .args = Bucket({"get-https", "photos", "logs"}),
           .exit_code = 1,
           .out = "",
           .err_contains = "HTTPS config for bucket was not found",
           .calls = {{"BucketService/GetHTTPSConfig", R"({"name":"photos"})"},
                     {"BucketService/GetHTTPSConfig", R"({"name":"logs"})"}}},
          {.name = "delete-https takes one bucket",
           .args = Bucket({"delete-https", "photos", "logs"}),
           .exit_code = 1,
           .err_contains = "accepts at most 1 arg(s), received 2",
           .calls = {}},
          {.name = "delete-https",
           .args = Bucket({"delete-https", "photos"}),
           .out = "",
           .calls = {{"BucketService/DeleteHTTPSConfig", R"({"name":"photos"})"}}},
      });
  EXPECT_FALSE(buckets_->HTTPS("photos").has_value());
  // The service's text in any case is mapped; another not-found text, or
  // another code with that text, passes unchanged.
  const std::tuple<grpc::StatusCode, std::string, std::string> answers[] = {
      {grpc::StatusCode::NOT_FOUND, "No Such HTTPS Config", "HTTPS config for bucket was not found"},
      {grpc::StatusCode::NOT_FOUND, "gone", "gone"},
      {grpc::StatusCode::PERMISSION_DENIED, "no such https config", "no such https config"},
  };
  for (const auto& [code, text, want] : answers) {
    SCOPED_TRACE(text);
    cloud_->SetHandler("/zarvok.cloud.storage.v1.BucketService/GetHTTPSConfig",
                       [code, text](const RecordedCall&, Reply&) { return grpc::Status(code, text); });
    auto r = RunCase(*cloud_, {.args = Bucket({"get-https", "photos"})});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(want), std::string::npos) << r.err;
    if (want != "HTTPS config for bucket was not found") {
      EXPECT_EQ(r.err.find("HTTPS config for bucket was not found"), std::string::npos) << r.err;
    }
  }
}

TEST_F(StorageTest, Update) {
  const std::string dir = MakeTempDir();
  const std::string policy_file = dir + "/policy.json";
  std::ofstream(policy_file) << R"({"version": "policy-1"})";
  const std::string key_before = "MIIEvQIBADANBgkqhkiG9w0B";
  const std::string key_after = "AQEFAASCBKcwggSjAgEAAoIB";
  const std::string key_policy = dir + "/key-policy.json";
  std::ofstream(key_policy) << "{\n"
                            << R"("k": "-----BEGIN PRIVATE KEY-----\n)" << key_before << R"(\udc00)" << key_after
                            << R"(\n-----END PRIVATE KEY-----\n"})";
  const std::string commas = dir + "/commas.json";
  std::ofstream(commas) << std::string(R"([{"description": "d",, "x": 1}])") + '\0';
  // Lifecycle rules of one rule that expires after `days`.
  auto expiring = [](const std::string& days) {
    return R"({"lifecycle_rules":[{"id":"r1","enabled":true,"expiration":{"days":)" + days + "}}]}";
  };
  const std::string not_utf8 = dir + "/not-utf8.json";
  std::ofstream(not_utf8) << "{\"version\": \"\xff\"}";
  const std::string twice = dir + "/twice.json";
  std::ofstream(twice) << R"({"index": "a.html", "index": "b.html"})";
  const std::string open_object = dir + "/open.json";
  std::ofstream(open_object) << R"({"lifecycle_rules": [)";
  const std::string rounded = dir + "/rounded.json";
  std::ofstream(rounded) << expiring("9007199254740993.0");
  RunCases(
      *cloud_,
      {
          {.name = "nothing to change; --async and an unspecified versioning are no setting",
           .args = Bucket({"update", "photos", "--async", "--versioning", "versioning-unspecified"}),
           .exit_code = 1,
           .err_contains = "no parameters were provided",
           .calls = {}},
          {.name = "every violation, the last found first",
           .args = Bucket({"update", "--max-size", "-5", "--cors", "id=r1", "--remove-cors"}),
           .exit_code = 1,
           .err_contains = "max-size cannot be negative\nonly one of \"cors\", \"remove-cors\" can be set\n"
                           "no bucket name provided",
           .calls = {}},
          {.name = "the mask follows the fixed order, not the command line",
           .args = Bucket({"update", "photos", "--default-storage-class", "COLD", "--versioning", "VERSIONING_ENABLED",
                           "--public-read", "--format", "json"}),
           .out_contains = "\"versioning\": \"VERSIONING_ENABLED\"",
           .calls = {{"BucketService/Update",
                      R"({"name":"photos","update_mask":"anonymousAccessFlags,defaultStorageClass,versioning",)"
                      R"("anonymous_access_flags":{"read":true},"default_storage_class":"COLD",)"
                      R"("versioning":"VERSIONING_ENABLED"})"}}},
          {.name = "a size of 0 is a change",
           .args = Bucket({"update", "photos", "--max-size", "0", "--format", "json"}),
           .out_contains = "\"name\": \"photos\"",
           .calls = {{"BucketService/Update", R"({"name":"photos","update_mask":"maxSize"})"}}},
          {.name = "remove-cors sends no rules under cors; an empty --tags adds nothing",
           .args = Bucket({"update", "photos", "--remove-cors", "--tags", "", "--format", "json"}),
           .out_contains = "\"name\": \"photos\"",
           .calls = {{"BucketService/Update", R"({"name":"photos","update_mask":"cors"})"}}},
          {.name = "specs, tags by key, a policy file, JSON with both name forms",
           .args = Bucket(
               {"update", "photos", "--cors", "allowed-methods=method-get,allowed-origins=[a,b],max-age-seconds=600",
                "--cors", "id=r2,max-age-seconds=0", "--tags", "z=1,a=2", "--encryption", "key-id=key-1",
                "--policy-from-file", policy_file, "--website-settings",
                R"({"index":"i.html","redirect_all_requests":{"hostname":"example.com"}})", "--format", "json"}),
           .out_contains = "\"index\": \"i.html\"",
           .calls = {{"BucketService/Update",
                      R"({"name":"photos","update_mask":"policy,cors,tags,websiteSettings,encryption",)"
                      R"("cors":[{"allowed_methods":["METHOD_GET"],"allowed_origins":["a","b"],)"
                      R"("max_age_seconds":"600"},)"
                      R"({"id":"r2"}],"website_settings":{"index":"i.html","redirect_all_requests":)"
                      R"({"hostname":"example.com"}},"policy":{"version":"policy-1"},)"
                      R"("tags":[{"key":"a","value":"2"},{"key":"z","value":"1"}],)"
                      R"("encryption":{"rules":[{"kms_master_key_id":"key-1","sse_algorithm":"aws:kms"}]}})"}}},
          {.name = "an empty object of lifecycle rules clears them",
           .args = Bucket({"update", "photos", "--lifecycle-rules", "{}", "--format", "json"}),
           .out_contains = "\"name\": \"photos\"",
           .calls = {{"BucketService/Update", R"({"name":"photos","update_mask":"lifecycleRules"})"}}},
          {.name = "a null rule is refused at its place, and nothing is sent",
           .args = Bucket({"update", "photos", "--lifecycle-rules", R"({"lifecycle_rules":[{"id":"a"},null]})"}),
           .exit_code = 1,
           .err_contains = "ERROR: the value at line 1, column 32 of --lifecycle-rules is null, which is not allowed "
                           "to be used as an element in a repeated field\n",
           .calls = {}},
          {.name = "a field the settings do not have is the reader's error, and nothing is sent",
           .args = Bucket({"update", "photos", "--website-settings", R"({"indexx":"i.html"})"}),
           .exit_code = 1,
           .err_contains = "indexx",
           .calls = {}},
          {.name = "a lone surrogate inside a private key in the policy is told by its place alone",
           .args = Bucket({"update", "photos", "--policy-from-file", key_policy}),
           .exit_code = 1,
           .err_contains = "ERROR: --policy-from-file file '" + key_policy + "': not valid JSON at line 2, column 65\n",
           .calls = {},
           .secrets = {{"key body", key_before.substr(4)}, {"key body", key_after.substr(0, 14)}}},
          {.name = "two commas before a NUL in the lifecycle rules: the commas",
           .args = Bucket({"update", "photos", "--lifecycle-rules-from-file", commas}),
           .exit_code = 1,
           .err_contains = "ERROR: --lifecycle-rules-from-file file '" + commas + "': not valid JSON at line 1, column 22\n",
           .calls = {}},
          // A number of days is read from its text: refused outside its
          // range, sent as written where a double would round it.
          {.name = "days below int64's least",
           .args = Bucket({"update", "photos", "--lifecycle-rules", expiring("-9223372036854775809")}),
           .exit_code = 1,
           .err_contains = "ERROR: the value -9223372036854775809 at line 1, column 68 of --lifecycle-rules is "
                           "outside the range of a 64-bit integer, -9223372036854775808 to 9223372036854775807\n",
           .calls = {}},
          {.name = "days with a fraction",
           .args = Bucket({"update", "photos", "--lifecycle-rules", expiring("1.5")}),
           .exit_code = 1,
           .err_contains = "ERROR: the value 1.5 at line 1, column 68 of --lifecycle-rules is not a whole number, "
                           "where a 64-bit integer goes\n",
           .calls = {}},
          {.name = "days a double would round, from a file",
           .args = Bucket({"update", "photos", "--lifecycle-rules-from-file", rounded, "--format", "json"}),
           .out_contains = "\"name\": \"photos\"",
           .calls = {{"BucketService/Update",
                      R"({"name":"photos","update_mask":"lifecycleRules","lifecycle_rules":[{"id":"r1",)"
                      R"("enabled":true,"expiration":{"days":"9007199254740993"}}]})"}}},
          // Each refusal names the flag, and the file it names.
          {.name = "a policy file holding a byte that is not UTF-8",
           .args = Bucket({"update", "photos", "--policy-from-file", not_utf8}),
           .exit_code = 1,
           .err_contains = "ERROR: --policy-from-file file '" + not_utf8 +
                           "' is not valid UTF-8: byte 0xFF at line 1, column 14\n",
           .calls = {}},
          {.name = "a policy holding a byte that is not UTF-8",
           .args = Bucket({"update", "photos", "--policy", "{\"version\": \"\xff\"}"}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --policy is not valid UTF-8\n",
           .calls = {}},
          {.name = "a website settings file holding a key twice",
           .args = Bucket({"update", "photos", "--website-settings-from-file", twice}),
           .exit_code = 1,
           .err_contains = "ERROR: the key \"index\" at line 1, column 21 of --website-settings-from-file file '" +
                           twice + "' is given a second time\n",
           .calls = {}},
          {.name = "a lifecycle rules file that ends inside its object",
           .args = Bucket({"update", "photos", "--lifecycle-rules-from-file", open_object}),
           .exit_code = 1,
           .err_contains = "ERROR: --lifecycle-rules-from-file file '" + open_object +
                           "': not valid JSON at line 1, column 22\n",
           .calls = {}},
          {.name = "an unreadable file",
           .args = Bucket({"update", "photos", "--lifecycle-rules-from-file", dir + "/missing.json"}),
           .exit_code = 1,
           .err_contains = "unable to read file '" + dir + "/missing.json'",
           .calls = {}},
      });
}

// The printed lifecycle example is valid input of --lifecycle-rules.
TEST_F(StorageTest, LifecycleSkeletonFedBack) {
  auto skeleton = RunCase(*cloud_, {.args = Bucket({"update", "--generate-lifecycle-skeleton",
                                                    "--generate-website-settings-skeleton"})});
  ASSERT_EQ(skeleton.exit_code, 0) << skeleton.err;
  EXPECT_EQ(skeleton.out.rfind("{\"lifecycleRules\":[{\"id\":\"example-id\"", 0), 0u) << skeleton.out;
  EXPECT_TRUE(RecordedCalls(*cloud_).empty());
  std::string json = skeleton.out.substr(0, skeleton.out.find('\n'));
  auto r = RunCase(*cloud_, {.args = Bucket({"update", "photos", "--lifecycle-rules", json})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto bucket = buckets_->Find("photos");
  ASSERT_EQ(bucket->lifecycle_rules_size(), 2);
  EXPECT_EQ(bucket->lifecycle_rules(0).id().value(), "example-id");
  EXPECT_EQ(bucket->lifecycle_rules(0).transitions_size(), 2);
  EXPECT_EQ(bucket->lifecycle_rules(1).expiration().days().value(), 12);
}

TEST(StorageHelpTest, BucketGroup) { ExpectHelp({{{"storage", "buckets"}, "storage_bucket"}}); }

}  // namespace
}  // namespace oru::testing
