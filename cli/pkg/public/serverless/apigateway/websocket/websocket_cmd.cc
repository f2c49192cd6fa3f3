// serverless api-gateway websocket: the group's command tree.

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/serverless/apigateway/websocket/websocket.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/leaves.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/use_words.h"
#include "zarvok/cloud/serverless/apigateway/websocket/v1/connection.pb.h"

namespace cli::public_::serverless::apigateway::websocket {

namespace {

namespace rc = resourcecmd;
namespace ws = ::zarvok::cloud::serverless::apigateway::websocket::v1;

// Called by SubCommands before the rows are made, so both encoders are in place for the commands
// built there.
void RegisterTables() {
  encoder::MustRegisterTableEncoder<ws::Connection>({
      {"ID", [](const ws::Connection& c) { return c.id(); }},
      {"GATEWAY ID", [](const ws::Connection& c) { return c.gateway_id(); }},
  });
  // A disconnect of several connections answers their empty responses, which
  // no table shows: the text format prints them as YAML, as it prints one.
  encoder::MustRegisterTextEncoderFunc(
      "[]*zarvok.cloud.serverless.apigateway.websocket.v1.DisconnectResponse",
      [](const encoder::Value& responses) { return encoder::Encode(encoder::kFormatYAML, responses); });
}

// Builds get, send and disconnect over the one connection kind. Get and disconnect are both made
// by rc::Get: the second names the method "Disconnect", since that request too needs only the
// connection's id. Send has a runner of its own, because its data can come from three places.
std::vector<framework::Command> SubCommands() {
  RegisterTables();
  const rc::Kind& kind = ConnectionKind();
  const rc::UseWords words = rc::OneWord("<CONNECTION-ID>");
  // Send allows at most one argument. Disconnect sets no such limit and uses the `many` wording,
  // as it takes several connections in one call; that is why a list of responses has an encoder
  // above.
  return {
      rc::GetLeaf(words, "Get connection", rc::Get(kind), rc::kAllFlags),
      framework::Command{.use = "send <CONNECTION-ID> [Flags...] [Global Flags...]",
                         .aliases = {"push", "forward"},
                         .short_help = "Send data to connection",
                         .args = pkg::cmdline::MaximumNArgs(1),
                         .bind_runner = ConnectionSendCmd()},
      framework::Command{.use = "disconnect " + words.many + rc::kAllFlags,
                         .aliases = {"close"},
                         .short_help = "Close connection",
                         .bind_runner = rc::Get(kind, "Disconnect")},
  };
}

}  // namespace

// SubCommands is passed uncalled, so the tables are registered only once the children are asked
// for.
framework::Command Command() {
  return framework::Command{
      .use = "websocket",
      .aliases = {"connection", "ws"},
      .short_help = "Manage websocket connections",
      .make_sub_commands = SubCommands,
  };
}

}  // namespace cli::public_::serverless::apigateway::websocket
