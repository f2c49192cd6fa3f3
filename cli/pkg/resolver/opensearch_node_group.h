// The lookup of one node group of an OpenSearch cluster by its name. Node
// groups have names and no ids, and stand in one of the cluster's two parts:
// the lookup reads the cluster once and records which part holds the group,
// so that a node-group command picks the OpenSearch or the Dashboards call.
//
//   auto group = OpenSearchNodeGroupArgResolver("dashboards-1", {sdk::sdkresolvers::ClusterID(cluster_id)});
//   ORU_RETURN_IF_ERROR(sdk.Resolve(ctx, {group.get()}));
//   if (group->Kind() == OpensearchNodeGroupKind::kDashboards) { ... }
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/pkg/resolver/combinators.h"

namespace cli::resolver {

// The one method the lookup calls: it reads the cluster.
inline constexpr char kOpenSearchNodeGroupMethod[] = "zarvok.cloud.mdb.opensearch.v1.ClusterService.Get";

enum class OpensearchNodeGroupKind : int32_t {
  kUnresolved = 0,
  kOpenSearch = 1,  // a group of the cluster's OpenSearch part
  kDashboards = 2,  // a group of its Dashboards part
};

class OpensearchNodeGroupResolver : public BaseArgResolver {
 public:
  OpensearchNodeGroupResolver(std::string name, const ResolveOptionList& opts)
      : BaseArgResolver(std::move(name), opts, "OpenSearch node group name") {}

  OpensearchNodeGroupKind Kind() const { return kind_; }
  // A node group is addressed by its cluster's id and its name; asking for an
  // id is a programming error and aborts.
  std::string ID() const override;

 private:
  // Needs the ClusterID option; the first group of that exact name among the
  // OpenSearch groups, then among the Dashboards ones.
  Error Lookup(const pkg::context::Context& ctx, sdk::SDK& sdk, const sdk::grpcclient::CallOptions& opts) override;

  OpensearchNodeGroupKind kind_ = OpensearchNodeGroupKind::kUnresolved;
};

std::unique_ptr<OpensearchNodeGroupResolver> OpenSearchNodeGroupArgResolver(std::string name,
                                                                             ResolveOptionList opts = {});

}  // namespace cli::resolver
