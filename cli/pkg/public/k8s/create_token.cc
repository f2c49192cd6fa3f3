// create-token: the exec credential that kubectl runs this tool for. kubectl
// runs it before each of its commands, so it is one token call and nothing
// else; the line is a secret result, which the trace log does not copy.
#include <ctime>

#include <fmt/format.h>

#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/resourcecmd/token_cmd.h"
#include "pkg/cmdline/flag.h"
#include "pkg/ioutil2/writer.h"
#include "pkg/protojson/json_text.h"
#include "sdk/sdk.h"

namespace cli::public_::k8s {

namespace {

constexpr char kExecCredentialVersion[] = "client.authentication.k8s.io/v1beta1";

// Written here rather than returned: the result encoder would load the
// profile's folder (and ask the metadata service for one), which this
// command, run before every kubectl command, has no use for. The line is a
// secret: the trace log gets the placeholder.
fendral::errors::Result<encoder::Value> WriteExecCredential(framework::Deps& deps,
                                                            const sdk::CreateIamTokenResponse& token) {
  ORU_RETURN_IF_ERROR(pkg::ioutil2::WriteSecret(deps.Stdout(), ExecCredentialLine(token.iam_token, token.expires_at),
                                                pkg::cmdline::kHiddenValue));
  return encoder::Value();
}

}  // namespace

std::string ExecCredentialLine(const std::string& token, const std::optional<google::protobuf::Timestamp>& expires) {
  auto quote = [](std::string_view s) { return pkg::protojson::QuoteJSON(s, /*escape_html=*/true); };
  std::string status;
  if (expires) {
    std::time_t seconds = static_cast<std::time_t>(expires->seconds());
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    status = fmt::format("\"expirationTimestamp\":{},", quote(when));
  }
  return fmt::format(
      "{{\"kind\":\"ExecCredential\",\"apiVersion\":{},\"spec\":{{\"interactive\":false}},\"status\":{{{}\"token\":{}}}}}\n",
      quote(kExecCredentialVersion), status, quote(token));
}

Command CreateTokenCommand() {
  return Command{
      .use = "create-token",
      .aliases = {"token"},
      .short_help = "Create K8S token and print to STDOUT.",
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = rc::TokenRunner(WriteExecCredential),
  };
}

}  // namespace cli::public_::k8s
