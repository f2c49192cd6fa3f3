#include "cli/pkg/public/operation/operation.h"

#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/operation/operation_service.oru.pb.h"

namespace cli::public_::operation {

using ::zarvok::cloud::operation::GetOperationRequest;
using ::zarvok::cloud::operation::Operation;
using ::zarvok::cloud::operation::OperationServiceClient;

framework::Result<encoder::Value> Get(const framework::Context& ctx, framework::Deps& deps,
                                      const framework::Args& ids) {
  ORU_ASSIGN_OR_RETURN(auto requests, resourcecmd::EachRequest<GetOperationRequest>(ids, "operation_id"));
  ORU_ASSIGN_OR_RETURN(sdk::SDK * s, deps.SDK(ctx));
  auto client = s->Operation();
  std::vector<Operation> operations;
  for (const GetOperationRequest& request : requests) {
    ORU_ASSIGN_OR_RETURN(Operation op, client.Get(ctx, request));
    operations.push_back(std::move(op));
  }
  if (operations.size() == 1) return encoder::Value::Of(operations.front());
  return encoder::Value::List(operations);
}

framework::Result<encoder::Value> Wait(const framework::Context& ctx, framework::Deps& deps,
                                       const framework::Args& ids) {
  // Only the first is awaited; every id given is checked as the reads are.
  ORU_RETURN_IF_ERROR(resourcecmd::EachRequest<GetOperationRequest>(ids, "operation_id").error());
  opwait::Syncer syncer;
  Operation op;
  op.set_id(ids.front());
  return syncer.Sync(ctx, deps).Wait(op);
}

framework::Command CMD() {
  return framework::Command{
      .use = "operation",
      .aliases = {"operations"},
      .short_help = "Manage operations",
      .make_sub_commands =
          [] {
            return std::vector<framework::Command>{
                framework::Command{
                    .use = "get OPERATION-ID [OPERATION-ID...] [Global Flags...]",
                    .short_help = "Get operation",
                    .args = pkg::cmdline::MinimumNArgs(1),
                    .run = Get,
                },
                framework::Command{
                    .use = "wait OPERATION-ID [OPERATION-ID...] [Global Flags...]",
                    .short_help = "Wait for operation to complete",
                    .args = pkg::cmdline::MinimumNArgs(1),
                    .run = Wait,
                },
            };
          },
  };
}

}  // namespace cli::public_::operation
