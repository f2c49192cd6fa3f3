// The safebin group end to end: secrets created with payloads given on the
// command line or piped in, versions added as changes to a base version,
// payloads read back whole or entry by entry, and the commands over several
// secrets.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/handler_answers.h"
#include "tests/testcloud/safebin_handlers.h"
#include "zarvok/cloud/safebin/v1/secret_service.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::SafebinHandlers;
using tests::testcloud::TestCloud;
namespace sb = ::zarvok::cloud::safebin::v1;

class SafebinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    SafebinHandlers::Install(*cloud_);
  }

  // Creates a secret with the payload; its id.
  std::string Create(const std::string& name, const std::string& payload) {
    auto r = RunCase(*cloud_, {.args = Secret({"create", "--name", name, "--payload", payload, "--format", "json"})});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto at = r.out.find("\"id\": \"");
    if (at == std::string::npos) return "";
    return r.out.substr(at + 7, r.out.find('"', at + 7) - at - 7);
  }

  static std::vector<std::string> Secret(std::vector<std::string> args) {
    std::vector<std::string> out = {"safebin", "secret"};
    out.insert(out.end(), args.begin(), args.end());
    out.insert(out.end(), {"--folder-id", "folder-1"});
    return out;
  }
  static std::vector<std::string> Payload(std::vector<std::string> args) {
    std::vector<std::string> out = {"safebin", "payload", "get"};
    out.insert(out.end(), args.begin(), args.end());
    out.insert(out.end(), {"--folder-id", "folder-1"});
    return out;
  }

  std::unique_ptr<TestCloud> cloud_;
};

constexpr const char* kTwoEntries =
    R"({"folder_id":"folder-1","name":"s","version_payload_entries":[{"key":"user","text_value":"mireva"},)"
    R"({"key":"pass","text_value":"q1w2e3r4"}]})";

