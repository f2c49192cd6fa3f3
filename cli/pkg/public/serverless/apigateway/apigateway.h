// serverless api-gateway: API gateways published from an OpenAPI
// specification file, with their variables, canary release, domains and
// access bindings, and the websocket connections clients hold to them.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::serverless::apigateway {

framework::Command Command();

}  // namespace cli::public_::serverless::apigateway
