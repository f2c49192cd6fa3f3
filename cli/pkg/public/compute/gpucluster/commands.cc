// The `gpu-cluster` subgroup: zonal clusters with an interconnect in which
// instances are made.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/common/grouping.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/gpucluster/gpucluster.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/write_cmds.h"
#include "zarvok/cloud/compute/v1/gpu_cluster_service.pb.h"

namespace cli::public_::compute::gpucluster {

namespace {

namespace rc = resourcecmd;
using framework::Command;
using ::zarvok::cloud::compute::v1::CreateGpuClusterRequest;
using ::zarvok::cloud::compute::v1::GpuCluster;
using ::zarvok::cloud::compute::v1::GpuInterconnectType_Name;

const rc::Kind& Kind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &Description(),
      .service = "zarvok.cloud.compute.v1.GpuClusterService",
      .id_field = "gpu_cluster_id",
      .resource = "zarvok.cloud.compute.v1.GpuCluster",
  };
  return *kKind;
}

void RegisterTable() {
  encoder::MustRegisterTableEncoder<GpuCluster>({
      {"ID", [](const GpuCluster& c) { return c.id(); }},
      {"NAME", [](const GpuCluster& c) { return c.name(); }},
      {"INTERCONNECT_TYPE", [](const GpuCluster& c) { return c.interconnect_type(); }},
      {"ZONE", [](const GpuCluster& c) { return c.zone_id(); }},
      {"STATUS", [](const GpuCluster& c) { return c.status(); }},
      {"DESCRIPTION", [](const GpuCluster& c) { return c.description(); }},
  });
}

// The interconnect must be named; the zone is --zone, else the profile's.
fendral::errors::Error PrepareCreate(google::protobuf::Message& message, const config::Config& config,
                                     framework::Deps& deps) {
  auto& request = common::Typed<CreateGpuClusterRequest>(message);
  if (request.interconnect_type() == 0) return framework::clierrors::New("interconnect type must be specified.");
  request.set_zone_id(config.ZoneWithFallbacks(request.zone_id(), deps.Log().get()));
  return {};
}

}  // namespace

Command CMD() {
  RegisterTable();
  instance::RegisterInstanceTable();  // list-instances prints them
  const rc::Kind& kind = Kind();
  const common::Grouping g{kind, "GPU-CLUSTER"};
  return Command{
      .use = "gpu-cluster",
      .aliases = {"gpu-clusters"},
      .short_help = "Manage GPU clusters",
      .sub_commands = common::WithAccessBindings(
          {
              g.Get("Show information about the specified GPU cluster"),
              g.List("List GPU clusters", "gpu_clusters"),
              g.Create(
                  "Create a GPU cluster",
                  rc::Create(
                      kind,
                      {.name_usage = "A name of the GPU cluster.",
                       .scope = {rc::ScopeSource::kFolder, "folder_id"},
                       .fields =
                           {{.flag = "description", .usage = "Specifies a textual description of the GPU cluster."},
                            {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
                            {.flag = "zone", .usage = "The zone of the GPU cluster to create.", .path = "zone_id"},
                            {.flag = "interconnect-type", .type = rc::ValueType::kEnum, .usage = "Interconnect type."}},
                       .prepare = PrepareCreate})),
              g.Update("Update the specified GPU cluster", "A new name of the GPU cluster.",
                       "Specifies a textual description of the GPU cluster."),
              g.AddLabels("Add labels to specified GPU cluster"),
              g.RemoveLabels("Remove labels from specified GPU cluster"),
              g.Delete("Delete the specified GPU cluster"),
              g.ListOperations("List operations for the specified GPU cluster"),
              g.Items("list-instances", {}, "List instances created in the specified GPU cluster",
                      {.method = "ListInstances", .items_field = "instances"}),
          },
          kind, "GPU-CLUSTER", "GPU cluster"),
  };
}

}  // namespace cli::public_::compute::gpucluster