TEST_F(SafebinTest, PayloadInput) {
  auto create = [](std::string name, std::vector<std::string> args, std::string request,
                   std::string stdin_text = "") {
    std::vector<std::string> all = {"create", "--name", "s", "--async"};
    all.insert(all.end(), args.begin(), args.end());
    return CliCase{.name = std::move(name), .args = Secret(all), .stdin_text = std::move(stdin_text),
                   .out_contains = "done: true", .calls = {{"SecretService/Create", std::move(request)}},
                   .secrets = {{"payload value", "mireva"}, {"payload value", "q1w2e3r4"}}};
  };
  auto refused = [](std::string name, std::vector<std::string> args, std::string err) {
    std::vector<std::string> all = {"create", "--name", "s"};
    all.insert(all.end(), args.begin(), args.end());
    return CliCase{.name = std::move(name), .args = Secret(all), .exit_code = 1, .err_contains = std::move(err),
                   .calls = {}};
  };
  RunCases(*cloud_, {
      create("no --payload sends no entries", {}, R"({"folder_id":"folder-1","name":"s"})"),
      create("a JSON array, both field-name forms",
             {"--payload", R"([{"key":"user","textValue":"mireva"},{"key":"pass","text_value":"q1w2e3r4"}])"}, kTwoEntries),
      create("the same as a YAML block list",
             {"--payload", "- key: user\n  text_value: mireva\n- key: pass\n  text_value: q1w2e3r4\n"}, kTwoEntries),
      create("piped in with -", {"--payload", "-"}, kTwoEntries,
             R"([{"key":"user","text_value":"mireva"},{"key":"pass","text_value":"q1w2e3r4"}])"),
      create("a binary value is base64 text", {"--payload", R"([{"key":"b","binary_value":"AAEC"}])"},
             R"({"folder_id":"folder-1","name":"s","version_payload_entries":[{"key":"b","binary_value":"AAEC"}]})"),
      // Tags and merge keys mean what a YAML reader gives.
      create("a binary text value is its bytes", {"--payload", "- {key: k, text_value: !!binary bWlyZXZh}\n"},
             R"({"folder_id":"folder-1","name":"s","version_payload_entries":[{"key":"k","text_value":"mireva"}]})"),
      create("a binary value of a binary field, its bytes",
             {"--payload", "- key: b\n  binary_value: !!binary |\n    AA\n    EC\n"},
             R"({"folder_id":"folder-1","name":"s","version_payload_entries":[{"key":"b","binary_value":"AAEC"}]})"),
      create("a merged entry", {"--payload", "- &e {key: user, text_value: mireva}\n- {<<: *e, key: pass}\n"},
             R"({"folder_id":"folder-1","name":"s","version_payload_entries":[)"
             R"({"key":"user","text_value":"mireva"},{"key":"pass","text_value":"mireva"}]})"),
      create("of two merge keys, the later",
             {"--payload", "- {<<: {key: user, text_value: x}, <<: {text_value: mireva}}\n"},
             R"({"folder_id":"folder-1","name":"s","version_payload_entries":[{"key":"user","text_value":"mireva"}]})"),
      refused("a tagged binary value that is no Base64", {"--payload", "- {key: k, binary_value: !!binary S3CRETx}"},
              "ERROR: invalid YAML at line 1, column 26: a binary value that is not Base64\n"),
      refused("a binary text value that is not UTF-8", {"--payload", "- {key: k, text_value: !!binary /w==}"},
              "ERROR: the binary value at line 1, column 24 of the document is not valid UTF-8, which text must be\n"),
      // The payload fills masked fields: a bad byte is told by its place.
      refused("a text value that is not UTF-8", {"--payload", "[{key: a, text_value: \"v\xff\"}]"},
              "ERROR: the document is not valid UTF-8 at line 1, column 25\n"),
      {.name = "a second document piped in that does not read",
       .args = Secret({"create", "--name", "s", "--payload", "-"}),
       .stdin_text = "[{\"key\": \"user\", \"text_value\": \"mireva\"}]\n---\n[{\"key\": \"pass\"\n",
       .exit_code = 1,
       .err_contains = "ERROR: invalid YAML at line 4, column 1: a '{' mapping is not closed\n",
       .calls = {},
       .secrets = {{"payload value", "mireva"}}},
      // YAML starts a second document only at "---": a comma or a second list
      // after the first is refused where it stands, in a bounded run.
      [&] {
        CliCase c = refused("a comma after the list", {"--payload", "[{key: a, text_value: v1}],"},
                            "ERROR: invalid YAML at line 1, column 27: text after the end of the document, where only "
                            "'---' may start another\n");
        c.cpu_seconds = 10;
        return c;
      }(),
      refused("a second list with no '---' before it",
              {"--payload", "[{key: a, text_value: v1}] [{key: b, text_value: v2}]"},
              "ERROR: invalid YAML at line 1, column 28: text after the end of the document, where only '---' may "
              "start another\n"),
      refused("an empty entry", {"--payload", "[{key: a, text_value: v1},, {key: b, text_value: v2}]"},
              "ERROR: invalid YAML at line 1, column 27: a ',' with no value before it\n"),
      refused("a bare word", {"--payload", "secrets.yaml"}, "--payload must be a YAML or JSON array"),
      refused("a mapping", {"--payload", "key: user"}, "--payload must be a YAML or JSON array"),
      refused("null is no array either", {"--payload", "null"}, "--payload must be a YAML or JSON array"),
      refused("nor is ~", {"--payload", "~"}, "--payload must be a YAML or JSON array"),
      refused("both values of an entry", {"--payload", R"([{"key":"k","text_value":"a","binary_value":"AA=="}])"},
              "ERROR: the key \"binary_value\" at line 1, column 30 of the document sets a second field of the oneof "
              "value, beside \"text_value\"\n"),
      refused("a list where one value goes", {"--payload", "[{key: k, text_value: [x]}]"},
              "ERROR: the value at line 1, column 23 of the document is a list, where text goes\n"),
      // The entries are secrets: what an error quotes of them (a value, a
      // name the entry does not have) is hidden there, the names of the
      // entry's fields and the words stay whole.
      refused("an unknown field", {"--payload", R"([{"key":"k","text":"a"}])"},
              "ERROR: the key \"*** hidden ***\" at line 1, column 13 of the document names no field of "
              "zarvok.cloud.safebin.v1.PayloadEntryChange\n"),
      refused("an unquoted YAML number is no text", {"--payload", "- key: k\n  text_value: 123\n"},
              "ERROR: the value *** hidden *** at line 2, column 15 of the document is a number, where text goes\n"),
      {.name = "a binary value that is no base64",
       .args = Secret({"create", "--name", "s", "--payload", "[{key: k, binary_value: SEKRIT3!!}]"}),
       .exit_code = 1,
       .err_contains = "ERROR: the value \"*** hidden ***\" at line 1, column 25 of the document is not Base64\n",
       .calls = {},
       .secrets = {{"payload value", "SEKRIT3!!"}}},
      {.name = "a misspelt field of an entry piped in",
       .args = Secret({"create", "--name", "s", "--payload", "-"}),
       .stdin_text = R"([{"key":"k","SEKRIT4value":"v"}])",
       .exit_code = 1,
       .err_contains = "ERROR: the key \"*** hidden ***\" at line 1, column 13 of the document names no field of "
                       "zarvok.cloud.safebin.v1.PayloadEntryChange\n",
       .calls = {},
       .secrets = {{"payload field name", "SEKRIT4value"}}},
      // Left open, the quote would take in the second entry.
      {.name = "a quote left open",
       .args = Secret({"create", "--name", "s", "--payload", "-"}),
       .stdin_text = "- key: user\n  text_value: 'mireva\n- key: pass\n  text_value: q1w2e3r4\n",
       .exit_code = 1,
       .err_contains = "invalid YAML at line 5, column 1: the text ends inside a quoted value",
       .calls = {},
       .secrets = {{"payload value", "mireva"}, {"payload value", "q1w2e3r4"}}},
      {.name = "no folder",
       .args = {"safebin", "secret", "create", "--name", "s"},
       .exit_code = 1,
       .err_contains = "Folder is not specified",
       .calls = {}},
  });
}

