/*
 * Maps the kind of credentials in a CredentialsChoice to an object the SDK can ask for tokens.
 * Tokens, account keys and the instance's account go straight to an SDK factory. Federation
 * instead builds a sign-in object from the choice and the tool's own prompt, error and WSL hooks,
 * and puts it behind an adapter that serialises token requests and converts the expiry time.
 */
#include "cli/pkg/framework/sdk_credentials.h"

#include <google/protobuf/util/time_util.h>

#include "api/pkg/cliutil/fedcreds/credentials.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/interactive/interactive.h"
#include "cli/pkg/wsl/wsl.h"
#include "sdk/credentials_instance.h"
#include "sdk/credentials_kinds.h"
#include "sdk/iamkey/key.h"

namespace cli::framework {

namespace {

// Federated sign-in as a token source of the SDK.
class FederationCredentials : public sdk::NonExchangeableCredentials {
 public:
  explicit FederationCredentials(std::unique_ptr<api::cliutil::fedcreds::Credentials> inner)
      : inner_(std::move(inner)) {}

  fendral::errors::Result<sdk::CreateIamTokenResponse> IAMToken(const pkg::context::Context& ctx) override {
    // Held for the whole sign-in, browser step included, so calls that need a token at the same
    // moment queue here instead of each starting a sign-in of its own.
    std::lock_guard lock(mu_);
    ORU_ASSIGN_OR_RETURN(auto token, inner_->IAMToken(ctx));
    sdk::CreateIamTokenResponse resp;
    resp.iam_token = token.value;
    // A token without an expiry leaves the response field unset. Otherwise the time since the
    // epoch goes over in nanoseconds: 1.5 s becomes 1500000000, which the protobuf helper splits
    // into 1 second and 500000000 nanos.
    if (token.expires_at) {
      auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(token.expires_at->time_since_epoch());
      resp.expires_at = google::protobuf::util::TimeUtil::NanosecondsToTimestamp(since.count());
    }
    return resp;
  }
  std::string TokenSource() const override { return "the federation sign-in"; }

 private:
  std::mutex mu_;  // the sign-in is not for concurrent use
  std::unique_ptr<api::cliutil::fedcreds::Credentials> inner_;
};

// The edition's federation host, the command line's user and call errors, its
// prompt and its WSL check, for the sign-in.
api::cliutil::fedcreds::Frontend SignInFrontend() {
  return {
      .default_federation_endpoint = buildtype::GetParams().FederationEndpoint,
      .user_error = [](const fendral::errors::Error& cause,
                       std::string message) { return clierrors::WithMessage(cause, std::move(message)); },
      .call_error = clierrors::WrapRPCError,
      .input_line = [](pkg::ioutil2::Reader& in, pkg::ioutil2::Writer& out,
                       const std::string& prompt) { return interactive::Interactive(in, out).InputString(prompt); },
      .is_wsl = wsl::IsWSL,
  };
}

}  // namespace

fendral::errors::Result<std::shared_ptr<sdk::Credentials>> SDKCredentials(
    const config::CredentialsChoice& choice, const std::shared_ptr<api::log::Logger>& logger) {
  using config::CredentialsKind;
  switch (choice.Kind) {
    case CredentialsKind::kIAMToken:
      return std::shared_ptr<sdk::Credentials>(sdk::NewIAMTokenCredentials(choice.Token, config::kIAMTokenEnvSource));
    case CredentialsKind::kOAuthToken:
      return std::shared_ptr<sdk::Credentials>(sdk::OAuthToken(choice.Token));
    case CredentialsKind::kServiceAccountKey: {
      // A key the SDK rejects ends the function here with the SDK's error, before any call is
      // made.
      ORU_ASSIGN_OR_RETURN(auto creds, sdk::ServiceAccountKey(choice.Key));
      return std::shared_ptr<sdk::Credentials>(creds);
    }
    case CredentialsKind::kUserAccountKey: {
      ORU_ASSIGN_OR_RETURN(auto creds, sdk::UserAccountKey(choice.Key));
      return std::shared_ptr<sdk::Credentials>(creds);
    }
    case CredentialsKind::kFederation: {
      const auto& f = choice.Federation;
      // The two streams are passed on as the pointers the choice holds, and the prompt uses them
      // when a token is requested, so they must outlive the returned credentials.
      api::cliutil::fedcreds::Params params;
      params.logger = logger;
      params.federation_id = f.FederationID;
      params.federation_endpoint = f.FederationEndpoint;
      params.token_store_path = f.TokenStorePath;
      params.interactive = f.Interactive;
      params.stdin_stream = f.Stdin;
      params.stderr_stream = f.Stderr;
      params.open_in_browser = f.OpenInBrowser;
      params.frontend = SignInFrontend();
      // Fails at once when the token store cannot be created or read, so such errors come from
      // SDKCredentials and not from the first call.
      ORU_ASSIGN_OR_RETURN(auto inner, api::cliutil::fedcreds::NewCredentials(std::move(params)));
      return std::shared_ptr<sdk::Credentials>(std::make_shared<FederationCredentials>(std::move(inner)));
    }
    case CredentialsKind::kInstanceServiceAccount:
      return std::shared_ptr<sdk::Credentials>(sdk::InstanceServiceAccount());
  }
  // Reached for a Kind that matches none of the cases. The switch has no default, so a compiler
  // that checks enum switches can point out a newly added kind.
  return fendral::errors::Plain("unknown credentials kind");
}

}  // namespace cli::framework
