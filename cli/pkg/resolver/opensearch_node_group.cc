/*
 * Finds a node group by name in the reply of one cluster read, walking the message by reflection.
 * Lookup sends the cluster id, searches config.opensearch and then config.dashboards, and on a
 * match records in kind_ the part that held the group. Kind() is therefore meaningful only after a
 * successful lookup, while ID() aborts at any time.
 */
#include "cli/pkg/resolver/opensearch_node_group.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "pkg/protofield/protofield.h"
#include "sdk/reflectcall/dynamic_call.h"

namespace cli::resolver {

namespace {

namespace gp = google::protobuf;

// The set message field `name` of `m`; null when `m` is null or leaves it unset.
const gp::Message* Part(const gp::Message* m, const char* name) {
  if (m == nullptr) return nullptr;
  const gp::FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(name);
  // A name that the message type does not have also gives null, so the caller skips that part. The
  // result points into `m` and lives no longer than it does.
  if (f == nullptr || !m->GetReflection()->HasField(*m, f)) return nullptr;
  return &m->GetReflection()->GetMessage(*m, f);
}

}  // namespace

Error OpensearchNodeGroupResolver::Lookup(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                          const sdk::grpcclient::CallOptions& opts) {
  if (ClusterID().empty()) {
    return SetErr(sdk::sdkresolvers::NewErrNotFound("can't resolve OpenSearch node group without cluster id"));
  }
  auto call = sdk::reflectcall::DynamicCall::For(kOpenSearchNodeGroupMethod);
  if (!call.ok()) return SetErr(call.error());
  auto request = call->NewRequest();
  pkg::protofield::SetString(*request, "cluster_id", ClusterID());
  auto cluster = call->Invoke(ctx, sdk, *request, opts);
  if (!cluster.ok()) return SetErr(cluster.error());

  const gp::Message* config = Part(cluster->get(), "config");
  // The order settles duplicates: a name present in both parts resolves to kOpenSearch. With no
  // config both parts are null and the lookup ends in not found.
  for (const auto& [part, kind] : {std::pair{"opensearch", OpensearchNodeGroupKind::kOpenSearch},
                                   std::pair{"dashboards", OpensearchNodeGroupKind::kDashboards}}) {
    const gp::Message* groups = Part(config, part);
    if (groups == nullptr) continue;
    for (const gp::Message* group : sdk::reflectcall::RepeatedMessages(*groups, "node_groups")) {
      if (sdk::reflectcall::GetStringField(*group, "name") != Name) continue;
      SetID("");
      // Written only on a match, so a first lookup that fails leaves kUnresolved.
      kind_ = kind;
      return SetErr(nullptr);
    }
  }
  return SetErr(sdk::sdkresolvers::NewErrNotFound(fmt::format("can't find OpenSearch node group {}", Name)));
}

std::string OpensearchNodeGroupResolver::ID() const {
  std::fprintf(stderr, "no ID available for OpenSearch node groups\n");
  std::abort();
}

std::unique_ptr<OpensearchNodeGroupResolver> OpenSearchNodeGroupArgResolver(std::string name, ResolveOptionList opts) {
  return std::make_unique<OpensearchNodeGroupResolver>(std::move(name), opts);
}

}  // namespace cli::resolver
