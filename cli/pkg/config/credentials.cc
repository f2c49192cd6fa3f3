/*
 * Decides which single kind of credentials a run uses. An IAM token from the environment wins,
 * then the one credentials property set in the profile, then the compute instance's service
 * account, which is either declared by an option or variable or found by a probe. If the probe
 * fails too, the user gets an error that lists the ways to configure credentials. The probe comes
 * last because it is the one step here that goes to the network.
 */
#include "cli/pkg/config/credentials.h"

#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "api/pkg/log/field.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/config/profiles.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/mdserver/dialer.h"
#include "cli/pkg/mdserver/metadata_checker.h"
#include "fendral/errors/wrapper.h"
#include "pkg/strutil/quote.h"
#include "sdk/credentials_instance.h"
#include "sdk/credentials_kinds.h"

namespace cli::config {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// A link-local address, not routed beyond the local network, so it can answer only where the
// machine's surroundings provide the service.
constexpr const char* kMetadataAddress = "169.254.169.254:80";

// An unset variable and an empty one both read as "", so the callers treat them alike.
std::string ProcessEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

// 1, t, T, TRUE, true, True and their false forms 0, f, F, FALSE, false,
// False; nullopt for anything else.
std::optional<bool> ParseBool(const std::string& s) {
  // The spellings are listed one by one, so mixed forms such as "tRUE" or words such as "yes" are
  // neither true nor false. The caller needs that third answer to warn about them.
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::nullopt;
}

// The sed step makes the user strip the token before sharing the recording: "?token=abc&x=1"
// becomes "?token=TOKEN&x=1". The doubled backslash in the source reaches the shell as one, which
// makes the question mark literal for -E. Neighbouring literals are joined before `+` applies, so
// each `+` has `url` or the resulting string on one side.
std::string Guide(const std::string& url) {
  return "\nFederation auth debug enabled.\n"
         "- Open new browser tab with 'about:blank' page\n"
         "- Enable developer tools (F12 in Chromium based browsers)\n"
         "- Go to 'Network' tab and ensure network log recording enabled (red circle in left upper corner)\n"
         "- Paste this URL manually and press 'enter':\n"
         "\t" + url + "\n\n"
         "- When page loading finished, click right mouse button somewhere on network events, choose 'Save all as HAR with content'\n"
         "- Remove your IAM token from HAR file:\n"
         "  - Exec: \n"
         "\tsed -i.bak -E 's/\\?token=[^&\"]+/?token=TOKEN/g' <.har file name>\n"
         "  - Or open HAR file in text editor and replace all symbols between substrings '?token=' and '&' with 'TOKEN'\n"
         "- Finish CLI with Ctrl+C if it has not been finished yet\n"
         "- Attach to support ticket saved HAR file and CLI debug log\n"
         "\n";
}

}  // namespace

// Reads the real process environment, while Config::Credentials may read through `deps.GetEnv`;
// with that hook set the two can disagree.
bool IsIAMTokenEnv() { return !ProcessEnv(kIAMTokenEnv).empty(); }

Error CheckServiceAccountAvailable() {
  cli::mdserver::MetadataChecker checker(std::make_shared<cli::mdserver::TcpDialer>());
  // Reachability is tested first, and a failure here returns before any token is asked for.
  ORU_RETURN_IF_ERROR(checker.IsMetadataAvailable(kMetadataAddress));
  // The token request of the credentials themselves, with their bounds: a
  // service that is slow to make the token is waited for, one that stays
  // silent is given up. The token is discarded.
  auto token = sdk::InstanceServiceAccount()->IAMToken(pkg::context::Context::Background());
  return token.ok() ? nullptr : token.error();
}

OpenInBrowserFunc InitOpenInBrowser(const Config& config, pkg::ioutil2::Writer* out, pkg::ioutil2::Writer* err,
                                    const std::function<std::string(const std::string&)>& get_env) {
  // Wins over the debug variable. The returned function keeps the raw writer pointer, so the
  // stream must outlive it.
  if (config.NoBrowser) {
    return [out](const std::string& url) -> Error {
      return out->Write(fmt::format("\n\t> To continue, open the url in your browser: {}\n", url));
    };
  }
  // Any value that is not empty turns the guide on, even "0" or "false".
  std::string debug = get_env ? get_env(kDebugFederationAuthEnv) : ProcessEnv(kDebugFederationAuthEnv);
  if (!debug.empty()) {
    return [err](const std::string& url) -> Error { return err->Write(Guide(url)); };
  }
  // Null says that neither case applies, so whoever receives it has to test it before calling.
  return nullptr;
}

