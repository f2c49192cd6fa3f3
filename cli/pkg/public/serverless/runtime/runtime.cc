#include "cli/pkg/public/serverless/runtime/runtime.h"

#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.oru.pb.h"

namespace cli::public_::serverless::runtime {

namespace {

namespace fn = ::zarvok::cloud::serverless::functions::v1;

// The reply itself, its list inside: the configuration is not read.
class RuntimeList : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet&) override {}
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(auto reply,
                         sdk->Serverless().Functions().FunctionService().ListRuntimes(ctx, fn::ListRuntimesRequest()));
    return encoder::Value::Of(reply);
  }
  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.functions.v1.FunctionService.ListRuntimes",
             .reply_fields = {"runtimes"}}};
  }
};

}  // namespace

framework::Command RuntimeCommand() {
  return framework::Command{
      .use = "runtime",
      .short_help = "Inspect function runtimes",
      .sub_commands = {framework::Command{.use = "list [Global Flags...]",
                                          .short_help = "List runtimes",
                                          .args = pkg::cmdline::NoArgs(),
                                          .bind_runner = std::make_shared<RuntimeList>()}},
  };
}

}  // namespace cli::public_::serverless::runtime