TEST_F(SafebinTest, VersionsAndPayloadGet) {
  const std::string id = Create("s", R"([{"key":"user","text_value":"mireva"},{"key":"pass","text_value":"q1w2e3r4"}])");
  ASSERT_FALSE(id.empty());
  // No period, or a zero one, leaves the service its default: none is sent.
  auto default_period = [&](std::string name, std::vector<std::string> period) {
    std::vector<std::string> args = {"schedule-version-destruction", "--id", id, "--version-id", id + "-version-1"};
    args.insert(args.end(), period.begin(), period.end());
    return CliCase{.name = std::move(name),
                   .args = Secret(args),
                   .out_contains = "status: SCHEDULED_FOR_DESTRUCTION",
                   .calls = {{"SecretService/ScheduleVersionDestruction",
                              R"({"secret_id":")" + id + R"(","version_id":")" + id + R"(-version-1"})"}}};
  };
  RunCases(*cloud_, {
      {.name = "a version from changes to the current one: a key alone removes its entry",
       .args = Secret({"add-version", "s", "--payload", R"([{"key":"pass","text_value":"renewed"},{"key":"user"}])",
                       "--description", "second"}),
       .out_contains = "payload_entry_keys:\n  - pass\n",
       .check_calls = false,
       .secrets = {{"payload value", "renewed"}}},
      {.name = "the payload of the current version",
       .args = Payload({"s", "--format", "json"}),
       .out_contains = R"("key": "pass")",
       .check_calls = false},
      {.name = "one entry's value as it is, with no line end, whatever the format",
       .args = Payload({"--id", id, "--key", "pass", "--format", "json"}),
       .out = "renewed",
       .calls = {{"PayloadService/Get", R"({"secret_id":")" + id + R"("})"}}},
      {.name = "an earlier version by id",
       .args = Payload({"--id", id, "--key", "user", "--version-id", id + "-version-1"}),
       .out = "mireva",
       .check_calls = false},
      {.name = "a key that is not there",
       .args = Payload({"--id", id, "--key", "nothing"}),
       .exit_code = 1,
       .out = "",
       .err_contains = "payload entry with key 'nothing' not found",
       .check_calls = false},
      {.name = "an empty --key prints the whole payload",
       .args = Payload({"--id", id, "--key", ""}),
       .out_contains = "version_id: " + id + "-version-2",
       .check_calls = false},
      {.name = "the versions",
       .args = Secret({"list-versions", "--id", id, "--limit", "5"}),
       .out_contains = "| " + id + "-version-2 |",
       .calls = {{"SecretService/ListVersions", R"({"secret_id":")" + id + R"(","page_size":"5"})"}}},
      default_period("destruction after the default period", {}),
      default_period("a zero period given is the default period too", {"--pending-period", "0"}),
      default_period("and so is 0s", {"--pending-period", "0s"}),
      {.name = "one and a half hours",
       .args = Secret({"schedule-version-destruction", "--id", id, "--version-id", id + "-version-1",
                       "--pending-period", "1h30m"}),
       .out_contains = "status: SCHEDULED_FOR_DESTRUCTION",
       .calls = {{"SecretService/ScheduleVersionDestruction",
                  R"({"secret_id":")" + id + R"(","version_id":")" + id + R"(-version-1","pending_period":"5400s"})"}}},
      {.name = "cancelled",
       .args = Secret({"cancel-version-destruction", "--id", id, "--version-id", id + "-version-1"}),
       .out_contains = "status: ACTIVE",
       .check_calls = false},
  });
}

