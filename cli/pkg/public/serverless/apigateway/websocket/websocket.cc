// The connection kind and send, which takes its data from a flag, a file or
// standard input line by line.
#include <algorithm>
#include <array>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/values.h"
#include "cli/pkg/public/serverless/apigateway/websocket/websocket.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/strutil/case.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/serverless/apigateway/websocket/v1/connection_service.oru.pb.h"

namespace cli::public_::serverless::apigateway::websocket {

namespace {

namespace rc = resourcecmd;
namespace ws = ::zarvok::cloud::serverless::apigateway::websocket::v1;
using fendral::errors::Error;
using fendral::errors::Result;

// The longest line of standard input, its line end counted.
constexpr size_t kMaxLine = 65536;

// Made on the first call and never deleted, so the reference stays good until the program ends.
// ConnectionKind keeps the address of this object, which would dangle if it were a local value.
const resolver::Description& ConnectionDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("connection"),
      .IDDescription = "Connection id.",
  };
  return *kDesc;
}

// Puts the same opening message on failures of setup, lookup, payload decoding, file reading and
// line sending. Mistakes in the choice of flags are returned by Run without it.
Error SendFailed(const Error& err) { return framework::clierrors::WithMessage(err, "failed to send data to connection"); }

// Runs send. BindFlags ties the flags to the fields, and Run reads them to fill one request. The
// data comes from exactly one source: --data and --file lead to a single Send, --stdin to one Send
// per line through SendLines. The fields hold what one command line gave, so an instance belongs
// to one command.
class ConnectionSend : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    object_.BindFlags(fs);
    fs.String(&type_, "type", "t", "TEXT", "Type of data to send. May be TEXT or BINARY. Defaults to TEXT.");
    fs.String(&data_, "data", "d", "", "Data payload to send. Binary data should be base64-encoded.");
    fs.String(&file_, "file", "f", "", "Send the contents of the file as the data.");
    fs.Bool(&stdin_, "stdin", "l", false,
            "Read data from stdin, sending a separate message for each line. Binary data should be base64-encoded.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // The SDK, the configuration and the connection come first, so a failure in any of them is
    // reported before a wrong mix of data flags or an unknown type.
    auto sdk = deps.SDK(ctx);
    if (!sdk.ok()) return SendFailed(sdk.error());
    auto config = deps.Config(ctx);
    if (!config.ok()) return SendFailed(config.error());
    if (Error err = resolver::ResolveOne(ctx, **sdk, object_.Resolver(*config, args))) return SendFailed(err);
    // Counts the sources in use. An empty --data or --file counts as not given: `--data ""
    // --stdin` makes 0 + 0 + 1 = 1 and passes, while `--data x --stdin` makes 2 and is refused. A
    // count of 0 passes here and is refused at the end of Run.
    if (static_cast<int>(!data_.empty()) + static_cast<int>(!file_.empty()) + static_cast<int>(stdin_) > 1) {
      return framework::clierrors::New("only one of [data, file, stdin] flags should be specified");
    }
    ws::SendToConnectionRequest request;
    request.set_connection_id(object_.ID());
    // Upper case first, so "binary" and "Binary" are taken like "BINARY".
    std::string type = pkg::strutil::ToUpper(type_);
    if (type == "TEXT") {
      request.set_type(ws::SendToConnectionRequest::TEXT);
    } else if (type == "BINARY") {
      request.set_type(ws::SendToConnectionRequest::BINARY);
    } else {
      return framework::clierrors::New("Unknown value of type. Type should be TEXT or BINARY.");
    }
    auto client = (*sdk)->Serverless().APIGatewayWebsocket().Connection();
    // With BINARY the flag's text is decoded first: "aGk=" sends the two bytes "hi". With TEXT it
    // goes as typed.
    if (!data_.empty()) {
      auto payload = Payload(request.type(), data_);
      if (!payload.ok()) return SendFailed(payload.error());
      request.set_data(*payload);
      return Reply(client.Send(ctx, request));
    }
    if (!file_.empty()) {
      // The file's bytes are sent as read, for BINARY too. They don't pass through Payload, so a
      // file holds the raw data and not its base64 form.
      auto bytes = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), file_, pkg::fs::InputKind::kData);
      if (!bytes.ok()) return SendFailed(bytes.error());
      request.set_data(*bytes);
      return Reply(client.Send(ctx, request));
    }
    if (stdin_) {
      // A failure here may come after some lines have already been sent; those are not taken back.
      // On success the result is an empty value, as the replies to the single lines are not kept.
      if (Error err = SendLines(ctx, deps, client, request)) return SendFailed(err);
      return encoder::Value();
    }
    // Reached when no source is in use, which includes an empty --data or --file given alone.
    return framework::clierrors::New("one of [data, file, stdin] flags should be specified");
  }

  // Names the one method and the request fields that Run fills. A field newly set in Run belongs
  // in this list as well.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.apigateway.websocket.v1.ConnectionService.Send",
             .request_fields = {"connection_id", "type", "data"}}};
  }

 private:
  static Result<std::string> Payload(ws::SendToConnectionRequest::DataType type, const std::string& text) {
    if (type == ws::SendToConnectionRequest::BINARY) return keyvalue::DecodeBase64(text);
    return text;
  }

  static Result<encoder::Value> Reply(Result<ws::SendToConnectionResponse> reply) {
    if (!reply.ok()) return reply.error();
    return encoder::Value::Of(*reply);
  }

  // One Send per line, each answered before the next line is taken; a "\r"
  // before the line end is dropped, and a last line without one counts.
  static Error SendLines(const framework::Context& ctx, framework::Deps& deps, ws::ConnectionServiceClient& client,
                         ws::SendToConnectionRequest& request) {
    // Bytes read but not yet sent. It can hold several lines at once, or the start of one whose
    // end has not arrived.
    std::string pending;
    std::array<char, 16384> chunk;
    bool at_end = false;
    while (true) {
      size_t newline = pending.find('\n');
      if (newline == std::string::npos && !at_end) {
        // Reaching the limit without a line end is an error, so the longest line accepted is 65535
        // bytes and its "\n". The check stands before the read because the room left, used below,
        // would otherwise be 0.
        if (pending.size() >= kMaxLine) return fendral::errors::Plain("line too long: more than 65536 bytes");
        // Reads no more than the room left, so `pending` never grows past kMaxLine: with 60000
        // bytes held, at most 5536 are asked for and not 16384.
        auto n = deps.Stdin().Read(std::span<char>(chunk.data(), std::min(chunk.size(), kMaxLine - pending.size())));
        if (!n.ok()) {
          // The end of input is no failure. It only sets at_end, and the loop goes on to send an
          // unfinished last line.
          if (!fendral::errors::Is(n.error(), fendral::errors::EndOfInput())) return n.error();
          at_end = true;
        } else {
          pending.append(chunk.data(), *n);
        }
        continue;
      }
      // Nothing is left after the last line end, so "a\nb\n" makes two messages and not a third,
      // empty one. An empty line between others is still sent, as a message with empty data.
      if (newline == std::string::npos && pending.empty()) return {};
      std::string line = pending.substr(0, newline);
      // Without a line end `newline` is npos, and npos + 1 wraps round to 0. Erasing 0 bytes would
      // leave the last line in place and send it again and again, hence the separate case.
      pending.erase(0, newline == std::string::npos ? pending.size() : newline + 1);
      // Only a "\r" that stood before a "\n" is dropped. A last line that ends in "\r" alone keeps
      // it as data.
      if (!line.empty() && line.back() == '\r' && newline != std::string::npos) line.pop_back();
      ORU_ASSIGN_OR_RETURN(std::string payload, Payload(request.type(), line));
      // The request is reused for each line: the connection id and the type set by Run stay, and
      // only the data is replaced.
      request.set_data(payload);
      ORU_RETURN_IF_ERROR(fendral::errors::ErrorOf(client.Send(ctx, request)));
    }
  }

  rc::pieces::ObjectArg object_{ConnectionKind()};
  std::string type_;
  std::string data_;
  std::string file_;
  bool stdin_ = false;
};

}  // namespace

// The kind behind the get, send and disconnect commands. It gives no `resource`, and it is made
// once and never deleted, so runners may keep the reference.
const rc::Kind& ConnectionKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &ConnectionDescription(),
      .service = "zarvok.cloud.serverless.apigateway.websocket.v1.ConnectionService",
      .id_field = "connection_id",
      .naming = rc::Naming::kIdOnly,
  };
  return *kKind;
}

// Each call makes a new runner, as the flag values are kept in its fields.
std::shared_ptr<framework::BindRunner> ConnectionSendCmd() { return std::make_shared<ConnectionSend>(); }

}  // namespace cli::public_::serverless::apigateway::websocket
