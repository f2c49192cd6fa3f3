// The iot device and broker commands end to end against the test cloud:
// devices within their registries and their topic aliases, brokers with
// their log options, and the certificate and password subgroups of both.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/pkg/password/rules.h"
#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/iot_handlers.h"
#include "zarvok/cloud/iot/broker/v1/broker.pb.h"
#include "zarvok/cloud/iot/devices/v1/device.pb.h"
#include "zarvok/cloud/iot/devices/v1/registry.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::IotHandlers;
using tests::testcloud::TestCloud;
namespace devices = ::zarvok::cloud::iot::devices::v1;
namespace broker = ::zarvok::cloud::iot::broker::v1;

// Runs the iot device and broker commands against a test cloud with the IoT handlers installed.
// SetUp stores two registries of one folder, three devices and a broker, and the tests hand tables
// of cases to RunCases, which compare output, errors and the requests the cloud recorded. A table
// shares one cloud, so a case sees what earlier cases changed.
class IotDeviceBrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    iot_ = IotHandlers::Install(*cloud_);
    // Both registries are in f1, so a lookup by device name across that folder covers the two of
    // them.
    for (auto [id, name] : {std::pair{"r1", "reg-a"}, std::pair{"r2", "reg-b"}}) {
      auto r = std::make_unique<devices::Registry>();
      r->set_id(id);
      r->set_name(name);
      r->set_folder_id("f1");
      cloud_->Put(IotHandlers::kRegistries, std::move(r));
    }
    // The one device that starts with an alias, so the update with an empty map has something to
    // remove.
    AddDevice("d1", "r1", "dev-a", {{"b", "p2"}});
    AddDevice("d2", "r1", "dev-b", {});
    // The same name in another registry of the folder.
    AddDevice("d3", "r2", "dev-b", {});
    auto b = std::make_unique<broker::Broker>();
    b->set_id("b1");
    b->set_folder_id("f1");
    b->set_name("broker-a");
    cloud_->Put(IotHandlers::kBrokers, std::move(b));
  }

  // Puts a device straight into the cloud's store, without running a create command. The aliases
  // are copied one by one into the protobuf map, and an empty map leaves the field unset.
  void AddDevice(const std::string& id, const std::string& registry, const std::string& name,
                 std::map<std::string, std::string> aliases) {
    auto d = std::make_unique<devices::Device>();
    d->set_id(id);
    d->set_registry_id(registry);
    d->set_name(name);
    for (const auto& [k, v] : aliases) (*d->mutable_topic_aliases())[k] = v;
    cloud_->Put(IotHandlers::kDevices, std::move(d));
  }

  std::unique_ptr<TestCloud> cloud_;
  // Kept so that a test can ask which passwords the cloud received; BrokerGeneratedPassword does
  // so through Secrets.
  std::shared_ptr<IotHandlers> iot_;
};

