// serverless function version create end to end: the package sources, the
// flag rules and the request sent; an inline package is unpacked by unzip
// and compared with its directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/logging_handlers.h"
#include "tests/testcloud/serverless_handlers.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"
#include "zarvok/cloud/logging/v1/log_group.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/safebin/v1/secret.pb.h"
#include "zarvok/cloud/serverless/functions/v1/function.pb.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::ServerlessHandlers;
using tests::testcloud::TestCloud;
namespace fn = ::zarvok::cloud::serverless::functions::v1;

// 3.5 MB in binary units: 3.5 * 1024 * 1024 = 3670016 bytes. One test file is built to exactly
// this size and must be sent, another is one byte longer and must be refused with the "3.5 MB"
// error.
constexpr size_t kLimit = 3670016;

// gtest makes a new fixture object for each TEST_F, so a test starts with its own cloud, holding
// one function, and its own scratch directory. Versions, accounts or secrets that one test adds
// are not there in the next, so each test puts what its commands look up into the cloud before it
// runs them.
class ServerlessVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cloud has to exist first: both the handlers and the function below are put into it.
    cloud_ = TestCloud::Start();
    serverless_ = ServerlessHandlers::Install(*cloud_);
    // One function that the tests reach in two ways: by --function-id fn1, which needs no lookup,
    // or by --function-name function-a together with --folder-id f1.
    auto f = std::make_unique<fn::Function>();
    f->set_id("fn1");
    f->set_name("function-a");
    f->set_folder_id("f1");
    // The object is filed under the full name of its service. The move gives up ownership, so f is
    // null afterwards.
    cloud_->Put("zarvok.cloud.serverless.functions.v1.FunctionService", std::move(f));
    dir_ = MakeTempDir();
  }

  // The content of the last CreateVersion request, or "" when none was sent.
  std::string SentContent() const {
    // Overwritten by each matching call, so the last request wins. Starting empty gives the ""
    // result when no call matches.
    std::string content;
    for (const auto& call : cloud_->Calls()) {
      // The slash ties the match to the start of the method name, so a method that merely has
      // CreateVersion somewhere inside its name is passed over.
      if (call.method.find("/CreateVersion") == std::string::npos) continue;
      fn::CreateFunctionVersionRequest r;
      // CopyFrom clears r and needs a source of the same message type, which is why other methods
      // are skipped before this point.
      r.CopyFrom(call.request());
      // A request that names a bucket or a source version has no inline content and sets this back
      // to "". The result thus describes the last request, not the last upload.
      content = r.content();
    }
    return content;
  }

  // Records the calls that SentContent reads and that the tables compare.
  std::unique_ptr<TestCloud> cloud_;
  // Kept so that tests can add versions through functions->PutVersion; the function itself goes in
  // through the cloud's Put.
  std::shared_ptr<ServerlessHandlers> serverless_;
  // Scratch directory for the sources and archives a test writes; set anew for each test by SetUp.
  std::string dir_;
};

