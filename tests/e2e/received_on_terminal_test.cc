// What a command writes as it received it (a serial console's output, an API
// gateway's specification, a desktop's connection file, a function's reply,
// a stored profile value or name) on a terminal: every control the text brings shown as an escape,
// whether or not the logs hide the field it came in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "tests/support/pty_run.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/clouddesktop/v1/desktop_service.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"
#include "zarvok/cloud/kms/v1/symmetric_crypto_service.pb.h"
#include "zarvok/cloud/safebin/v1/payload.pb.h"
#include "zarvok/cloud/serverless/apigateway/v1/apigateway_service.pb.h"
#include "zarvok/cloud/serverless/functions/v1/function.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;

// A colour, a window title, a bell and a carriage return that would redraw
// the line.
constexpr char kPeerText[] = "\x1b[31mRED\x1b]0;T\x07\rover";
// The same 19 bytes as kPeerText with its four controls spelled out: each doubled backslash puts a
// literal backslash in the string, so the one ESC byte becomes the four characters \x1b, the bell
// \x07 and the carriage return \x0d. Printable characters such as "[31m" and "over" stay as they
// are. The two constants have to be changed together, since the tests compare whole outputs
// against one or the other.
constexpr char kShown[] = "\\x1b[31mRED\\x1b]0;T\\x07\\x0dover";

// Holds what the rows read from: cloud_ answers the API calls, function_ is the HTTP server behind
// the function's invoke URL, and home_ contains a profile for the config commands. GoogleTest
// builds a new fixture for each test, so the terminal and the pipe runs start from the same state.
class ReceivedOnTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // The handlers set here ignore the request and return a fixed message, so the ids in the rows
    // below ("instance-1", "d1", "secret-1") need no stored resource behind them.
    cloud_->SetHandler("/zarvok.cloud.compute.v1.InstanceService/GetSerialPortOutput",
                       [](const RecordedCall&, Reply& reply) {
                         zarvok::cloud::compute::v1::GetInstanceSerialPortOutputResponse out;
                         out.set_contents(kPeerText);
                         reply.Add()->CopyFrom(out);
                         return grpc::Status::OK;
                       });
    cloud_->SetHandler("/zarvok.cloud.serverless.apigateway.v1.ApiGatewayService/GetOpenapiSpec",
                       [](const RecordedCall&, Reply& reply) {
                         zarvok::cloud::serverless::apigateway::v1::GetOpenapiSpecResponse out;
                         out.set_api_gateway_id("gw1");
                         out.set_openapi_spec(kPeerText);
                         reply.Add()->CopyFrom(out);
                         return grpc::Status::OK;
                       });
    cloud_->SetHandler("/zarvok.cloud.clouddesktop.v1.api.DesktopService/GetRdpFile",
                       [](const RecordedCall&, Reply& reply) {
                         zarvok::cloud::clouddesktop::v1::api::RdpFileResponse out;
                         out.set_content(kPeerText);
                         reply.Add()->CopyFrom(out);
                         return grpc::Status::OK;
                       });
    // The entry's key has to match the row's --key k1. The text goes in as a text value, so it
    // reaches the command as a string and not as bytes.
    cloud_->SetHandler("/zarvok.cloud.safebin.v1.PayloadService/Get", [](const RecordedCall&, Reply& reply) {
      zarvok::cloud::safebin::v1::Payload out;
      auto* entry = out.add_entries();
      entry->set_key("k1");
      entry->set_text_value(kPeerText);
      reply.Add()->CopyFrom(out);
      return grpc::Status::OK;
    });
    cloud_->SetHandler("/zarvok.cloud.kms.v1.SymmetricCryptoService/Decrypt", [](const RecordedCall&, Reply& reply) {
      zarvok::cloud::kms::v1::SymmetricDecryptResponse out;
      out.set_key_id("key-1");
      out.set_plaintext(kPeerText);
      reply.Add()->CopyFrom(out);
      return grpc::Status::OK;
    });
    // A function that answers with the text and an "\u00e9" whose two bytes
    // come in two chunks.
    const std::string first = std::string(kPeerText) + "\xc3";
    // The chunk sizes of a chunked reply are hexadecimal: kPeerText has 19 bytes, the added \xc3
    // makes 20, and {:x} writes that as 14. The second chunk holds the single byte \xa9, which
    // completes the two-byte character, so a command that escaped each chunk on its own would
    // break it. The server knows the path with its query, "/fn?integration=raw", while the stored
    // URL below ends at "/fn"; the command adds the query.
    function_ = std::make_unique<TestingHttpServer>(std::map<std::string, TestingHttpServer::Answer>{
        {"/fn?integration=raw",
         {.raw = fmt::format("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                             "{:x}\r\n{}\r\n1\r\n\xa9\r\n0\r\n\r\n",
                             first.size(), first)}}});
    auto function = std::make_unique<zarvok::cloud::serverless::functions::v1::Function>();
    function->set_id("fn1");
    function->set_folder_id("folder-1");
    function->set_http_invoke_url(function_->URL() + "/fn");
    cloud_->Put("zarvok.cloud.serverless.functions.v1.FunctionService", std::move(function));
    // A profile whose values hold the text, as `init` may have taken them
    // from the cloud.
    home_ = MakeTempDir();
    std::filesystem::create_directories(home_ + "/.config/zarvok-cloud");
    // The doubled backslashes leave \e, \a and \r in the file, and YAML turns these into ESC, BEL
    // and CR inside double quotes, so the loaded folder-id equals kPeerText. The second profile
    // carries the text as its name and has no values. The stream is a temporary: it is flushed and
    // closed at the end of this statement, before a command opens the file.
    std::ofstream(home_ + "/.config/zarvok-cloud/config.yaml")
        << "current: default\nprofiles:\n  default:\n"
           "    token: \"\\e[31mRED\\e]0;T\\a\\rToKeNoFtHePrOfIlE1\"\n"
           "    folder-id: \"\\e[31mRED\\e]0;T\\a\\rover\"\n"
           "  \"\\e[31mRED\\e]0;T\\a\\rover\": {}\n";
    // The content is arbitrary, because the Decrypt handler never looks at the ciphertext; the
    // file just has to exist for --ciphertext-file.
    ciphertext_ = home_ + "/sealed";
    std::ofstream(ciphertext_) << "sealed";
  }

  std::unique_ptr<TestCloud> cloud_;
  std::unique_ptr<TestingHttpServer> function_;
  std::string home_;
  std::string ciphertext_;
};

