// iot mqtt publish: one message, a file, or one message per line of
// standard input.
#include <cstring>
#include <span>
#include <vector>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/iot/iot.h"
#include "cli/pkg/public/iot/mqtt_commands.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/mqtt/packets.h"

namespace cli::public_::iot {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// A line of standard input and its line end must fit into this.
constexpr size_t kLineBuffer = 256 * 1024;

class MqttPublish : public framework::BindRunner, public mqttBase {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    mqttBase::BindFlags(fs);
    fs.String(&payload, "message", "m", "", "Message payload to send.");
    fs.String(&file, "file", "f", "", "Send the contents of a file as the message.");
    fs.Bool(&useStdin, "stdin", "l", false, "Read messages from stdin, sending a separate message for each line.");
    fs_ = &fs;
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    if (Error err = Publish(ctx, deps)) return cliError(err);
    return encoder::Value();
  }

 private:
  Error cliError(const Error& err) const {
    return framework::clierrors::WithMessage(err, "unable to publish telemetry");
  }

  Result<std::unique_ptr<mqtt::AuthCreds>> validate(framework::Deps& deps) {
    ORU_ASSIGN_OR_RETURN(auto creds, mqttBase::validate(deps));
    if (!useStdin && file.empty() && !fs_->Changed("message")) {
      return fendral::errors::Plain("one of [stdin, file, message] flags should be used");
    }
    return creds;
  }

  Error Publish(const framework::Context& ctx, framework::Deps& deps) {
    ORU_ASSIGN_OR_RETURN(auto session, Open(ctx, deps, [&] { return validate(deps); }));
    ORU_RETURN_IF_ERROR(sendCliDetails(ctx, *session, deps.TraceID()));
    auto send = [&](std::string message) {
      return session->PublishAndWait(ctx, topicName, qosCalculated, std::move(message));
    };
    if (useStdin) return PublishLines(deps.Stdin(), send);
    if (!file.empty()) {
      // Whatever one message to the topic can carry, and no more.
      const auto most = static_cast<int64_t>(pkg::mqtt::MaxPublishPayload(topicName, qosCalculated));
      ORU_ASSIGN_OR_RETURN(std::string content,
                           pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), file, most));
      return send(std::move(content));
    }
    return send(payload);
  }

  // Every line is one message, an empty one too; a carriage return before
  // the line feed is dropped and a last line without one counts.
  static Error PublishLines(pkg::ioutil2::Reader& in, const std::function<Error(std::string)>& send) {
    std::vector<char> buf(kLineBuffer);
    size_t start = 0;    // the unsent bytes are [start, end)
    size_t end = 0;
    size_t scanned = 0;  // no line feed in [start, scanned)
    bool eof = false;
    for (;;) {
      const char* lf = static_cast<const char*>(std::memchr(buf.data() + scanned, '\n', end - scanned));
      if (lf || (eof && start < end)) {
        size_t line_end = lf ? static_cast<size_t>(lf - buf.data()) : end;
        size_t len = line_end - start;
        if (len > 0 && buf[line_end - 1] == '\r') --len;
        std::string line(buf.data() + start, len);
        start = scanned = lf ? line_end + 1 : end;
        ORU_RETURN_IF_ERROR(send(std::move(line)));
        continue;
      }
      if (eof) return nullptr;
      if (end - start == kLineBuffer) {
        return fendral::errors::Plain(
            fmt::format("a line of standard input is longer than {} bytes", kLineBuffer - 1));
      }
      if (start > 0) {
        std::memmove(buf.data(), buf.data() + start, end - start);
        end -= start;
        start = 0;
      }
      scanned = end;
      auto n = in.Read(std::span<char>(buf.data() + end, kLineBuffer - end));
      if (n.ok()) {
        end += *n;
      } else if (n.error() == fendral::errors::EndOfInput()) {
        eof = true;
      } else {
        return n.error();
      }
    }
  }

  std::string payload;
  std::string file;
  bool useStdin = false;
  pkg::cmdline::FlagSet* fs_ = nullptr;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewMqttPublish() { return std::make_shared<MqttPublish>(); }

}  // namespace cli::public_::iot