// Puts the words of the create command in front of the given flags. Only the flags vary between
// cases, and their order is kept, which matters for repeated flags such as --environment.
std::vector<std::string> Create(std::vector<std::string> args) {
  std::vector<std::string> out = {"serverless", "function", "version", "create"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Binary mode keeps archive bytes as they are, and a std::string is written by its length, so zero
// bytes are kept too. The temporary stream closes at the end of the statement, so the file is
// complete before a command reads it. Parent directories are not made, and a failed open goes
// unreported.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the real command on a small source tree, takes the archive out of the recorded request and
// lets the unzip tool judge it. Success needs the same files at the same relative paths with the
// same bytes, so the archive must not carry the src directory itself as a prefix.
TEST_F(ServerlessVersionTest, ADirectoryIsSentZippedAndUnzipsToItself) {
  mkdir((dir_ + "/src").c_str(), 0755);
  // mkdir makes one level at a time, so the parent comes first. The subdirectory checks that
  // nested paths survive the archive.
  mkdir((dir_ + "/src/lib").c_str(), 0755);
  Write(dir_ + "/src/main.py", "def handler(event, context):\n    return 'ok'\n");
  Write(dir_ + "/src/lib/util.py", std::string(20000, 'u'));
  // A home of its own means that the log directory read below holds the trace of this run alone.
  const std::string home = MakeTempDir();
  // The function is given by name here, so the fn1 expected in the output also shows that the name
  // was resolved to its id.
  auto r = RunCase(*cloud_, {.args = Create({"--function-name", "function-a", "--folder-id", "f1", "--runtime",
                                             "python", "--entrypoint", "main.handler", "--source-path",
                                             dir_ + "/src", "--format", "json", "--debug"}),
                             .home = home});
  // Stops the test here, since without a successful run there is no archive to check; the
  // command's error text is printed with the failure.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"function_id\": \"fn1\""), std::string::npos) << r.out;
  const std::string content = SentContent();
  // SentContent gives "" both for no request and for a request without inline content; either way
  // unpacking would make no sense.
  ASSERT_FALSE(content.empty());
  // Saved beside src and not inside it, so that the archive does not show up as a difference in
  // the diff below.
  Write(dir_ + "/sent.zip", content);
  // The steps are chained with &&: unzip -t checks the stored checksums, the archive is unpacked
  // into an empty out directory, and diff -r compares both trees in both directions. diff exits
  // with 0 only when it finds no difference, so "same" is printed only if every step passed.
  auto unzipped = RunBash("cd '" + dir_ + "' && unzip -tq sent.zip && mkdir out && cd out && unzip -q ../sent.zip && "
                          "diff -r . ../src && echo same");
  // The first line is the summary that unzip -tq prints, and it is dropped. What is left must be
  // "same" and nothing else, so any line from diff fails the test. Without a newline, find gives
  // npos, npos + 1 wraps to 0 and the whole output is compared.
  EXPECT_EQ(unzipped.out.substr(unzipped.out.find('\n') + 1), "same\n") << unzipped.out << unzipped.err;
  // Neither the archive nor its base64 reaches the trace log.
  const std::string logs = home + "/.config/zarvok-cloud/logs";
  // Exactly one log is expected, and the assertion also guards the front() below, which needs a
  // list that is not empty.
  ASSERT_EQ(DirEntries(logs).size(), 1u);
  const std::string trace = ReadWholeFile(logs + "/" + DirEntries(logs).front());
  // Shows first that the trace covers the upload. Without this, the two checks for absence would
  // also pass on an empty or unrelated log.
  EXPECT_NE(trace.find("CreateVersion"), std::string::npos);
  // These four bytes are the signature of a zip entry's local header, with which an archive that
  // holds files normally starts.
  EXPECT_EQ(trace.find(std::string("PK\x03\x04", 4)), std::string::npos);
  // The same signature in base64: the bytes 50 4B 03 give "UEsD", and the top six bits of 04 are
  // 000001, which is "B".
  EXPECT_EQ(trace.find("UEsDB"), std::string::npos);
}

// Two parts: a table that checks the request built from each package source and the refusals of
// the flag rules, then a separate run that compares the uploaded bytes, which the table does not
// do.
TEST_F(ServerlessVersionTest, SourcesAndRules) {
  const std::string zip = dir_ + "/app.zip";
  // Only the signature is real, the rest is plain text, so any attempt to unpack or repack the
  // file would show. The text is a separate literal because a hex escape takes every hex digit
  // after it: "\x04as" would be read as \x4a followed by "s".
  Write(zip, std::string("PK\x03\x04", 4) + "as it is");
  const std::string at_limit = dir_ + "/limit.zip";
  // 4 signature bytes and kLimit - 4 filler bytes make 3670016, the largest size allowed. PK 05 06
  // is the signature of the end record, with which an archive without entries starts.
  Write(at_limit, std::string("PK\x05\x06", 4) + std::string(kLimit - 4, 'z'));
  const std::string over = dir_ + "/over.zip";
  // 4 + (kLimit - 3) = 3670017 bytes, the smallest size that must be refused.
  Write(over, std::string("PK\x05\x06", 4) + std::string(kLimit - 3, 'z'));
  // What each create needs apart from its package source. The function is given by id, so the
  // expected calls of these rows hold no lookup by name.
  const std::vector<std::string> base = {"--function-id", "fn1", "--runtime", "python", "--entrypoint", "main.handler"};
  // Works on a copy of base, so one row's flags do not leak into the next.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return Create(args);
  };
  // One message serves both ways to break the rule: an incomplete source, such as a bucket without
  // its object, and two sources at once.
  const std::string group_error =
      "exactly one of the following conditions must be met: all of '--package-bucket-name' and "
      "'--package-object-name' should be set, '--source-path' should be set, '--source-version-id' should be set";
  // The version that the --source-version-id row copies from.
  fn::Version v9;
  v9.set_id("v9");
  v9.set_function_id("fn1");
  serverless_->functions->PutVersion(v9);
  // Sizes are sent in bytes, and 64-bit numbers are strings in protobuf JSON: the default memory
  // is 128 * 1048576 = 134217728, a bare 1 is 1073741824 and 512MB is 536870912. A row with an
  // empty calls list also pins the order of work: its flags are refused before any request leaves.
  // The row at the limit looks only at the output, with its calls unchecked.
  RunCases(*cloud_, {
      {.name = "object storage, the defaults of memory and timeout, tags and environment",
       .args = with({"--package-bucket-name", "b", "--package-object-name", "o", "--tags", "prod,beta",
                     "--environment", "A=1", "--environment", "B=2", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"FunctionService/CreateVersion",
                  R"({"function_id":"fn1","runtime":"python","entrypoint":"main.handler",)"
                  R"("resources":{"memory":"134217728"},"execution_timeout":"3s",)"
                  R"("package":{"bucket_name":"b","object_name":"o"},"environment":{"A":"1","B":"2"},)"
                  R"("tag":["prod","beta"]})"}}},
      {.name = "an environment value with one \"=\" is one pair, its commas kept; one with more is a record of pairs",
       .args = with({"--package-bucket-name", "b", "--package-object-name", "o", "--environment", "A=x,y",
                     "--environment", "B=1,C=2", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"FunctionService/CreateVersion",
                  R"({"function_id":"fn1","runtime":"python","entrypoint":"main.handler",)"
                  R"("resources":{"memory":"134217728"},"execution_timeout":"3s",)"
                  R"("package":{"bucket_name":"b","object_name":"o"},"environment":{"A":"x,y","B":"1","C":"2"}})"}}},
      {.name = "a bare memory counts in GB; an empty timeout is left out; a copy of a version",
       .args = with({"--source-version-id", "v9", "--memory", "1", "--execution-timeout", "", "--tmpfs-size",
                     "512MB", "--network-id", "net-1", "--subnet-id", "a,b", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"FunctionService/CreateVersion",
                  R"({"function_id":"fn1","runtime":"python","entrypoint":"main.handler",)"
                  R"("resources":{"memory":"1073741824"},"version_id":"v9",)"
                  R"("connectivity":{"network_id":"net-1","subnet_id":["a","b"]},"tmpfs_size":"536870912"})"}}},
      {.name = "a zip file at the limit is sent as it is",
       .args = with({"--source-path", at_limit, "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .check_calls = false},
      {.name = "one byte over the limit: no call",
       .args = with({"--source-path", over}),
       .exit_code = 1,
       .err_contains =
           "ERROR: zip archive content exceeds the maximum size 3.5 MB, use object storage to upload the content",
       .calls = {}},
      {.name = "no runtime: refused before the function named by name is looked up",
       .args = Create({"--function-name", "function-a", "--folder-id", "f1", "--source-path", zip}),
       .exit_code = 1,
       .err_contains = "flag 'runtime' should be set",
       .calls = {}},
      {.name = "a bucket without its object", .args = with({"--package-bucket-name", "b"}), .exit_code = 1,
       .err_contains = group_error, .calls = {}},
      {.name = "two sources", .args = with({"--source-path", zip, "--source-version-id", "v1"}), .exit_code = 1,
       .err_contains = group_error, .calls = {}},
      {.name = "both function flags",
       .args = Create({"--function-id", "fn1", "--function-name", "function-a"}),
       .exit_code = 1,
       .err_contains = "only one of --function-id or --function-name should be passed",
       .calls = {}},
      {.name = "a missing source path",
       .args = with({"--source-path", dir_ + "/nothing"}),
       .exit_code = 1,
       .err_contains = "no such file or directory",
       .calls = {}},
  });
  // The given zip file's bytes went out unchanged.
  cloud_->ClearCalls();
  // Run outside the table, after the recorded calls are cleared, so that SentContent can find only
  // the request of this run.
  ASSERT_EQ(RunCase(*cloud_, {.args = with({"--source-path", zip, "--async"})}).exit_code, 0);
  // Equal bytes show that a zip file is passed through, while a directory is packed first.
  EXPECT_EQ(SentContent(), std::string("PK\x03\x04", 4) + "as it is");
}

// Service accounts, secrets, storage mounts, log options and asynchronous
// invocation: names looked up, a secret without a version pinned to its
// current one, and each group's rules.
TEST_F(ServerlessVersionTest, OptionGroups) {
  // The rows below all use v9 as their package source, which satisfies the source rule without a
  // file and leaves only the option groups to fail.
  fn::Version v9;
  v9.set_id("v9");
  v9.set_function_id("fn1");
  serverless_->functions->PutVersion(v9);
  // Found by the name robot-y in folder f1; the request must then carry its id, sa-y.
  auto sa = std::make_unique<zarvok::cloud::iam::v1::ServiceAccount>();
  sa->set_id("sa-y");
  sa->set_name("robot-y");
  sa->set_folder_id("f1");
  cloud_->Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(sa));
  // Adds a secret to folder f1. An empty current leaves current_version unset, which is not the
  // same as a current version with an empty id.
  auto put_secret = [&](const std::string& id, const std::string& name, const std::string& current) {
    auto secret = std::make_unique<zarvok::cloud::safebin::v1::Secret>();
    secret->set_id(id);
    secret->set_name(name);
    secret->set_folder_id("f1");
    // mutable_current_version creates the submessage just by being called, so it is called only
    // when there is a version to store.
    if (!current.empty()) secret->mutable_current_version()->set_id(current);
    cloud_->Put("zarvok.cloud.safebin.v1.SecretService", std::move(secret));
  };
  // sec1 is given by id without a version, so it is fetched and pinned to ver1. sec2 is given by
  // name with version v5, which must win over its current ver2 and needs no fetch. sec3 has no
  // current version, so using it without a version-id is an error.
  put_secret("sec1", "secret-one", "ver1");
  put_secret("sec2", "secret-two", "ver2");
  put_secret("sec3", "secret-three", "");
  // Folders are looked up by name within a cloud, so this one carries the cloud id c1 that the
  // rows pass.
  auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
  folder->set_id("f-logs");
  folder->set_name("logs");
  folder->set_cloud_id("c1");
  cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
  auto group = std::make_unique<zarvok::cloud::logging::v1::LogGroup>();
  group->set_id("lg1");
  group->set_name("app-logs");
  group->set_folder_id("f1");
  cloud_->Put("zarvok.cloud.logging.v1.LogGroupService", std::move(group));
  // The folder and cloud ids are there for the lookups by name; a row that gives only ids does not
  // list anything.
  auto with = [](std::vector<std::string> more) {
    std::vector<std::string> args = {"--function-id", "fn1",      "--runtime",   "python", "--entrypoint",
                                     "main.handler",  "--source-version-id", "v9", "--folder-id", "f1",
                                     "--cloud-id",    "c1"};
    args.insert(args.end(), more.begin(), more.end());
    // Each row runs with --async, and the successful ones look for "done" in the output.
    args.push_back("--async");
    return Create(args);
  };
  // The part of the request that all successful rows share. It ends in a comma, so each row
  // appends its own fields and the closing brace.
  const std::string head = R"({"function_id":"fn1","runtime":"python","entrypoint":"main.handler",)"
                           R"("resources":{"memory":"134217728"},"execution_timeout":"3s","version_id":"v9",)";
  // The first row fixes the order of the lookups: accounts, secrets by name, the current version
  // of sec1, then the log group. Storage is read-only unless read-only=false is given, and false,
  // being the default value, is left out of the JSON. Rows that give a name, such as robot-y under
  // a repeated alias, and still expect no calls show that the rules are checked before the
  // lookups.
  RunCases(*cloud_, {
      {.name = "every group at once",
       .args = with({"--add-service-account", "alias=a,id=x", "--add-service-account", "alias=b,name=robot-y",
                     "--secret", "id=sec1,key=k1,environment-variable=E1", "--secret",
                     "name=secret-two,version-id=v5,key=k2,environment-variable=E2", "--storage-mounts",
                     "mount-point=m,bucket=b1", "--storage-mounts", "mount-point=n,bucket=b2,prefix=p,read-only=false",
                     "--min-log-level", "WARN", "--log-group-name", "app-logs", "--async-max-retries", "3",
                     "--async-failure-zvmq-arn", "arn-1", "--async-failure-sa-id", "sa-q"}),
       .out_contains = "done",
       .calls = {{"ServiceAccountService/List", ""},
                 {"SecretService/List", ""},
                 {"SecretService/Get", R"({"secret_id":"sec1"})"},
                 {"LogGroupService/List", ""},
                 {"FunctionService/CreateVersion",
                  head + R"("named_service_accounts":{"a":"x","b":"sa-y"},)"
                         R"("secrets":[{"id":"sec1","version_id":"ver1","key":"k1","environment_variable":"E1"},)"
                         R"({"id":"sec2","version_id":"v5","key":"k2","environment_variable":"E2"}],)"
                         R"("log_options":{"log_group_id":"lg1","min_level":"WARN"},)"
                         R"("storage_mounts":[{"bucket_id":"b1","mount_point_name":"m","read_only":true},)"
                         R"({"bucket_id":"b2","prefix":"p","mount_point_name":"n"}],)"
                         R"("async_invocation_config":{"retries_count":"3","success_target":{"empty_target":{}},)"
                         R"("failure_target":{"zvmq_target":{"queue_arn":"arn-1","service_account_id":"sa-q"}}}})"}}},
      {.name = "an account's and a secret's empty names name none, as their empty ids do",
       .args = with({"--add-service-account", "alias=a,id=", "--add-service-account", "alias=b,name=", "--secret",
                     "id=,version-id=v5,key=k1,environment-variable=E1", "--secret",
                     "name=,version-id=v5,key=k2,environment-variable=E2"}),
       .out_contains = "done",
       .calls = {{"FunctionService/CreateVersion",
                  head + R"("named_service_accounts":{"a":"","b":""},)"
                         R"("secrets":[{"version_id":"v5","key":"k1","environment_variable":"E1"},)"
                         R"({"version_id":"v5","key":"k2","environment_variable":"E2"}]})"}}},
      {.name = "logging off; a log folder by name in the profile's cloud",
       .args = with({"--no-logging", "--log-folder-name", "logs"}),
       .out_contains = "done",
       .calls = {{"FolderService/List", ""},
                 {"FunctionService/CreateVersion",
                  head + R"("log_options":{"disabled":true,"folder_id":"f-logs"}})"}}},
      {.name = "a secret without a current version",
       .args = with({"--secret", "name=secret-three,key=k,environment-variable=E"}),
       .exit_code = 1,
       .err_contains = "flag --secret secret 'secret-three' has no current version; give its version-id",
       .calls = {{"SecretService/List", ""}, {"SecretService/Get", R"({"secret_id":"sec3"})"}}},
      {.name = "a secret the store does not know",
       .args = with({"--secret", "id=nope,key=k,environment-variable=E"}),
       .exit_code = 1,
       .err_contains = "ERROR: flag --secret ",
       .calls = {{"SecretService/Get", R"({"secret_id":"nope"})"}}},
      {.name = "a secret by id and by name, before any name is looked up",
       .args = with({"--secret", "id=sec1,name=secret-one,key=k,environment-variable=E"}),
       .exit_code = 1,
       .err_contains = "flag --secret exactly one of '--id' or '--name' should be set, but '--id' and '--name' are set",
       .calls = {}},
      {.name = "a secret without its environment variable",
       .args = with({"--secret", "id=sec1,version-id=v1,key=k"}),
       .exit_code = 1,
       .err_contains = "flag --secret flag 'environment-variable' should be set",
       .calls = {}},
      {.name = "an alias twice, before the account named by name is looked up",
       .args = with({"--add-service-account", "alias=a,id=x", "--add-service-account", "alias=a,name=robot-y"}),
       .exit_code = 1,
       .err_contains = "service account with alias `a' is already defined",
       .calls = {}},
      {.name = "a service account without alias",
       .args = with({"--add-service-account", "id=x"}),
       .exit_code = 1,
       .err_contains = "flag --add-service-account: flag 'alias' should be set",
       .calls = {}},
      {.name = "a service account without id or name",
       .args = with({"--add-service-account", "alias=a"}),
       .exit_code = 1,
       .err_contains = "flag --add-service-account: exactly one of '--id' or '--name' should be set, but nothing is set",
       .calls = {}},
      {.name = "an unknown property",
       .args = with({"--storage-mounts", "mount-point=m,size=1"}),
       .exit_code = 1,
       .err_contains = "unknown property 'size'",
       .calls = {}},
      {.name = "two log destinations",
       .args = with({"--log-group-id", "lg1", "--log-folder-id", "f2"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--log-group-id', '--log-group-name', '--log-folder-id' or "
                       "'--log-folder-name' should be set",
       .calls = {}},
      {.name = "half a target",
       .args = with({"--async-success-zvmq-arn", "arn-1"}),
       .exit_code = 1,
       .err_contains = "all of '--async-success-zvmq-arn' and '--async-success-sa-id' should be set, but only "
                       "'async-success-zvmq-arn' is set",
       .calls = {}},
  });
}

// Covers the version commands other than create. The rows share one stored version, v1, and run
// against the same cloud.
TEST_F(ServerlessVersionTest, QueriesTagsAndLogs) {
  // Only the logs row reads log entries, so these handlers are installed here and not in SetUp.
  auto logging = tests::testcloud::LoggingHandlers::Install(*cloud_);
  auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
  folder->set_id("f1");
  cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
  // No creation time is set, hence the blank CREATED AT cell in the expected table. Only "prod" is
  // added as a tag, yet the rows also expect "$latest" beside it and expect get-by-tag to find v1
  // under it.
  fn::Version v1;
  v1.set_id("v1");
  v1.set_function_id("fn1");
  v1.set_runtime("python");
  v1.set_entrypoint("main.handler");
  v1.add_tags("prod");
  serverless_->functions->PutVersion(v1);
  // Like Create, but it stops at "version", so each row gives its own subcommand.
  auto version = [](std::vector<std::string> args) {
    std::vector<std::string> out = {"serverless", "function", "version"};
    out.insert(out.end(), args.begin(), args.end());
    return out;
  };
  // The page size is 1000 without --limit and the limit itself when one is given, here 5. An empty
  // id gives the request "{}", as protobuf JSON omits empty strings. The logs row takes fn1 from
  // the GetVersion reply and joins the user's filter in parentheses with its own conditions; its
  // literals use the delimiter j because the text contains )", which would end a plain raw string.
  // delete stands last, since the rows above it use v1.
  RunCases(*cloud_, {
      {.name = "list without a function: the profile's folder, one page",
       .args = version({"list", "--folder-id", "f1"}),
       .out = "+----+-------------+---------+--------------+---------------+------------+\n"
              "| ID | FUNCTION ID | RUNTIME |  ENTRYPOINT  |     TAGS      | CREATED AT |\n"
              "+----+-------------+---------+--------------+---------------+------------+\n"
              "| v1 | fn1         | python  | main.handler | $latest, prod |            |\n"
              "+----+-------------+---------+--------------+---------------+------------+\n\n",
       .calls = {{"FunctionService/ListVersions", R"({"folder_id":"f1","page_size":"1000"})"}}},
      {.name = "list by function name",
       .args = version({"list", "--function-name", "function-a", "--folder-id", "f1", "--limit", "5", "--format",
                        "json"}),
       .out_contains = "\"id\": \"v1\"",
       .calls = {{"FunctionService/List", ""},
                 {"FunctionService/ListVersions", R"({"function_id":"fn1","page_size":"5"})"}}},
      {.name = "get by positional id",
       .args = version({"get", "v1", "--format", "json"}),
       .out_contains = "\"runtime\": \"python\"",
       .calls = {{"FunctionService/GetVersion", R"({"function_version_id":"v1"})"}}},
      {.name = "get by positional id and --id",
       .args = version({"get", "v1", "--id", "v1"}),
       .exit_code = 1,
       .err_contains = "positional argument 'version' cannot be used together with --id",
       .calls = {}},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = version({"get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"FunctionService/GetVersion", "{}"}}},
      {.name = "get-by-tag asks for $latest",
       .args = version({"get-by-tag", "--function-id", "fn1", "--format", "json"}),
       .out_contains = "\"id\": \"v1\"",
       .calls = {{"FunctionService/GetVersionByTag", R"({"function_id":"fn1","tag":"$latest"})"}}},
      {.name = "set-tag needs --tag",
       .args = version({"set-tag", "v1"}),
       .exit_code = 1,
       .err_contains = "flag 'tag' should be set",
       .calls = {}},
      {.name = "remove-tag names the missing version before the missing --tag",
       .args = version({"remove-tag"}),
       .exit_code = 1,
       .err_contains = "either --id or positional arg are required",
       .calls = {}},
      {.name = "set-tag",
       .args = version({"set-tag", "v1", "--tag", "beta", "--format", "json"}),
       .out_contains = "\"beta\"",
       .calls = {{"FunctionService/SetTag", R"({"function_version_id":"v1","tag":"beta"})"}}},
      {.name = "logs: the profile's folder, the function's entries of this version",
       .args = version({"logs", "v1", "2023-11-14T22:00:00Z", "level = ERROR", "--folder-id", "f1"}),
       .out = "\n",
       .calls = {{"FunctionService/GetVersion", R"({"function_version_id":"v1"})"},
                 {"LogGroupService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"default\""})"},
                 {"LogReadingService/Read",
                  R"j({"criteria":{"log_group_id":"default-group-f1","resource_types":["serverless.function"],)j"
                  R"j("resource_ids":["fn1"],"since":"2023-11-14T22:00:00Z","filter":"(source=user or )j"
                  R"j(source=system) and (version_id=v1) and (level = ERROR)","page_size":"1000",)j"
                  R"j("max_response_size":"3670016"}})j"}}},
      {.name = "delete with --force prints nothing",
       .args = version({"delete", "--id", "v1", "--force"}),
       .out = "",
       .calls = {{"FunctionService/DeleteVersion", R"({"function_version_id":"v1","force":true})"}}},
  });
}

}  // namespace
}  // namespace oru::testing
