// `iot mqtt publish` and `iot mqtt subscribe`: the connection flags both
// share, their validation and the connect through the MQTT session layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/iot/mqtt/topic_mqtt.h"
#include "pkg/mqtt/log.h"

namespace api::log {
class Logger;
}

namespace cli::public_::iot {

std::shared_ptr<framework::BindRunner> NewMqttPublish();
std::shared_ptr<framework::BindRunner> NewMqttSubscribe();

// The client certificate and key of two PEM files as one TLS key pair.
fendral::errors::Result<std::shared_ptr<const pkg::netconn::KeyPair>> GetCertificate(const std::string& cert_file,
                                                                                      const std::string& key_file);

// One of the MQTT client's log sinks, writing each line to a function.
class logAdapter : public pkg::mqtt::LogSink {
 public:
  explicit logAdapter(std::function<void(std::string_view)> logFunc) : logFunc_(std::move(logFunc)) {}
  void Println(std::string_view line) override { logFunc_(line); }
  template <class... Args>
  void Printf(fmt::format_string<Args...> format, Args&&... args) {
    logFunc_(fmt::format(format, std::forward<Args>(args)...));
  }

 private:
  std::function<void(std::string_view)> logFunc_;
};

// The connection flags of both commands.
class mqttBase {
 public:
  // Puts the client's sinks back when setDebug changed them.
  virtual ~mqttBase();

 protected:
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // The flags checked in order (qos, topic, the user-name form with the
  // password asked for when missing, else the certificate form); the
  // credentials to connect with.
  fendral::errors::Result<std::unique_ptr<mqtt::AuthCreds>> validate(framework::Deps& deps);
  // Routes the MQTT client's four process-wide sinks to the run's logger.
  void setDebug(const std::shared_ptr<api::log::Logger>& logger);
  // Connects to the broker with the options every MQTT command passes; a
  // connection lost later, and each failed attempt to make it again, is
  // told to the client's warning sink (the run's logger with --debug).
  fendral::errors::Result<std::unique_ptr<mqtt::TopicMqtt>> Connect(const pkg::context::Context& ctx,
                                                                    const std::string& endpoint,
                                                                    const mqtt::AuthCreds& creds);
  // The first steps of both commands: the profile, `validate` (the
  // command's own), the debug sinks and the connect.
  fendral::errors::Result<std::unique_ptr<mqtt::TopicMqtt>> Open(
      const pkg::context::Context& ctx, framework::Deps& deps,
      const std::function<fendral::errors::Result<std::unique_ptr<mqtt::AuthCreds>>()>& validate);

  std::string certFileName;
  std::string keyFileName;
  std::string topicName;
  std::string qosParameter;
  uint8_t qosCalculated = 0;
  std::string username;
  std::string password;

 private:
  bool debug_ = false;
};

}  // namespace cli::public_::iot
