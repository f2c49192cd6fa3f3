// `iam create-token`: the IAM token of the profile's credentials, printed
// bare in the text format so that scripts can take it as it is.

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/resourcecmd/described.h"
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

class CreateIamToken : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet&) override {}

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(sdk::CreateIamTokenResponse token, sdk->CreateIAMToken(ctx));
    CreateIamTokenResponse out;
    out.set_iam_token(token.iam_token);
    if (token.expires_at) *out.mutable_expires_at() = *token.expires_at;
    return encoder::Value::Of(out).AsSecret();
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.iam.v1.IamTokenService.Create", .reply_fields = {"iam_token", "expires_at"}}};
  }
};

}  // namespace

Command CreateTokenCMD() {
  RegisterTokenText();
  return Command{
      .use = "create-token",
      .short_help = "Create IAM token and print to STDOUT",
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = std::make_shared<CreateIamToken>(),
  };
}

}  // namespace cli::public_::iam
