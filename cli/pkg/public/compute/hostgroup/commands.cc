// The `host-group` subgroup: dedicated hosts of one type in one zone, their
// hosts and the replacement deadline of a host.

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/common/grouping.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/hostgroup/hostgroup.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/compute/v1/host_group_service.pb.h"

namespace cli::public_::compute::hostgroup {

namespace {

namespace rc = resourcecmd;
using framework::Command;
using ::zarvok::cloud::compute::v1::CreateHostGroupRequest;
using ::zarvok::cloud::compute::v1::Host;
using ::zarvok::cloud::compute::v1::HostGroup;
using ::zarvok::cloud::compute::v1::UpdateHostGroupHostRequest;
using ::zarvok::cloud::compute::v1::UpdateHostGroupRequest;

constexpr const char* kNegativeSize = "host group size must be non-negative";

const rc::Kind& Kind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &Description(),
      .service = "zarvok.cloud.compute.v1.HostGroupService",
      .id_field = "host_group_id",
      .resource = "zarvok.cloud.compute.v1.HostGroup",
  };
  return *kKind;
}

std::string PrintSize(const HostGroup& g) {
  if (!g.has_scale_policy() || !g.scale_policy().has_fixed_scale()) return "";
  return std::to_string(g.scale_policy().fixed_scale().size());
}

// Empty without a replacement, and for a deadline at or before the epoch.
std::string PrintDeadline(const Host& h) {
  if (!h.has_replacement()) return "";
  const auto& at = h.replacement().deadline_at();
  if (at.seconds() < 0 || (at.seconds() == 0 && at.nanos() <= 0)) return "";
  return encoder::PrintTimestampISO8601(&at);
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<HostGroup>({
      {"ID", [](const HostGroup& g) { return g.id(); }},
      {"NAME", [](const HostGroup& g) { return g.name(); }},
      {"ZONE", [](const HostGroup& g) { return g.zone_id(); }},
      {"STATUS", [](const HostGroup& g) { return g.status(); }},
      {"TYPE", [](const HostGroup& g) { return g.type_id(); }},
      {"SIZE", PrintSize},
  });
  encoder::MustRegisterTableEncoder<Host>({
      {"ID", [](const Host& h) { return h.id(); }},
      {"SERVER_ID", [](const Host& h) { return h.server_id(); }},
      {"REPLACEMENT HOST ID", [](const Host& h) { return h.replacement().host_id(); }},
      {"REPLACEMENT DEADLINE", PrintDeadline},
  });
}

// The host type must be given and the size not negative; the zone is --zone,
// else the profile's.
fendral::errors::Error PrepareCreate(google::protobuf::Message& message, const config::Config& config,
                                     framework::Deps& deps) {
  auto& request = common::Typed<CreateHostGroupRequest>(message);
  if (request.type_id().empty()) return framework::clierrors::New("host type (--type) must be specified");
  if (request.scale_policy().fixed_scale().size() < 0) return framework::clierrors::New(kNegativeSize);
  request.set_zone_id(config.ZoneWithFallbacks(request.zone_id(), deps.Log().get()));
  return {};
}

fendral::errors::Error PrepareUpdate(google::protobuf::Message& message, const config::Config&, framework::Deps&) {
  if (common::Typed<UpdateHostGroupRequest>(message).scale_policy().fixed_scale().size() < 0) {
    return framework::clierrors::New(kNegativeSize);
  }
  return {};
}

fendral::errors::Error PrepareUpdateHost(google::protobuf::Message& message, const config::Config&, framework::Deps&) {
  if (common::Typed<UpdateHostGroupHostRequest>(message).host_id().empty()) {
    return framework::clierrors::New("--host-id is required");
  }
  return {};
}

}  // namespace

Command CMD() {
  RegisterTables();
  instance::RegisterInstanceTable();  // list-instances prints them
  const rc::Kind& kind = Kind();
  const common::Grouping g{kind, "HOST-GROUP"};
  return Command{
      .use = "host-group",
      .aliases = {"host-groups", "hg"},
      .short_help = "Manage host groups",
      .sub_commands = common::WithAccessBindings(
          {
              g.Get("Show information about the specified host group"),
              g.List("List host groups", "host_groups"),
              g.Create(
                  "Create a host group",
                  rc::Create(
                      kind,
                      {.name_usage = "A name of the host group.",
                       .scope = {rc::ScopeSource::kFolder, "folder_id"},
                       .fields = {{.flag = "description", .usage = "A textual description of the host group."},
                                  {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
                                  {.flag = "zone", .usage = "The zone of the host group to create.", .path = "zone_id"},
                                  {.flag = "type",
                                   .usage = "Specifies the type of the host group to create.",
                                   .path = "type_id"},
                                  {.flag = "fixed-size",
                                   .type = rc::ValueType::kInteger,
                                   .usage = "Specifies the size of the host group to create.",
                                   .path = "scale_policy.fixed_scale.size",
                                   .def = "0"}},
                       .fixed = {{"maintenance_policy", "RESTART"}},
                       .prepare = PrepareCreate})),
              g.Update("Update the specified host group", "A new name of the host group.",
                       "Specifies a textual description of the host group.",
                       {{.flag = "fixed-size",
                         .type = rc::ValueType::kInteger,
                         .usage = "Indicates the new size of the host group.",
                         .path = "scale_policy.fixed_scale.size",
                         .mask = "scale_policy",
                         .def = "0"}},
                       PrepareUpdate),
              g.AddLabels("Add labels to the specified host group"),
              g.RemoveLabels("Remove labels from the specified host group"),
              g.Delete("Delete the specified host group"),
              g.Items("list-hosts", {"hosts"}, "List hosts of the specified host group",
                      {.method = "ListHosts", .items_field = "hosts", .paging = rc::Paging::kOnePage}),
              Command{
                  .use =
                      "update-host <HOST-GROUP-NAME>|<HOST-GROUP-ID> --host-id <HOST-ID> [Flags...] [Global Flags...]",
                  .short_help = "Update host of the specified host group",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  // A bare duration counts on from now: "2h" is a deadline two
                  // hours ahead, not one already passed.
                  .bind_runner = rc::InOrder(
                      rc::Update(kind, {.method = "UpdateHost",
                                        .fields = {{.flag = "host-id", .usage = "Host id to update.", .unmasked = true},
                                                   {.flag = "replacement-deadline",
                                                    .type = rc::ValueType::kTimestamp,
                                                    .usage = "New replacement deadline.",
                                                    .path = "deadline_at",
                                                    .future = true}},
                                        .response = "zarvok.cloud.compute.v1.Host",
                                        .prepare = PrepareUpdateHost}),
                      {"id", "name", "async"}),
              },
              g.Items("list-instances", {"instances"}, "List instances of the specified host group",
                      {.method = "ListInstances", .items_field = "instances"}),
              g.ListOperations("List operations for the specified host group"),
          },
          kind, "HOST-GROUP", "host group"),
  };
}

}  // namespace cli::public_::compute::hostgroup