TEST_F(SafebinTest, SecretCommands) {
  const std::string a = Create("a", "[]");
  const std::string b = Create("b", "[]");
  RunCases(*cloud_, {
      {.name = "list needs a folder",
       .args = {"safebin", "secret", "list"},
       .exit_code = 1,
       .err_contains = "ERROR: Folder is not specified",
       .calls = {}},
      {.name = "list asks for one page",
       .args = Secret({"list", "--limit", "5"}),
       .out_contains = "CURRENT VERSION ID",
       .calls = {{"SecretService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
      {.name = "two secrets print the table",
       .args = Secret({"get", a, b}),
       .out_contains = "| KMS KEY ID |",
       .check_calls = false},
      {.name = "both protection flags",
       .args = Secret({"update", a, "--deletion-protection", "--no-deletion-protection"}),
       .exit_code = 1,
       .err_contains = "can't use --deletion-protection and --no-deletion-protection flags together",
       .calls = {}},
      {.name = "--no-deletion-protection alone sends the path with false",
       .args = Secret({"update", "--id", a, "--no-deletion-protection", "--async"}),
       .out_contains = "done: true",
       .calls = {{"SecretService/Update", R"({"secret_id":")" + a + R"(","update_mask":"deletionProtection"})"}}},
      {.name = "nothing to update",
       .args = Secret({"update", "--id", a}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "deactivate of two gathers both secrets, with no progress lines",
       .args = Secret({"deactivate", a, b, "--format", "json"}),
       .out_contains = "\"status\": \"INACTIVE\"",
       .check_calls = false},
      {.name = "at most one secret for list-versions",
       .args = Secret({"list-versions", a, b}),
       .exit_code = 1,
       .calls = {}},
      {.name = "delete of two prints the two deleted secrets",
       .args = Secret({"delete", a, b, "--format", "json"}),
       .out_contains = "\"name\": \"b\"",
       .check_calls = false},
  });
  auto gone = RunCase(*cloud_, {.args = Secret({"list", "--format", "json"})});
  EXPECT_EQ(gone.out.find("secret-"), std::string::npos) << gone.out;
}

// An interrupted wait in a delete of several secrets leaves that secret's
// operation in its place among the results, and the next secret is deleted
// all the same. The results are then of two types, which no table fits:
// text prints them as YAML.
TEST_F(SafebinTest, AnInterruptedDeleteGoesOnWithTheNextSecret) {
  const std::string a = Create("a", "[]");
  const std::string b = Create("b", "[]");
  const std::string home = MakeTempDir();
  const std::string waiting = home + "/waiting";
  const std::string delete_method = "/zarvok.cloud.safebin.v1.SecretService/Delete";
  // The delete of a stays pending; the one of b is done at once.
  cloud_->SetHandler(delete_method, [a](const RecordedCall& call, Reply& reply) {
    const auto& request = dynamic_cast<const sb::DeleteSecretRequest&>(call.request());
    zarvok::cloud::operation::Operation op;
    if (request.secret_id() != a) {
      sb::Secret deleted;
      deleted.set_id(request.secret_id());
      deleted.set_name("b");
      op = tests::testcloud::DoneOperation(sb::DeleteSecretMetadata(), deleted);
    }
    op.set_id(request.secret_id() == a ? "op-pending" : "op-done");
    reply.Add()->CopyFrom(op);
    return grpc::Status::OK;
  });
  // The first poll shows that the run is waiting; the interrupt comes only
  // then, however slow the machine.
  cloud_->SetHandler("/zarvok.cloud.operation.OperationService/Get", [waiting](const RecordedCall&, Reply& reply) {
    std::ofstream(waiting) << "1";
    zarvok::cloud::operation::Operation op;
    op.set_id("op-pending");
    reply.Add()->CopyFrom(op);
    return grpc::Status::OK;
  });
  const std::string results = "- id: op-pending\n- id: " + b + "\n  name: b\n\nexit=0\n";
  for (const std::string format : {"yaml", "text"}) {
    SCOPED_TRACE(format);
    cloud_->ClearCalls();
    std::remove(waiting.c_str());
    std::string cmd;
    for (const auto& [k, v] : cloud_->ClientEnvironment()) cmd += k + "='" + v + "' ";
    cmd += std::string(ORU_BINARY) + " --endpoint " + cloud_->address() + " safebin secret delete " + a + " " + b +
           " --folder-id folder-1 --format " + format + " & pid=$!; " + ShellWaitForFile(waiting) +
           "kill -INT $pid; wait $pid; echo \"exit=$?\"";
    auto r = RunBash(cmd, {{"HOME", home}, {"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(r.out, results) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    auto deletes = cloud_->Calls(delete_method);
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[1].request().ShortDebugString(), "secret_id: \"" + b + "\"");
  }
}

}  // namespace
}  // namespace oru::testing
