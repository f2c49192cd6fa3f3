// serverless api-gateway websocket: the connections clients hold open to
// API gateways, named by id only: shown, sent text or binary data, closed.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::serverless::apigateway::websocket {

framework::Command Command();

const resourcecmd::Kind& ConnectionKind();
// send: one message from --data or --file, or one per line of standard input.
std::shared_ptr<framework::BindRunner> ConnectionSendCmd();

}  // namespace cli::public_::serverless::apigateway::websocket