TEST_F(ReceivedOnTerminalTest, ControlsAreShownAsEscapes) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string shown;  // the terminal ends each line with CR LF
  };
  // The profile's rows run in its home, the cloud's in a fresh one.
  const auto home = [&](const std::vector<std::string>& args) { return args[0] == "config" ? home_ : ""; };
  // A row ends with CR LF where the command ends its line, and with the bare text where it prints
  // the value as it came. The text's own carriage return shows as \x0d, which keeps it apart from
  // the one the terminal adds. In the profile list the odd name is expected ahead of "default",
  // although the file writes default first.
  const std::vector<Row> rows = {
      {"a serial console's output, a field the logs hide",
       {"compute", "instance", "get-serial-port-output", "--id", "instance-1"},
       std::string(kShown) + "\r\n"},
      {"an API gateway's specification, as it ends", {"serverless", "api-gateway", "get-spec", "--id", "gw1"}, kShown},
      {"a desktop's connection file",
       {"desktops", "desktop", "get-rdp-file", "--id", "d1"},
       std::string(kShown) + "\r\n"},
      {"a function's reply, as it arrives",
       {"serverless", "function", "invoke", "fn1"},
       std::string(kShown) + "\u00e9\r\n"},
      {"a secret's value, printed as it came in every format",
       {"safebin", "payload", "get", "--id", "secret-1", "--key", "k1", "--format", "json"},
       kShown},
      {"a decrypted text, printed as it came",
       {"kms", "symmetric-crypto", "decrypt", "--id", "key-1", "--ciphertext-file", ciphertext_},
       kShown},
      {"a stored value", {"config", "get", "folder-id"}, std::string(kShown) + "\r\n"},
      {"a stored secret", {"config", "get", "token"}, "\\x1b[31mRED\\x1b]0;T\\x07\\x0dToKeNoFtHePrOfIlE1\r\n"},
      {"a stored profile's name", {"config", "profile", "list"}, std::string(kShown) + "\r\ndefault ACTIVE\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"--endpoint", cloud_->address()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    RunResult shown = PtyRun(args, {.env = cloud_->ClientEnvironment(), .home = home(row.args)}).Wait();
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    // The whole output is compared, so one control that slipped through raw, or one escaped twice,
    // fails the row.
    EXPECT_EQ(shown.out, row.shown);
  }
}

// Through a pipe the same texts come out byte for byte.
TEST_F(ReceivedOnTerminalTest, APipeGetsTheBytes) {
  // The counterpart of the table above for four of its commands: the expected strings use
  // kPeerText itself and end in a plain "\n", since no terminal is there to turn it into CR LF.
  // The function's reply must also come out with its split character joined again.
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"compute", "instance", "get-serial-port-output", "--id", "instance-1"}, std::string(kPeerText) + "\n"},
      {{"serverless", "function", "invoke", "fn1"}, std::string(kPeerText) + "\u00e9\n"},
      {{"config", "get", "folder-id"}, std::string(kPeerText) + "\n"},
      {{"config", "profile", "list"}, std::string(kPeerText) + "\ndefault ACTIVE\n"},
  };
  for (const auto& [row, out] : rows) {
    SCOPED_TRACE(row[0]);
    // The config commands need the home that SetUp filled; the others read nothing from it and get
    // the empty value, as in the terminal test.
    const std::string home = row[0] == "config" ? home_ : "";
    std::vector<std::string> args = {"--endpoint", cloud_->address()};
    args.insert(args.end(), row.begin(), row.end());
    RunResult r = RunOru(args, {.env = cloud_->ClientEnvironment(), .home = home});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, out);
  }
}

}  // namespace
}  // namespace oru::testing