// Puts the iot group in front of the arguments, so the cases start at the subcommand.
std::vector<std::string> Iot(std::vector<std::string> args) {
  std::vector<std::string> out = {"iot"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Order matters here. The table listing expects just d1 and d2, so it comes before the case that
// creates dev-c in the same registry. The removal of alias a relies on the earlier case that
// stored a and x on d2, and the deletions come last because other cases still read those devices.
TEST_F(IotDeviceBrokerTest, Devices) {
  // A certificate file with no content. The create case that uses it expects a request without any
  // certificate, so the empty file is accepted and adds nothing.
  const std::string empty = MakeTempDir() + "/empty.pem";
  // Opening the stream is what creates the file; nothing is written to it.
  std::ofstream(empty).flush();
  // An empty calls list means that the command must fail before it sends a request; check_calls =
  // false leaves the requests unchecked. Name lookups ask for pages of 100, while a listing with
  // --limit 0 asks for 1000. Alias pairs split at the first equals sign, so x=y=z is key x with
  // value y=z. Changing aliases reads the device first and sends back the whole map: removing a
  // and the unknown nope from a and x leaves x alone, with topicAliases once in the mask.
  RunCases(*cloud_, {
      {.name = "list needs the registry",
       .args = Iot({"device", "list"}),
       .exit_code = 1,
       .err_contains = "unable to list IoT devices\neither --registry-id or --registry-name are required",
       .calls = {}},
      {.name = "list within a registry named by name",
       .args = Iot({"device", "list", "--registry-name", "reg-a", "--folder-id", "f1", "--limit", "0"}),
       .out = "+----+-------+\n| ID | NAME  |\n+----+-------+\n| d1 | dev-a |\n| d2 | dev-b |\n+----+-------+\n\n",
       .calls = {{"RegistryService/List", R"({"folder_id":"f1","page_size":"100"})"},
                 {"DeviceService/List", R"({"registry_id":"r1","page_size":"1000"})"}}},
      {.name = "a name found across the folder's registries",
       .args = Iot({"device", "get", "--name", "dev-a", "--folder-id", "f1", "--format", "json"}),
       .out_contains = "\"id\": \"d1\"",
       .calls = {{"DeviceService/List", R"({"folder_id":"f1","page_size":"100"})"},
                 {"DeviceService/Get", R"({"device_id":"d1"})"}}},
      {.name = "a name two registries share",
       .args = Iot({"device", "get", "--name", "dev-b", "--folder-id", "f1"}),
       .exit_code = 1,
       .err_contains = "unable to get specified device\n",
       .check_calls = false},
      {.name = "create in a registry with aliases and an empty certificate file",
       .args = Iot({"device", "create", "dev-c", "--registry-id", "r1", "--topic-aliases", "t=$devices/x/events",
                    "--certificate-file", empty, "--format", "json"}),
       .out_contains = "\"name\": \"dev-c\"",
       .calls = {{"DeviceService/Create",
                  R"({"registry_id":"r1","name":"dev-c","topic_aliases":{"t":"$devices/x/events"}})"}}},
      {.name = "create wants its registry before it looks at the name",
       .args = Iot({"device", "create", "dev-x", "--name", "dev-y"}),
       .exit_code = 1,
       .err_contains = "unable to create new device\neither --registry-id or --registry-name are required",
       .calls = {}},
      {.name = "create with a registry then refuses a name given twice",
       .args = Iot({"device", "create", "dev-x", "--name", "dev-y", "--registry-name", "reg-a", "--folder-id", "f1"}),
       .exit_code = 1,
       .err_contains = "unable to create new device\npositional argument can not be used with flag '--name'",
       .calls = {{"RegistryService/List", ""}}},
      {.name = "update with an empty alias map removes them all",
       .args = Iot({"device", "update", "--id", "d1", "--topic-aliases", "", "--format", "json"}),
       .out_contains = "\"id\": \"d1\"",
       .calls = {{"DeviceService/Update", R"({"device_id":"d1","update_mask":"topicAliases"})"}}},
      {.name = "update without a field",
       .args = Iot({"device", "update", "--id", "d1"}),
       .exit_code = 1,
       .err_contains = "unable to update specified device\nno fields to update",
       .calls = {}},
      {.name = "add-topic-aliases sends the whole map",
       .args = Iot({"device", "add-topic-aliases", "--id", "d2", "--topic-aliases", "a=p1,x=y=z", "--format",
                    "json"}),
       .out_contains = "\"x\": \"y=z\"",
       .calls = {{"DeviceService/Get", R"({"device_id":"d2"})"},
                 {"DeviceService/Update",
                  R"({"device_id":"d2","update_mask":"topicAliases","topic_aliases":{"a":"p1","x":"y=z"}})"}}},
      {.name = "remove-topic-aliases sends what is left, the mask once",
       .args = Iot({"device", "remove-topic-aliases", "--id", "d2", "--topic-aliases", "a", "--topic-aliases",
                    "nope", "--format", "json"}),
       .out_contains = "\"x\": \"y=z\"",
       .calls = {{"DeviceService/Get", R"({"device_id":"d2"})"},
                 {"DeviceService/Update",
                  R"({"device_id":"d2","update_mask":"topicAliases","topic_aliases":{"x":"y=z"}})"}}},
      {.name = "add-topic-aliases needs its flag, unwrapped",
       .args = Iot({"device", "add-topic-aliases", "--id", "d2"}),
       .exit_code = 1,
       .err_contains = "--topic-aliases flag is required",
       .calls = {}},
      {.name = "certificate add resolves the device before it wants the file",
       .args = Iot({"device", "certificate", "add", "--device-name", "dev-a", "--folder-id", "f1"}),
       .exit_code = 1,
       .err_contains = "unable to add new certificate to specified device\nflag 'certificate-file' should be set",
       .calls = {{"DeviceService/List", R"({"folder_id":"f1","page_size":"100"})"}}},
      {.name = "password add prompts without a flag",
       .args = Iot({"device", "password", "add", "--device-id", "d1"}),
       .stdin_text = "Device-Password-99\n",
       .out_contains = "Please, enter a password:\n",
       .calls = {{"DeviceService/AddPassword", R"({"device_id":"d1","password":"Device-Password-99"})"}}},
      {.name = "two devices deleted, each announced",
       .args = Iot({"device", "delete", "d1", "d2"}),
       .err_contains = "'d1' is deleting\n'd2' is deleting\n",
       .check_calls = false},
  });
}

// The cases that succeed check the exact request, above all which log options and which update
// mask a flag produces; the refusals show which check comes first. Certificate add for a broker
// asks for its file before it looks for the broker, while the device command in the test above
// resolves the device first.
TEST_F(IotDeviceBrokerTest, Brokers) {
  // Only the options that were given are sent: --min-log-level info alone becomes min_level INFO,
  // with no destination and no disabled field. In an update the mask names logOptions even when
  // --no-logging=false leaves the options with nothing but default values, because the mask
  // follows the presence of the flag and not its value. The two destination flags are refused with
  // no request sent.
  RunCases(*cloud_, {
      {.name = "list from the profile's folder",
       .args = Iot({"broker", "list", "--folder-id", "f1"}),
       .out = "+----+----------+\n| ID |   NAME   |\n+----+----------+\n| b1 | broker-a |\n+----+----------+\n\n",
       .calls = {{"BrokerService/List", R"({"folder_id":"f1","page_size":"1000"})"}}},
      {.name = "create with only a level sends options with only the level",
       .args = Iot({"broker", "create", "broker-b", "--folder-id", "f1", "--min-log-level", "info", "--format",
                    "json"}),
       .out_contains = "\"name\": \"broker-b\"",
       .calls = {{"BrokerService/Create", R"({"folder_id":"f1","name":"broker-b","log_options":{"min_level":"INFO"}})"}}},
      {.name = "two destinations",
       .args = Iot({"broker", "create", "broker-x", "--folder-id", "f1", "--log-group-id", "g1", "--log-folder-id",
                    "f2"}),
       .exit_code = 1,
       .err_contains = "unable to create new broker\nmaximum one of '--log-group-id', '--log-group-name', "
                       "'--log-folder-id' or '--log-folder-name' should be set",
       .calls = {}},
      // --no-logging's value is the options' `disabled`: given as false it
      // sends the path with options that leave logging on.
      {.name = "update with only --no-logging=false sends the log options' path",
       .args = Iot({"broker", "update", "--id", "b1", "--no-logging=false", "--format", "json"}),
       .out_contains = "\"id\": \"b1\"",
       .calls = {{"BrokerService/Update", R"({"broker_id":"b1","update_mask":"logOptions"})"}}},
      {.name = "update with --no-logging=false beside a description",
       .args = Iot({"broker", "update", "--id", "b1", "--no-logging=false", "--description", "d", "--format", "json"}),
       .out_contains = "\"id\": \"b1\"",
       .calls = {{"BrokerService/Update",
                  R"({"broker_id":"b1","update_mask":"description,logOptions","description":"d"})"}}},
      {.name = "certificate add wants the file even before the broker",
       .args = Iot({"broker", "certificate", "add"}),
       .exit_code = 1,
       .err_contains = "unable to add new certificate to specified broker\nflag 'certificate-file' should be set",
       .calls = {}},
      {.name = "add-labels needs --labels, unwrapped",
       .args = Iot({"broker", "add-labels", "--id", "b1"}),
       .exit_code = 1,
       .err_contains = "--labels flag is required",
       .calls = {}},
  });
}

// The generated password of a broker's password add: printed, within the
// rule, received by the cloud (whose passwords every run's trace log is
// searched for).
TEST_F(IotDeviceBrokerTest, BrokerGeneratedPassword) {
  // No password is typed and no input is given, so the only source is --generate-password.
  auto r = RunCase(*cloud_, {.args = Iot({"broker", "password", "add", "--broker-id", "b1", "--generate-password"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix. It comes before the cut below, which relies on that prefix.
  ASSERT_EQ(r.out.rfind("Password: ", 0), 0u) << r.out;
  // The prefix "Password: " has 10 characters, so the password starts at index 10, and its length
  // is the position of the newline less 10.
  const std::string password = r.out.substr(10, r.out.find('\n') - 10);
  // The same rule the program applies to passwords, used here so that the generator and the check
  // cannot drift apart.
  EXPECT_TRUE(cli::password::ValidatePassword(password));
  // Comparing the whole list shows that the cloud received exactly one password for the broker,
  // the one that was printed.
  EXPECT_EQ(iot_->Secrets(IotHandlers::kBrokers, "b1"), std::vector<std::string>{password});
}

// A create whose operation fails: below the command's own line, the
// operation error with its id.
TEST_F(IotDeviceBrokerTest, AFailedOperationKeepsItsIdBelowTheMessage) {
  // Pairs the RPC to override with the command that calls it and the line that command puts above
  // the operation's error.
  struct Case {
    std::string method;
    std::vector<std::string> args;
    std::string message;
  };
  // The methods are full gRPC paths with a leading slash. One case for each kind of resource shows
  // that the three create commands report a failed operation in the same way.
  const std::vector<Case> cases = {
      {"/zarvok.cloud.iot.devices.v1.DeviceService/Create",
       Iot({"device", "create", "dev-c", "--registry-id", "r1"}), "unable to create new device"},
      {"/zarvok.cloud.iot.devices.v1.RegistryService/Create",
       Iot({"registry", "create", "reg-c", "--folder-id", "f1"}), "unable to create new device registry"},
      {"/zarvok.cloud.iot.broker.v1.BrokerService/Create",
       Iot({"broker", "create", "broker-c", "--folder-id", "f1"}), "unable to create new broker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Replaces the create call's handler with one that succeeds as an RPC but returns an operation
    // that has already failed. The error the command prints therefore comes from the operation's
    // result and not from the status of the call.
    cloud_->SetHandler(c.method, [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
      auto* op = static_cast<zarvok::cloud::operation::Operation*>(reply.Add());
      // The reply hands out its message as a general type; the cast is right because these create
      // methods answer with an Operation.
      op->set_id("op-7");
      // Marked as finished in the first answer, so there is nothing left to wait for.
      op->set_done(true);
      // gRPC's code 8 is the ResourceExhausted in the expected text.
      op->mutable_error()->set_code(8);
      op->mutable_error()->set_message("quota exceeded");
      return grpc::Status::OK;
    });
    auto r = RunCase(*cloud_, {.args = c.args});
    EXPECT_EQ(r.exit_code, 1);
    // Matches at position 0 only: the command's line has to come first, then the operation's error
    // with its id both in front and at the end. Whatever the program prints after that is left
    // open.
    EXPECT_EQ(r.err.rfind("ERROR: " + c.message +
                              "\noperation (id=op-7) failed: rpc error: code = ResourceExhausted desc = quota "
                              "exceeded; operation-id: op-7\n",
                          0),
              0u)
        << r.err;
  }
}

TEST_F(IotDeviceBrokerTest, Help) {
  // The device groups are given in the plural here, while the cases above call them in the
  // singular, so both spellings have to work. For brokers and registries the singular is used.
  for (const auto& group : std::vector<std::vector<std::string>>{
           {"registry", "certificate"}, {"registry", "password"}, {"registry", "zvds"}, {"broker", "certificate"},
           {"broker", "password"}, {"device", "certificates"}, {"device", "passwords"}}) {
    auto args = Iot(group);
    args.push_back("--help");
    auto r = RunCase(*cloud_, {.args = args});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The two spaces in front match the indentation of a list of commands, so a verb in the middle
    // of a sentence after a single space does not count.
    for (const char* verb : {"list", "add", "delete"}) EXPECT_NE(r.out.find(std::string("  ") + verb), std::string::npos) << r.out;
  }
  auto top = RunCase(*cloud_, {.args = {"iot", "--help"}});
  // The first places where the names occur have to rise, which fixes the order of the groups in
  // the help as registry, broker, device, mqtt. A change of the order in which the groups are
  // registered, or a description that mentions a later group early, would show up here.
  EXPECT_LT(top.out.find("registry"), top.out.find("broker")) << top.out;
  EXPECT_LT(top.out.find("broker"), top.out.find("device")) << top.out;
  EXPECT_LT(top.out.find("device"), top.out.find("mqtt")) << top.out;
  // The export subgroup's alias belongs under registry only.
  EXPECT_NE(RunCase(*cloud_, {.args = {"iot", "zvds", "list"}}).exit_code, 0);
}

}  // namespace
}  // namespace oru::testing
