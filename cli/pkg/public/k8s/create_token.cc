// create-token: the exec credential that kubectl runs this tool for. kubectl
// runs it before each of its commands, so it is one token call and nothing
// else; the line is a secret result, which the trace log does not copy.
#include <ctime>

#include <fmt/format.h>

#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/cmdline/flag.h"
#include "pkg/ioutil2/writer.h"
#include "pkg/protojson/json_text.h"
#include "sdk/sdk.h"

namespace cli::public_::k8s {

namespace {

namespace rc = resourcecmd;
using framework::Command;

constexpr char kExecCredentialVersion[] = "client.authentication.k8s.io/v1beta1";

class CreateK8SToken : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet&) override {}

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(sdk::CreateIamTokenResponse token, sdk->CreateIAMToken(ctx));
    // Written here rather than returned: the result encoder would load the
    // profile's folder (and ask the metadata service for one), which this
    // command, run before every kubectl command, has no use for. The line is
    // a secret: the trace log gets the placeholder.
    ORU_RETURN_IF_ERROR(pkg::ioutil2::WriteSecret(deps.Stdout(), ExecCredentialLine(token.iam_token, token.expires_at),
                                                  pkg::cmdline::kHiddenValue));
    return encoder::Value();
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.iam.v1.IamTokenService.Create", .reply_fields = {"iam_token", "expires_at"}}};
  }
};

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
      .bind_runner = std::make_shared<CreateK8SToken>(),
  };
}

}  // namespace cli::public_::k8s