Result<CredentialsChoice> Config::Credentials(const std::shared_ptr<api::log::Logger>& logger,
                                              const CredentialsDeps& deps) const {
  // A silent logger stands in for a null one, so the calls below need no check.
  auto log = logger ? logger : api::log::NewNop();
  // Holds `deps` by reference. Handing it to InitOpenInBrowser further down works because that
  // reads the variable before returning and does not keep the lambda.
  auto env = [&](const std::string& name) { return deps.GetEnv ? deps.GetEnv(name) : ProcessEnv(name); };
  CredentialsChoice choice;
  // Decided before the profile is looked at, so a run with this variable set succeeds even when
  // the profile's properties conflict.
  if (std::string iam = env(kIAMTokenEnv); !iam.empty()) {
    log->Info(fmt::format("Using IAM Token from '{}' environment variable as credentials", kIAMTokenEnv));
    // The token goes as it is into a header of every call: one that is not
    // text, or holds what no header may carry, is refused by its name here,
    // before anything is dialled.
    ORU_RETURN_IF_ERROR(CheckStoredText(iam, std::string("the environment variable ") + kIAMTokenEnv));
    ORU_RETURN_IF_ERROR(sdk::CheckIAMTokenHeader(iam, kIAMTokenEnvSource));
    choice.Kind = CredentialsKind::kIAMToken;
    choice.Token = iam;
    return choice;
  }
  // Names are collected before anything is chosen, so the error can list all the properties in
  // conflict and not just the first two.
  std::vector<std::string> set;
  if (!Token.empty()) set.push_back("token");
  if (ServiceAccountKey) set.push_back("service-account-key");
  if (UserAccountKey) set.push_back("user-account-key");
  if (InstanceServiceAccount) set.push_back("instance-service-account");
  if (!FederationID.empty()) set.push_back("federation-id");
  if (set.size() > 1) {
    std::string names;
    // The separator carries the inner quotes and the message adds the outer ones: "token" and
    // "federation-id" come out as 'token', 'federation-id'.
    for (const auto& n : set) names += (names.empty() ? "" : "', '") + n;
    return framework::clierrors::New(fmt::format(
        "Conflicting API credentials properties set: '{}'. Unset one using 'oru config unset <property-name>'.", names));
  }
  // At most one property is set from here on, so the order of these branches does not affect the
  // choice.
  if (!Token.empty()) {
    choice.Kind = CredentialsKind::kOAuthToken;
    choice.Token = Token;
    return choice;
  }
  if (ServiceAccountKey) {
    choice.Kind = CredentialsKind::kServiceAccountKey;
    choice.Key = *ServiceAccountKey;
    return choice;
  }
  if (UserAccountKey) {
    choice.Kind = CredentialsKind::kUserAccountKey;
    choice.Key = *UserAccountKey;
    return choice;
  }
  if (!FederationID.empty()) {
    // The token store's path matters to federation alone, so a failure to find it is held back
    // until here and does not stop the other kinds.
    if (deps.CredentialsFilePathError) return deps.CredentialsFilePathError;
    choice.Kind = CredentialsKind::kFederation;
    choice.Federation = FederationCredentials{
        .FederationID = FederationID,
        .FederationEndpoint = FederationEndpoint,
        .TokenStorePath = deps.CredentialsFilePath,
        .Interactive = deps.Interactive,
        .Stdin = deps.Stdin,
        .Stderr = deps.Stderr,
        .OpenInBrowser = InitOpenInBrowser(*this, deps.Stdout, deps.Stderr, env),
    };
    return choice;
  }
  // Each success below returns this same choice; the remaining steps only settle whether the probe
  // is needed. The branch for the option must come before it, as the probe may have to wait for
  // the network.
  choice.Kind = CredentialsKind::kInstanceServiceAccount;
  if (InstanceServiceAccount) {
    log->Debug("Option 'instance-service-account' is set. Skip checking if compute instance SA authentication "
               "available.");
    return choice;
  }
  // A true value skips the probe. A false value does not rule the instance account out: like an
  // invalid one, which also logs a warning, it leads on to the probe.
  if (std::string v = env(kInstanceServiceAccountEnv); !v.empty()) {
    std::optional<bool> on = ParseBool(v);
    if (!on) {
      log->Warn(fmt::format("Invalid value in {} environment variable.", pkg::strutil::Quote(kInstanceServiceAccountEnv)));
    } else if (*on) {
      log->Debug(fmt::format("Environment variable {} is set. Skip checking if compute instance SA authentication "
                             "available.",
                             pkg::strutil::Quote(kInstanceServiceAccountEnv)));
      return choice;
    }
  }
  log->Debug("No authentication option specified in config. Going to check if compute instance SA authentication "
             "is available.");
  // A null error means the account is usable. The hook, when given, replaces the network probe
  // entirely.
  Error probe = deps.CheckInstanceServiceAccount ? deps.CheckInstanceServiceAccount() : CheckServiceAccountAvailable();
  if (!probe) {
    log->Info("Compute instance SA authentication is OK.");
    return choice;
  }
  // The cause of the failed probe goes to the log only; the returned error tells the user what to
  // configure instead.
  log->Info("Check if compute instance SA authentication in metadata service is available failed.",
            {api::log::Err(probe)});
  return framework::clierrors::New(
      "No 'token', 'federation-id', 'service-account-key' or 'instance-service-account' API credentials properties "
      "are set.\n"
      "Use 'oru init' for interactive profile configuration, using OAuth token or set one property using:\n"
      "    oru config set token <zarvok-cloud-OAuth-token>\n"
      "    oru config set federation-id <FEDERATION-ID>\n"
      "    oru config set service-account-key <path-to-service-account-key-file>\n"
      "    oru config set instance-service-account true");
}

}  // namespace cli::config
