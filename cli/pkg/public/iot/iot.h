// The iot group: registries, brokers and devices with their certificates,
// passwords, labels, topic aliases and exports, and the `mqtt` subgroup,
// which publishes telemetry to the IoT broker and prints what arrives on a
// topic filter; the pieces the group's commands share (the password rule,
// the broker's trust anchor, the announcement every MQTT session makes).
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/password/password.h"
#include "cli/pkg/public/iot/mqtt/topic_mqtt.h"
#include "pkg/netconn/tls.h"

namespace cli::public_::iot {

framework::Command CMD();

// The password flags and rule of every create and add-password command of
// the group; the MQTT commands check their password with its Validate.
const password::ConfigPasswordFlag& PasswordCmdConfig();

// A new pool holding only the broker's root certificate (the PEM file named
// by ORU_TEST_MQTT_CA_FILE instead, in tests); never the system's roots. An
// error only when that file cannot be read or holds no certificate; the
// built-in root that does not load stops the program.
fendral::errors::Result<std::shared_ptr<const pkg::netconn::CertPool>> GetCAPool();

// Publishes the run's CliDetails at qos 1 to "$ORU_CLI_Details".
fendral::errors::Error sendCliDetails(const pkg::context::Context& ctx, mqtt::TopicMqtt& session,
                                      const std::string& trace_id);

}  // namespace cli::public_::iot
