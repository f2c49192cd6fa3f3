// function logs: the entries of the version a tag points to, asked for
// again at most once every five seconds while following.
#include <chrono>

#include "cli/pkg/public/serverless/common/filter.h"
#include "cli/pkg/public/serverless/functions/function/function.h"
#include "cli/pkg/public/serverless/functions/function/function_internal.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/logs.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.oru.pb.h"

namespace cli::public_::serverless::functions::function {

namespace {

namespace fn = ::zarvok::cloud::serverless::functions::v1;
using fendral::errors::Result;
namespace rc = resourcecmd;

constexpr std::chrono::seconds kTagRefresh{5};

// Narrows the log entries to one version of the function, the one the chosen tag points to at the
// latest lookup.
class TagSelection : public rc::LogsSelection {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    pkg::cmdline::MarkText(*fs.String(&tag_, "tag", "", kLatestTag, "Tag. Default $latest."));
  }

  // Reads tag_, so the flags must be parsed before this is called. The returned closure outlives
  // the call and therefore captures its context, client, request and base by value.
  logging::SelectionSource Source(const framework::Context& ctx, sdk::SDK& sdk, const google::protobuf::Message& object,
                                  const cmdcommon::LoggingData& base) override {
    // Shared, so that copies of the closure keep to one hold between them.
    std::shared_ptr<api::backoff::Backoff> backoff = api::backoff::Const(kTagRefresh);
    auto client = sdk.Serverless().Functions().FunctionService();
    fn::GetFunctionVersionByTagRequest request;
    // The cast is unchecked: it relies on the kind given to FunctionLogs having fn::Function as
    // its resource.
    request.set_function_id(static_cast<const fn::Function&>(object).id());
    request.set_tag(tag_);
    return [ctx, client, request, backoff, base]() -> Result<logging::Selection> {
      ORU_ASSIGN_OR_RETURN(auto version,
                           RefreshTag(*backoff, [&]() { return client.GetVersionByTag(ctx, request); }));
      // The hold still lasts, so there is no new selection to give; this is not an error.
      if (!version) return logging::Selection();
      // Each selection starts from a fresh copy of base. Adding to the previous filter instead
      // would, once the tag moved from version A to B, ask for entries of both at once.
      auto selection = std::make_shared<cmdcommon::LoggingData>(base);
      selection->Filter = common::GetResourceFilter("version_id", version->id(), base.Filter);
      return logging::Selection(std::move(selection));
    };
  }

  // Must list the fields that Source sets and reads.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.functions.v1.FunctionService.GetVersionByTag",
             .request_fields = {"function_id", "tag"},
             .reply_fields = {"id"}}};
  }

 private:
  std::string tag_;
};

}  // namespace

Result<std::optional<Version>> RefreshTag(api::backoff::Backoff& backoff,
                                          const std::function<Result<Version>()>& fetch) {
  if (backoff.ShouldRejectRequest()) return std::optional<Version>();
  // A failed fetch returns here, before Notify, so the next call may try again at once.
  ORU_ASSIGN_OR_RETURN(Version version, fetch());
  // The hold is the state's constant from this fetch on, never shortened.
  backoff.Notify(false);
  return std::optional<Version>(std::move(version));
}

// Each call makes its own TagSelection, so runners do not share a tag.
std::shared_ptr<framework::BindRunner> FunctionLogs(const rc::Kind& kind) {
  return rc::Logs(kind, {.resource_type = "serverless.function",
                         .since_and_filter_args = true,
                         .selection = std::make_shared<TagSelection>()});
}

}  // namespace cli::public_::serverless::functions::function
