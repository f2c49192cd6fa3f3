// The gRPC runtime's own log lines, whatever tracers GRPC_TRACE asks for:
// they reach the trace log, and with --debug-grpc standard error, with the
// call's metadata named sensitive hidden and no bytes dumped in hex, so that
// neither the token nor a request's secret stands there in any form (the
// scan of every run looks for them as text besides).
#include <gtest/gtest.h>

#include <regex>

#include "google/rpc/status.pb.h"
#include "tests/support/cli_cases.h"
#include "tests/testcloud/certs.h"

namespace oru::testing {
namespace {

using tests::testcloud::IssueCertificate;
using tests::testcloud::TestCertificate;
using tests::testcloud::TestCertificates;
using tests::testcloud::TestCloud;

// The bytes of `text` as the runtime dumps them: two hex digits a byte.
std::string HexOf(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 0xf];
  }
  return out;
}

constexpr char kFolderGet[] = "/zarvok.cloud.resourcemanager.v1.FolderService/Get";

// A refusal whose metadata a hostile peer filled: binary values holding line
// ends and control characters, and a header value naming a credential.
grpc::Status HostileRefusal(const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
  reply.header.insert({"x-note", "Authorization: Bearer note-secret-1"});
  reply.trailer.insert({"x-evil-bin", "A\nERROR: forged line\x1b[31mRED\x07\r\nB"});
  google::rpc::Status details;
  details.set_code(7);
  details.set_message("refused\nERROR: forged details\x1b[31m");
  return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "refused", details.SerializeAsString());
}

TEST(RuntimeLogTest, TracersWriteNoSecretInAnyForm) {
  auto cloud = TestCloud::Start();
  // A cloud whose certificate's common name holds a line end and a
  // terminal's escape sequence, as a hostile peer may send it.
  const TestCertificate root = IssueCertificate({.common_name = "root-1", .ca = true});
  const TestCertificate leaf =
      IssueCertificate({.common_name = "ev\x1b]0;TITLE\x07il\r\nERROR: forged", .alt_names = "IP:127.0.0.1"}, &root);
  const TestCertificates forged_certificates{
      .ca_pem = root.cert_pem, .server_cert_pem = leaf.cert_pem, .server_key_pem = leaf.key_pem};
  auto forged = TestCloud::Start({.certificates = &forged_certificates});
  const std::string token = cloud->ClientEnvironment().at("ORU_IAM_TOKEN");
  const std::string password = "S3cretPW61";
  const std::vector<std::string> list = {"resource-manager", "folder", "list", "--cloud-id", "cloud-1"};
  const std::vector<std::string> create = {"managed-postgresql", "user", "create",     "u1",
                                           "--cluster-id",       "c1",   "--password", password};
  const std::vector<std::string> key = {
      "iam", "key", "create", "--service-account-id", "sa-1", "-o", MakeTempDir() + "/key.json"};
  const std::vector<std::string> get = {"resource-manager", "folder", "get", "--id", "folder-1"};
  const std::string H = "*** hidden ***";
  struct Case {
    std::string trace;
    std::vector<std::string> args;
    // Lines the tracers write as they are shown, each in the trace log and
    // on standard error.
    std::vector<std::string> shown;
    // The folder's Get is refused by a hostile peer, whose reply's metadata
    // carries line ends, control characters and a credential's name.
    bool hostile = false;
    // What neither may hold.
    std::vector<std::string> absent = {};
    // The call goes to the cloud of the forged common name.
    bool forged_name = false;
  } cases[] = {
      {"http", list, {"\tgrpc\tHTTP:0:HDR:CLI:authorization: " + H + "\n", "\tgrpc\tHTTP:0:HDR:CLI::authority: "}},
      {"api", list, {"\nkey=authorization value=" + H + "\n", "\nkey=x-client-request-id value=(36 bytes left out)\n"}},
      {"channel", list, {"SEND_INITIAL_METADATA{", ", authorization: " + H + ", "}},
      {"secure_endpoint", create, {" bytes left out)\n"}},
      {"all", create, {", authorization: " + H + ", ", " bytes left out)\n"}},
      // The key's private half comes back in the reply's bytes.
      {"all", key, {" bytes left out)\n"}},
      // Binary metadata is left out, in the parser's raw form and the
      // channel's escaped one; the peer's line ends end no line.
      {"chttp2_hpack_parser,channel",
       get,
       {"TRL:CLI: x-evil-bin: (32 bytes left out)\n", "TRL:CLI: grpc-status-details-bin: (",
        ", x-evil-bin: (32 bytes left out)", "HDR:CLI: x-note: Authorization: " + H + "\n"},
       true,
       {"\nERROR: forged", "\x1b", "\x07"}},
      // The peer's common name, as the runtime writes its properties.
      {"api",
       list,
       {"value=ev\\x1b]0;TITLE\\x07il\\r\\nERROR: forged"},
       false,
       {"\nERROR: forged", "\x1b", "\x07"},
       true},
  };
  // Bytes dumped in hex, of whatever message.
  const std::regex dump("[0-9a-f]{2}( [0-9a-f]{2}){7}");
  for (const Case& c : cases) {
    SCOPED_TRACE("GRPC_TRACE=" + c.trace + " " + c.args[0]);
    const std::string trace_log = MakeTempDir() + "/trace.log";
    std::vector<std::string> args = {"--debug-grpc", "--trace-log", trace_log};
    args.insert(args.end(), c.args.begin(), c.args.end());
    cloud->SetHandler(kFolderGet, nullptr);
    if (c.hostile) cloud->SetHandler(kFolderGet, HostileRefusal);
    TestCloud& target = c.forged_name ? *forged : *cloud;
    RunResult r = RunCase(target, {.args = args, .exit_code = c.hostile ? 1 : 0, .env = {{"GRPC_TRACE", c.trace}}});
    EXPECT_FALSE(target.Calls().empty()) << r.err;
    const std::string log = ReadWholeFile(trace_log);
    for (const auto& [where, text] : {std::pair{"trace log", log}, std::pair{"standard error", r.err}}) {
      SCOPED_TRACE(where);
      for (const std::string& line : c.shown) EXPECT_NE(text.find(line), std::string::npos) << line;
      for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << part;
      EXPECT_EQ(text.find(HexOf(token)), std::string::npos) << "the token in hex";
      EXPECT_EQ(text.find(HexOf(password)), std::string::npos) << "the password in hex";
      EXPECT_FALSE(std::regex_search(text, dump)) << "a byte dump";
    }
  }
}

}  // namespace
}  // namespace oru::testing
