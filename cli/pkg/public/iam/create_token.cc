// `iam create-token`: the IAM token of the profile's credentials, printed
// bare in the text format so that scripts can take it as it is.

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/resourcecmd/token_cmd.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/iam/v1/iam_token_service.pb.h"

namespace cli::public_::iam {

namespace {

using framework::Command;
using ::zarvok::cloud::iam::v1::CreateIamTokenResponse;

void RegisterTokenText() {
  // By name: building the tree registers no schema.
  encoder::MustRegisterTextEncoderFunc(
      "*zarvok.cloud.iam.v1.CreateIamTokenResponse",
      [](const encoder::Value& value) -> fendral::errors::Result<std::string> {
        return encoder::VisibleText(static_cast<const CreateIamTokenResponse&>(*value.message()).iam_token());
      });
}

// The token as a result that is a secret: printed, kept out of the trace log.
fendral::errors::Result<encoder::Value> TokenResult(framework::Deps&, const sdk::CreateIamTokenResponse& token) {
  CreateIamTokenResponse out;
  out.set_iam_token(token.iam_token);
  if (token.expires_at) *out.mutable_expires_at() = *token.expires_at;
  return encoder::Value::Of(out).AsSecret();
}

}  // namespace

Command CreateTokenCMD() {
  RegisterTokenText();
  return Command{
      .use = "create-token",
      .short_help = "Create IAM token and print to STDOUT",
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = resourcecmd::TokenRunner(TokenResult),
  };
}

}  // namespace cli::public_::iam
