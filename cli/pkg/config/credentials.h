// Which credentials a run uses, chosen from the effective profile in a fixed
// order (first match wins): ORU_IAM_TOKEN; the profile's token, service-account
// key, user-account key or federation (at most one may be set); the service
// account of the compute instance. The SDK turns the choice into IAM tokens.
// An ORU_IAM_TOKEN that is not UTF-8, or that holds a byte no header may
// carry, is refused by the variable's name when the choice is made.
//
//   ORU_ASSIGN_OR_RETURN(auto choice, profile.Credentials(logger, deps));
//   if (choice.kind == config::CredentialsKind::kOAuthToken) ...
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cli/pkg/config/config.h"
#include "fendral/errors/error.h"
#include "pkg/ioutil2/writer.h"
#include "sdk/iamkey/key.h"

namespace api::log {
class Logger;
}

namespace cli::config {

inline constexpr const char* kIAMTokenEnv = "ORU_IAM_TOKEN";
// Where errors about that token say it came from.
inline constexpr const char* kIAMTokenEnvSource = "the ORU_IAM_TOKEN environment variable";
inline constexpr const char* kInstanceServiceAccountEnv = "ORU_INSTANCE_SERVICE_ACCOUNT";
inline constexpr const char* kDebugFederationAuthEnv = "ORU_CLI_DEBUG_FEDERATION_AUTH";

// Presents the federated sign-in address to the user.
using OpenInBrowserFunc = std::function<fendral::errors::Error(const std::string& url)>;

// What the choice needs besides the profile. The streams must outlive the
// choice (the sign-in presenter writes to them).
struct CredentialsDeps {
  std::string CredentialsFilePath;  // the profile's federation token cache
  // Why the profile has no token cache (a name that would leave the cache's
  // directory): the error of choosing federated sign-in, and of nothing else.
  fendral::errors::Error CredentialsFilePathError;
  bool Interactive = false;         // the sign-in may wait for the Enter key
  std::shared_ptr<api::log::Logger> Logger;
  pkg::ioutil2::Reader* Stdin = nullptr;
  pkg::ioutil2::Writer* Stdout = nullptr;
  pkg::ioutil2::Writer* Stderr = nullptr;
  // Seams: the environment (the process's when missing) and the check that
  // the instance service account can give a token (the metadata service's
  // when missing).
  std::function<std::string(const std::string&)> GetEnv;
  std::function<fendral::errors::Error()> CheckInstanceServiceAccount;
};

enum class CredentialsKind {
  kIAMToken,                // an IAM token used as it is (ORU_IAM_TOKEN)
  kOAuthToken,              // exchanged for IAM tokens
  kServiceAccountKey,       // signed JWTs, exchanged
  kUserAccountKey,          // signed JWTs, exchanged
  kFederation,              // federated sign-in through the browser
  kInstanceServiceAccount,  // the compute instance's metadata service
};

// The federated sign-in's settings.
struct FederationCredentials {
  std::string FederationID;
  std::string FederationEndpoint;
  std::string TokenStorePath;
  bool Interactive = false;
  pkg::ioutil2::Reader* Stdin = nullptr;
  pkg::ioutil2::Writer* Stderr = nullptr;
  // Null: the system browser is opened.
  OpenInBrowserFunc OpenInBrowser;
};

struct CredentialsChoice {
  CredentialsKind Kind = CredentialsKind::kInstanceServiceAccount;
  std::string Token;  // kIAMToken and kOAuthToken
  sdk::iamkey::Key Key;  // the key kinds
  FederationCredentials Federation;
};

// Whether ORU_IAM_TOKEN is set to a non-empty value.
bool IsIAMTokenEnv();

// The presenter of the sign-in address: with no-browser a line on `out`;
// with ORU_CLI_DEBUG_FEDERATION_AUTH a guide on `err` for recording the
// sign-in; else null (the system browser). `get_env` may be null.
OpenInBrowserFunc InitOpenInBrowser(const Config& config, pkg::ioutil2::Writer* out, pkg::ioutil2::Writer* err,
                                    const std::function<std::string(const std::string&)>& get_env = nullptr);

// None when the instance metadata service answers on 169.254.169.254:80
// within 50 ms and gives a token (the request bounded as the instance
// credentials bound theirs), else the failure.
fendral::errors::Error CheckServiceAccountAvailable();

}  // namespace cli::config
