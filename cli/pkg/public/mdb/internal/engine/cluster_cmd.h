// The course every engine template runs: the SDK and the configuration,
// the cluster named on the command line resolved, then calls of the
// cluster service by method name. Internal to the templates.
#pragma once

#include <string>

#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/method_call.h"
#include "cli/pkg/resourcecmd/object_args.h"

namespace cli::public_::mdb::engine::internal {

using fendral::errors::Error;
using fendral::errors::Result;
using resourcecmd::pieces::Call;
using resourcecmd::pieces::MessagePtr;

class ClusterCmd : public framework::BindRunner, public resourcecmd::Described {
 protected:
  ClusterCmd(const Engine& engine, resourcecmd::Naming naming)
      : engine_(engine), kind_(ClusterKind(engine, naming)), arg_(kind_) {}

  // The run started (no engine's kinds are scoped by --organization-id),
  // then the cluster resolved alone.
  Error Start(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args);
  // The two halves of Start, for a command that tells what its values
  // refuse before the cluster is looked up: the SDK and the configuration
  // taken and the cluster's lookup made ready, its refusals told (the
  // naming's own rules, a name that is not text), which sends nothing; then
  // that lookup.
  Error Begin(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args);
  Error ResolveCluster(const framework::Context& ctx);
  // A request built before the lookup checked by its schema's rules, which
  // sends nothing; then the cluster resolved and its id set into it.
  Error ResolveClusterInto(const framework::Context& ctx, google::protobuf::Message& request);
  // The cluster read with Get.
  Result<MessagePtr> GetCluster(const framework::Context& ctx);
  // A call of the cluster service with its cluster_id set.
  Call NewCall(const std::string& method) const;
  // The resolved cluster's id into a request built before the lookup.
  void SetClusterID(google::protobuf::Message& request) const;
  std::string Method(const std::string& method) const { return ClusterMethod(engine_, method); }

  const Engine& engine_;
  resourcecmd::Kind kind_;
  resourcecmd::pieces::ObjectArg arg_;
  resolver::ResolverPtr cluster_;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

// The element type of a repeated message field of a method's request.
std::string ElementType(const std::string& method, const std::string& field);

// The number of pairs the occurrences of --set hold.
size_t PairCount(const std::vector<flags::StringMap>& occurrences);

}  // namespace cli::public_::mdb::engine::internal
