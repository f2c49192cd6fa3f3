// What the api-gateway commands share beside the rows: the kind, the typed
// specification variables, and the request parts no row can say.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "zarvok/cloud/serverless/apigateway/v1/apigateway.pb.h"

namespace cli::public_::serverless::apigateway {

const resourcecmd::Kind& APIGatewayKind();

// A variable's value typed by the first form its text fits: a base-10
// 64-bit integer, a floating-point number, a boolean word, else the text.
::zarvok::cloud::serverless::apigateway::v1::VariableInput TypedVariable(const std::string& text);

// --network-name, --network-id, --subnet-name and --subnet-id into the
// request's `connectivity`; `update` gives the usages of update.
std::shared_ptr<resourcecmd::Extra> ConnectivityFlags(bool update);
// --variables, --canary-weight and --canary-variables into `variables` and
// `canary`.
std::shared_ptr<resourcecmd::Extra> VariableFlags();
// Create's check that --spec was given, before anything is looked up.
std::shared_ptr<resourcecmd::Extra> SpecRequired();
// The Update of release-canary (`release`) or rollback-canary, made from
// the gateway as it is.
std::shared_ptr<resourcecmd::Extra> CanaryUpdate(bool release);
// --domain and --certificate-id of add-domain.
std::shared_ptr<resourcecmd::Extra> DomainFlags();

// `inner` whose uses for the tree's self-check include `more`.
std::shared_ptr<framework::BindRunner> AlsoUses(std::shared_ptr<framework::BindRunner> inner,
                                                std::vector<resourcecmd::MethodUse> more);
// `inner` whose result, in the text format, gets no line end after it.
std::shared_ptr<framework::BindRunner> BareText(std::shared_ptr<framework::BindRunner> inner);

}  // namespace cli::public_::serverless::apigateway
