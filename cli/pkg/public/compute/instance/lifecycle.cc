// The verbs of one instance's life: delete, start, stop, restart, a
// simulated maintenance event, move, the serial port's output and the
// instance's operations.
#include <mutex>

#include <fmt/format.h>

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/instance/commands.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"

namespace cli::public_::compute::instance {

namespace {

namespace v1 = ::zarvok::cloud::compute::v1;
namespace rc = resourcecmd;
using fendral::errors::Result;
using framework::Command;

constexpr const char* kInstance = "zarvok.cloud.compute.v1.Instance";

// One verb on one instance: the argument, then --async.
Command Verb(const char* verb, const char* flags, const char* short_help, const char* method, const char* response) {
  return Command{
      .use = fmt::format("{} <INSTANCE-NAME>|<INSTANCE-ID> {}[Global Flags...]", verb, flags),
      .short_help = short_help,
      .bind_runner = rc::Action(InstanceKind(), {.method = method, .response = response}),
  };
}

// The console's bytes as they came, in the text format.
void RegisterSerialText() {
  static std::once_flag once;
  std::call_once(once, [] {
    // By name: building the tree registers no schema.
    encoder::MustRegisterTextEncoderFunc(
        "*zarvok.cloud.compute.v1.GetInstanceSerialPortOutputResponse",
        [](const encoder::Value& value) -> Result<std::string> {
          return static_cast<const v1::GetInstanceSerialPortOutputResponse&>(*value.message()).contents();
        });
  });
}

class GetSerialPortOutput : public framework::BindRunner, public rc::Described, public InstanceCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    InstanceCmd::BindFlags(fs);
    fs.Int64(&port_, "port", "", 1, "Specifies which serial port to retrieve data from.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    (void)config;
    ORU_RETURN_IF_ERROR(Resolve(ctx, deps, args));
    v1::GetInstanceSerialPortOutputRequest request;
    request.set_instance_id(ID());
    request.set_port(port_);
    ORU_ASSIGN_OR_RETURN(auto reply,
                         sdk->ServiceClient<v1::InstanceServiceClient>().GetSerialPortOutput(ctx, request));
    return encoder::Value::Of(reply);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.compute.v1.InstanceService.GetSerialPortOutput",
             .request_fields = {"instance_id", "port"},
             .reply_fields = {"contents"}}};
  }

 private:
  int64_t port_ = 1;
};

}  // namespace

Command DeleteCommand() {
  return Command{
      .use = "delete <INSTANCE-NAME>|<INSTANCE-ID> [<INSTANCE-NAME>|<INSTANCE-ID>...] [Global Flags...]",
      .short_help = "Delete the specified virtual machine instance",
      .bind_runner = rc::Delete(InstanceKind()),
  };
}

Command GetSerialPortOutputCommand() {
  RegisterSerialText();
  return Command{
      .use = "get-serial-port-output <INSTANCE-NAME>|<INSTANCE-ID> [Global Flags...]",
      .short_help = "Return the serial port output of the specified virtual machine instance",
      .bind_runner = std::make_shared<GetSerialPortOutput>(),
  };
}

Command StopCommand() { return Verb("stop", "", "Stop the specified virtual machine instance", "Stop", ""); }

Command StartCommand() {
  return Verb("start", "", "Start the specified virtual machine instance", "Start", kInstance);
}

Command RestartCommand() {
  return Verb("restart", "", "Restart the specified virtual machine instance", "Restart", "");
}

Command SimulateMaintenanceEventCommand() {
  return Verb("simulate-maintenance-event", "[Flags...] ",
              "Simulate a maintenance event (maintenance policy must be set)", "SimulateMaintenanceEvent", "");
}

Command MoveCommand() {
  return Command{
      .use = "move <INSTANCE-NAME>|<INSTANCE-ID> [Global Flags...]",
      .short_help = "Move the specified virtual machine instance into the folder",
      .bind_runner = rc::Move(InstanceKind()),
  };
}

Command ListOperationsCommand() {
  return Command{
      .use = "list-operations <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "List operations for the specified instance",
      .bind_runner = rc::ListOperations(InstanceKind()),
  };
}

}  // namespace cli::public_::compute::instance
