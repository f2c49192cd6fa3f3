// iot mqtt subscribe: prints what arrives on a topic filter until the user
// stops it.
#include <fmt/format.h>

#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/iot/iot.h"
#include "cli/pkg/public/iot/mqtt_commands.h"

namespace cli::public_::iot {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

class MqttSubscribe : public framework::BindRunner, public mqttBase {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    mqttBase::BindFlags(fs);
    fs.Bool(&details, "details", "", false, "Print topic name, qos, message id for subscribed data.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    if (Error err = Subscribe(ctx, deps)) return cliError(err);
    return encoder::Value();
  }

 private:
  Error cliError(const Error& err) const {
    return framework::clierrors::WithMessage(err, "unable to subscribe telemetry");
  }

  Error Subscribe(const framework::Context& ctx, framework::Deps& deps) {
    ORU_ASSIGN_OR_RETURN(auto session, Open(ctx, deps, [&] { return validate(deps); }));
    ORU_RETURN_IF_ERROR(sendCliDetails(ctx, *session, deps.TraceID()));
    ORU_RETURN_IF_ERROR(session->SubscribeAndWait(ctx, topicName, qosCalculated));
    // Runs until the process is stopped; each message is out (synced) before
    // the next is waited for, so a signal that ends the run loses none.
    auto& out = deps.Stdout();
    for (;;) {
      ORU_ASSIGN_OR_RETURN(auto message, session->Messages().Receive(ctx));
      if (!message) return nullptr;
      // The payload is the device's data, written as received: unchanged
      // (and not copied: it may be large) to a file or a pipe, its controls
      // shown as escapes on a terminal, as the topic's before it are.
      if (details) {
        ORU_RETURN_IF_ERROR(
            out.Write(fmt::format("{} {} {} ", encoder::VisibleText(message->topic), message->qos, message->id)));
      }
      ORU_RETURN_IF_ERROR(encoder::WriteReceived(out, message->payload));
      ORU_RETURN_IF_ERROR(out.Write("\n"));
      ORU_RETURN_IF_ERROR(out.Sync());
    }
  }

  bool details = false;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewMqttSubscribe() { return std::make_shared<MqttSubscribe>(); }

}  // namespace cli::public_::iot
