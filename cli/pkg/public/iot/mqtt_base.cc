// The connection flags and steps that publish and subscribe share.
#include <chrono>

#include "api/pkg/log/logger.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/password/password.h"
#include "cli/pkg/public/iot/iot.h"
#include "cli/pkg/public/iot/mqtt_commands.h"
#include "pkg/cmdline/flag.h"
#include "pkg/mqtt/packets.h"

namespace cli::public_::iot {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::mqtt::LogLevel;

constexpr auto kKeepalive = std::chrono::seconds(20);
constexpr auto kConnectTimeout = std::chrono::milliseconds(1830);
constexpr int64_t kConnectRetriesLimit = 5;

// "lost the connection to the MQTT broker: <why>; trying again in 200 ms".
std::string NoticeText(const pkg::mqtt::ConnectionNotice& n) {
  const auto ms = n.retry_in.count();
  const std::string pause = ms < 1000 ? fmt::format("{} ms", ms) : fmt::format("{:.1f} s", static_cast<double>(ms) / 1000);
  return fmt::format("{}: {}; trying again in {}",
                     n.lost ? "lost the connection to the MQTT broker" : "cannot connect to the MQTT broker again",
                     fendral::errors::TextOf(n.why), pause);
}

}  // namespace

Result<std::shared_ptr<const pkg::netconn::KeyPair>> GetCertificate(const std::string& cert_file,
                                                                     const std::string& key_file) {
  auto pair = pkg::netconn::LoadX509KeyPair(cert_file, key_file);
  if (!pair.ok()) return fendral::errors::Plain("invalid certificate! " + pair.error()->Text());
  return std::make_shared<const pkg::netconn::KeyPair>(std::move(pair).value());
}

mqttBase::~mqttBase() {
  if (!debug_) return;
  for (LogLevel level : {LogLevel::kError, LogLevel::kCritical, LogLevel::kWarning, LogLevel::kDebug}) {
    pkg::mqtt::SetLogSink(level, nullptr);
  }
}

void mqttBase::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs.String(&certFileName, "cert", "", "", "Client certificate for authentication.");
  fs.String(&keyFileName, "key", "", "", "Client private key for authentication.");
  fs.String(&username, "username", "u", "", "Provide a username.");
  fs.String(&password, "password", "P", "",
            "Provide a password. Not recommended for usage. Will ask password when --password isn't present.")
      ->secret = true;
  fs.String(&topicName, "topic", "t", "", "Mqtt topic name.");
  fs.String(&qosParameter, "qos", "q", "0",
            "Quality of service level to use for all messages (0 or 1)/(at-most-once or at-least-once). Defaults "
            "to 0.");
}

Result<std::unique_ptr<mqtt::AuthCreds>> mqttBase::validate(framework::Deps& deps) {
  if (qosParameter == "0" || qosParameter == "at-most-once") {
    qosCalculated = 0;
  } else if (qosParameter == "1" || qosParameter == "at-least-once") {
    qosCalculated = 1;
  } else {
    return fendral::errors::Plain("invalid --qos value");
  }
  if (topicName.empty()) return fendral::errors::Plain("--topic is required");
  // Refused here, before the session is opened, rather than at the first
  // publication or the subscription.
  ORU_RETURN_IF_ERROR(pkg::mqtt::CheckText("--topic", topicName));
  auto creds = std::make_unique<mqtt::AuthCreds>();
  if (!username.empty()) {
    if (!certFileName.empty()) return fendral::errors::Plain("--cert isn't used with password authentication");
    if (!keyFileName.empty()) return fendral::errors::Plain("--key isn't used with password authentication");
    // Text, as MQTT wants a user name, before the password is asked for.
    ORU_RETURN_IF_ERROR(pkg::mqtt::CheckText("--username", username));
    const bool typed = password.empty();
    if (typed) {
      ORU_ASSIGN_OR_RETURN(password, password::ReadPasswordFromInput(deps));
    }
    ORU_RETURN_IF_ERROR(PasswordCmdConfig().Validate(password));
    ORU_RETURN_IF_ERROR(pkg::mqtt::CheckStringLength(typed ? "the password" : "--password", password));
    creds->Username = username;
    creds->Password = password;
    return creds;
  }
  ORU_ASSIGN_OR_RETURN(creds->Cert, GetCertificate(certFileName, keyFileName));
  return creds;
}

void mqttBase::setDebug(const std::shared_ptr<api::log::Logger>& logger) {
  debug_ = true;
  auto at = [logger](api::log::Level level) {
    return std::make_shared<logAdapter>([logger, level](std::string_view line) {
      if (level == api::log::Level::kError) {
        logger->Error(line);
      } else if (level == api::log::Level::kWarn) {
        logger->Warn(line);
      } else {
        logger->Debug(line);
      }
    });
  };
  pkg::mqtt::SetLogSink(LogLevel::kError, at(api::log::Level::kError));
  pkg::mqtt::SetLogSink(LogLevel::kCritical, at(api::log::Level::kError));
  pkg::mqtt::SetLogSink(LogLevel::kWarning, at(api::log::Level::kWarn));
  pkg::mqtt::SetLogSink(LogLevel::kDebug, at(api::log::Level::kDebug));
}

Result<std::unique_ptr<mqtt::TopicMqtt>> mqttBase::Connect(const pkg::context::Context& ctx,
                                                           const std::string& endpoint, const mqtt::AuthCreds& creds) {
  ORU_ASSIGN_OR_RETURN(auto roots, GetCAPool());
  return mqtt::NewTopicMqtt(ctx, {
                                     mqtt::AddBroker(endpoint),
                                     mqtt::SetCertPool(std::move(roots)),
                                     mqtt::SetAuthCreds(&creds),
                                     mqtt::SetKeepalive(kKeepalive),
                                     mqtt::SetConnectTimeout(kConnectTimeout),
                                     mqtt::SetConnectRetriesLimit(kConnectRetriesLimit),
                                     mqtt::OnConnectionNotice([](const pkg::mqtt::ConnectionNotice& n) {
                                       pkg::mqtt::Logf(LogLevel::kWarning, "{}", NoticeText(n));
                                     }),
                                 });
}

Result<std::unique_ptr<mqtt::TopicMqtt>> mqttBase::Open(
    const pkg::context::Context& ctx, framework::Deps& deps,
    const std::function<Result<std::unique_ptr<mqtt::AuthCreds>>()>& validate) {
  ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<mqtt::AuthCreds> creds, validate());
  if (deps.Debug()) setDebug(deps.Log());
  return Connect(ctx, config.MqttEndpoint, *creds);
}

}  // namespace cli::public_::iot
