// The iot group's command tree.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/iot/iot.h"
#include "cli/pkg/public/iot/mqtt_commands.h"
#include "cli/pkg/public/iot/resource_commands.h"

namespace cli::public_::iot {

namespace {

using framework::Command;

// Both leaves refuse positional arguments, so whatever they need arrives through flags: "publish
// hello" is rejected by the argument check before the runner starts.
Command mqttCommand() {
  return Command{
      .use = "mqtt",
      .aliases = {},
      .short_help = "Exchange MQTT messages",
      .sub_commands =
          {
              Command{
                  .use = "publish [Flags...] [Global Flags...]",
                  .short_help = "Publish telemetry",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = NewMqttPublish(),
              },
              Command{
                  .use = "subscribe [Flags...] [Global Flags...]",
                  .short_help = "Subscribe telemetry",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = NewMqttSubscribe(),
              },
          },
  };
}

}  // namespace

// The subgroups are given as a function and not as a ready list, so calling CMD() does not build
// them. Their side effects, such as the table registration in BrokerCommand, wait until that
// function is called.
Command CMD() {
  return Command{
      .use = "iot",
      .short_help = fmt::format("Manage {} IoT Core resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            // A new subgroup of iot is added to this list.
            return std::vector<Command>{
                RegistryCommand(),
                BrokerCommand(),
                DeviceCommand(),
                mqttCommand(),
            };
          },
  };
}

}  // namespace cli::public_::iot
