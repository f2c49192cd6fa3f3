/*
 * Carries a command on one existing cluster from start-up to a ready call. Begin prepares the
 * lookup and parks it in cluster_, ResolveCluster takes it from there and runs it, and
 * SetClusterID then copies the id held by arg_ into a request. NewCall and GetCluster use that id
 * too, so they belong after the lookup.
 */
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"

#include <google/protobuf/descriptor.h>

#include "cli/pkg/resourcecmd/request_fields.h"
#include "cli/pkg/resourcecmd/run_start.h"
#include "sdk/pkg/grpcclient/invoker.h"

namespace cli::public_::mdb::engine::internal {

Error ClusterCmd::Start(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) {
  ORU_RETURN_IF_ERROR(Begin(ctx, deps, args));
  return ResolveCluster(ctx);
}

Error ClusterCmd::Begin(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) {
  ORU_RETURN_IF_ERROR(resourcecmd::pieces::Start(ctx, deps, sdk_, config_));
  std::vector<resolver::ResolverPtr> resolvers;
  resolvers.push_back(arg_.Resolver(config_, args));
  ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
  cluster_ = std::move(resolvers.front());
  return nullptr;
}

Error ClusterCmd::ResolveCluster(const framework::Context& ctx) {
  std::vector<resolver::ResolverPtr> resolvers;
  // The move leaves cluster_ empty, so another lookup needs another Begin first.
  resolvers.push_back(std::move(cluster_));
  return resourcecmd::pieces::ResolveAll(ctx, *sdk_, resolvers);
}

Error ClusterCmd::ResolveClusterInto(const framework::Context& ctx, google::protobuf::Message& request) {
  ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(request));
  ORU_RETURN_IF_ERROR(ResolveCluster(ctx));
  SetClusterID(request);
  return nullptr;
}

Result<MessagePtr> ClusterCmd::GetCluster(const framework::Context& ctx) { return NewCall("Get").Send(ctx, *sdk_); }

Call ClusterCmd::NewCall(const std::string& method) const {
  Call call(Method(method));
  SetClusterID(call.request());
  return call;
}

void ClusterCmd::SetClusterID(google::protobuf::Message& request) const {
  resourcecmd::pieces::SetString(request, kind_.id_field, arg_.ID());
}

std::string ElementType(const std::string& method, const std::string& field) {
  // The field must exist in the request and hold messages, since neither step is checked for null.
  return resourcecmd::pieces::MethodOrDie(method)->input_type()->FindFieldByName(field)->message_type()->full_name();
}

size_t PairCount(const std::vector<flags::StringMap>& occurrences) {
  size_t n = 0;
  // A key repeated across occurrences counts each time: {a=1, b=2} and {a=3} give 3.
  for (const auto& m : occurrences) n += m.size();
  return n;
}

}  // namespace cli::public_::mdb::engine::internal
