/*
 * Makes an IAM token and leaves its use to the caller. Run takes the SDK from the dependencies,
 * asks it for the token and hands the response to the presenter stored at construction, whose
 * result becomes the command's own. A failure to get the SDK or the token returns before the
 * presenter is called.
 */
#include "cli/pkg/resourcecmd/token_cmd.h"

#include <utility>

#include "cli/pkg/resourcecmd/described.h"
#include "sdk/sdk.h"

namespace cli::resourcecmd {

namespace {

class TokenCmd : public framework::BindRunner, public Described {
 public:
  explicit TokenCmd(TokenPresenter present) : present_(std::move(present)) {}

  void BindFlags(pkg::cmdline::FlagSet&) override {}

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(sdk::CreateIamTokenResponse token, sdk->CreateIAMToken(ctx));
    return present_(deps, token);
  }

  std::vector<MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.iam.v1.IamTokenService.Create", .reply_fields = {"iam_token", "expires_at"}}};
  }

 private:
  TokenPresenter present_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> TokenRunner(TokenPresenter present) {
  return std::make_shared<TokenCmd>(std::move(present));
}

}  // namespace cli::resourcecmd
