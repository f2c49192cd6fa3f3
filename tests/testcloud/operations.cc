/*
 * Changes stored resources by table rows and writes the finished operations that answer the calls,
 * all through descriptors and reflection, so that no code per resource type is needed here. Apply
 * carries out one row on one resource and reports a row that does not fit its messages as an
 * INTERNAL error. FillOperation reads the method's operation option, builds the metadata from the
 * request and the resource in several passes, packs it, and then picks the response. The remaining
 * functions give a handler's operation its own id, or read and rewrite what an operation has
 * already packed.
 */
#include "tests/testcloud/operations.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/alb_effects.h"
#include "tests/testcloud/cdn_effects.h"
#include "tests/testcloud/clickhouse_effects.h"
#include "tests/testcloud/compute_instance_effects.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/nlb_effects.h"
#include "tests/testcloud/serverless_effects.h"
#include "tests/testcloud/vpc_answers.h"
#include "zarvok/cloud/api/operation.pb.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

// Each row gives the method, the kind of change, the resource field (dots lead into nested
// messages) and a value. For kSet the value is a literal; for kCopy, kAppend and kRemove it names
// a request field; custom rows leave both texts empty and carry a function. A method may have
// several rows, and their order can matter: with the additions applied before the deletions, a
// network id given in both lists ends up removed. The names are plain text to the compiler, so a
// misspelt field shows only when Apply meets the row.
constexpr Effect kEffects[] = {
    {"zarvok.cloud.vpc.v1.SubnetService.AddCidrBlocks", Change::kAppend, "v4_cidr_blocks", "v4_cidr_blocks"},
    {"zarvok.cloud.vpc.v1.SubnetService.RemoveCidrBlocks", Change::kRemove, "v4_cidr_blocks", "v4_cidr_blocks"},
    {"zarvok.cloud.vpc.v1.SubnetService.Move", Change::kCopy, "folder_id", "destination_folder_id"},
    {"zarvok.cloud.vpc.v1.SubnetService.Relocate", Change::kCopy, "zone_id", "destination_zone_id"},
    {"zarvok.cloud.vpc.v1.NetworkService.Move", Change::kCopy, "folder_id", "destination_folder_id"},
    {"zarvok.cloud.vpc.v1.AddressService.Create", Change::kCustom, "", "", AddressFromSpec},
    {"zarvok.cloud.vpc.v1.AddressService.Move", Change::kCopy, "folder_id", "destination_folder_id"},
    {"zarvok.cloud.vpc.v1.SecurityGroupService.Create", Change::kCustom, "", "", RulesFromSpecs},
    {"zarvok.cloud.vpc.v1.SecurityGroupService.Update", Change::kCustom, "", "", RulesFromSpecs},
    {"zarvok.cloud.vpc.v1.SecurityGroupService.UpdateRules", Change::kCustom, "", "", ChangeRules},
    {"zarvok.cloud.vpc.v1.SecurityGroupService.UpdateRule", Change::kCustom, "", "", ChangeRule},
    {"zarvok.cloud.vpc.v1.SecurityGroupService.Move", Change::kCopy, "folder_id", "destination_folder_id"},
    {"zarvok.cloud.vpc.v1.RouteTableService.Move", Change::kCopy, "folder_id", "destination_folder_id"},
    {"zarvok.cloud.vpc.v1.GatewayService.Create", Change::kCustom, "", "", GatewayFromSpec},
    {"zarvok.cloud.vpc.v1.GatewayService.Move", Change::kCopy, "folder_id", "destination_folder_id"},
    // A disk keeps the source it was made from under its own field names.
    {"zarvok.cloud.compute.v1.DiskService.Create", Change::kCopy, "source_image_id", "image_id"},
    {"zarvok.cloud.compute.v1.DiskService.Create", Change::kCopy, "source_snapshot_id", "snapshot_id"},
    {"zarvok.cloud.compute.v1.DiskService.Move", Change::kCopy, "folder_id", "destination_folder_id"},
    {"zarvok.cloud.compute.v1.DiskService.Relocate", Change::kCopy, "zone_id", "destination_zone_id"},
    {"zarvok.cloud.compute.v1.DiskService.Relocate", Change::kCopy, "disk_placement_policy", "disk_placement_policy"},
    {"zarvok.cloud.compute.v1.SnapshotService.Create", Change::kCopy, "source_disk_id", "disk_id"},
    {"zarvok.cloud.compute.v1.InstanceService.Start", Change::kSet, "status", "RUNNING"},
    {"zarvok.cloud.compute.v1.InstanceService.Stop", Change::kSet, "status", "STOPPED"},
    {"zarvok.cloud.compute.v1.InstanceService.Restart", Change::kSet, "status", "RUNNING"},
    {"zarvok.cloud.compute.v1.InstanceService.Move", Change::kCopy, "folder_id", "destination_folder_id"},
    {"zarvok.cloud.compute.v1.InstanceService.Relocate", Change::kCopy, "zone_id", "destination_zone_id"},
    {"zarvok.cloud.compute.v1.InstanceService.UpdateMetadata", Change::kCustom, "", "", instance_effects::UpdateMetadata},
    {"zarvok.cloud.compute.v1.InstanceService.AttachDisk", Change::kCustom, "", "", instance_effects::AttachDisk},
    {"zarvok.cloud.compute.v1.InstanceService.DetachDisk", Change::kCustom, "", "", instance_effects::DetachDisk},
    {"zarvok.cloud.compute.v1.InstanceService.AttachFilesystem", Change::kCustom, "", "",
     instance_effects::AttachFilesystem},
    {"zarvok.cloud.compute.v1.InstanceService.DetachFilesystem", Change::kCustom, "", "",
     instance_effects::DetachFilesystem},
    {"zarvok.cloud.compute.v1.InstanceService.AttachNetworkInterface", Change::kCustom, "", "",
     instance_effects::AttachNetworkInterface},
    {"zarvok.cloud.compute.v1.InstanceService.DetachNetworkInterface", Change::kCustom, "", "",
     instance_effects::DetachNetworkInterface},
    {"zarvok.cloud.compute.v1.InstanceService.AddOneToOneNat", Change::kCustom, "", "", instance_effects::AddOneToOneNat},
    {"zarvok.cloud.compute.v1.InstanceService.RemoveOneToOneNat", Change::kCustom, "", "",
     instance_effects::RemoveOneToOneNat},
    // A zone's private networks: the additions join, the deletions leave.
    {"zarvok.cloud.dns.v1.DnsZoneService.UpdatePrivateNetworks", Change::kAppend, "private_visibility.network_ids",
     "private_network_id_additions"},
    {"zarvok.cloud.dns.v1.DnsZoneService.UpdatePrivateNetworks", Change::kRemove, "private_visibility.network_ids",
     "private_network_id_deletions"},
    // Snapshot schedules switched on and off.
    {"zarvok.cloud.compute.v1.SnapshotScheduleService.Enable", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.compute.v1.SnapshotScheduleService.Disable", Change::kSet, "status", "INACTIVE"},
    // A ClickHouse cluster's dictionaries live in its user settings.
    {"zarvok.cloud.mdb.clickhouse.v1.ClusterService.CreateExternalDictionary", Change::kCustom, "", "",
     AddClickhouseDictionary},
    {"zarvok.cloud.mdb.clickhouse.v1.ClusterService.UpdateExternalDictionary", Change::kCustom, "", "",
     UpdateClickhouseDictionary},
    {"zarvok.cloud.mdb.clickhouse.v1.ClusterService.DeleteExternalDictionary", Change::kCustom, "", "",
     RemoveClickhouseDictionary},
    // A load test is created waiting to start, and a stopped one is finished.
    {"zarvok.cloud.loadtesting.api.v1.TestService.Create", Change::kSet, "summary.status", "CREATED"},
    {"zarvok.cloud.loadtesting.api.v1.TestService.Stop", Change::kSet, "summary.status", "STOPPED"},
    {"zarvok.cloud.loadtesting.api.v1.TestService.Stop", Change::kSet, "summary.is_finished", "true"},
    // Desktops and desktop groups are ready once made; a licence lock holds
    // its instance once made or ensured.
    {"zarvok.cloud.clouddesktop.v1.api.DesktopService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.clouddesktop.v1.api.DesktopGroupService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.marketplace.licensemanager.v1.LockService.Create", Change::kSet, "state", "LOCKED"},
    {"zarvok.cloud.marketplace.licensemanager.v1.LockService.Ensure", Change::kSet, "state", "LOCKED"},
    // Kubernetes clusters and node groups run once made; a cluster stops and starts.
    {"zarvok.cloud.k8s.v1.ClusterService.Create", Change::kSet, "status", "RUNNING"},
    {"zarvok.cloud.k8s.v1.ClusterService.Create", Change::kSet, "health", "HEALTHY"},
    {"zarvok.cloud.k8s.v1.ClusterService.Stop", Change::kSet, "status", "STOPPED"},
    {"zarvok.cloud.k8s.v1.ClusterService.Start", Change::kSet, "status", "RUNNING"},
    {"zarvok.cloud.k8s.v1.NodeGroupService.Create", Change::kSet, "status", "RUNNING"},
    {"zarvok.cloud.containerregistry.v1.RegistryService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.kms.v1.SymmetricKeyService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionKeyService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKeyService.Create", Change::kSet, "status", "ACTIVE"},
    // CDN objects take what the requests state in forms of their own.
    {"zarvok.cloud.cdn.v1.OriginGroupService.Create", Change::kCustom, "", "", OriginGroupFromRequest},
    {"zarvok.cloud.cdn.v1.OriginGroupService.Update", Change::kCustom, "", "", OriginGroupFromRequest},
    {"zarvok.cloud.cdn.v1.OriginService.Create", Change::kCustom, "", "", OriginFromRequest},
    {"zarvok.cloud.cdn.v1.ResourceService.Create", Change::kCustom, "", "", CdnResourceFromRequest},
    {"zarvok.cloud.cdn.v1.ResourceService.Update", Change::kCustom, "", "", CdnResourceFromRequest},
    // Application load balancers run once made, with listeners made from
    // their specifications; the backends of a group, the listeners and SNI
    // matches of a balancer and the routes of a virtual host change by name;
    // targets join and leave their groups.
    {"zarvok.cloud.apploadbalancer.v1.BackendGroupService.AddBackend", Change::kCustom, "", "",
     alb_effects::AddBackend},
    {"zarvok.cloud.apploadbalancer.v1.BackendGroupService.UpdateBackend", Change::kCustom, "", "",
     alb_effects::UpdateBackend},
    {"zarvok.cloud.apploadbalancer.v1.BackendGroupService.RemoveBackend", Change::kCustom, "", "",
     alb_effects::RemoveBackend},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.Create", Change::kCustom, "", "",
     alb_effects::ListenersFromSpecs},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.Update", Change::kCustom, "", "",
     alb_effects::ListenersFromSpecs},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.Start", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.Stop", Change::kSet, "status", "STOPPED"},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.AddListener", Change::kCustom, "", "",
     alb_effects::AddListener},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.UpdateListener", Change::kCustom, "", "",
     alb_effects::UpdateListener},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.RemoveListener", Change::kCustom, "", "",
     alb_effects::RemoveListener},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.AddSniMatch", Change::kCustom, "", "",
     alb_effects::AddSniMatch},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.UpdateSniMatch", Change::kCustom, "", "",
     alb_effects::UpdateSniMatch},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.RemoveSniMatch", Change::kCustom, "", "",
     alb_effects::RemoveSniMatch},
    {"zarvok.cloud.apploadbalancer.v1.TargetGroupService.AddTargets", Change::kAppend, "targets", "targets"},
    {"zarvok.cloud.apploadbalancer.v1.TargetGroupService.RemoveTargets", Change::kRemove, "targets", "targets"},
    {"zarvok.cloud.apploadbalancer.v1.VirtualHostService.UpdateRoute", Change::kCustom, "", "",
     alb_effects::UpdateRoute},
    {"zarvok.cloud.apploadbalancer.v1.VirtualHostService.RemoveRoute", Change::kCustom, "", "",
     alb_effects::RemoveRoute},
    // Network load balancers alike, with their attached target groups.
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.Create", Change::kCustom, "", "",
     nlb_effects::ListenersFromSpecs},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.Update", Change::kCustom, "", "",
     nlb_effects::ListenersFromSpecs},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.Start", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.Stop", Change::kSet, "status", "STOPPED"},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.AttachTargetGroup", Change::kCustom, "", "",
     nlb_effects::AttachTargetGroup},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.DetachTargetGroup", Change::kCustom, "", "",
     nlb_effects::DetachTargetGroup},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.AddListener", Change::kCustom, "", "",
     nlb_effects::AddListener},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.RemoveListener", Change::kCustom, "", "",
     nlb_effects::RemoveListener},
    {"zarvok.cloud.loadbalancer.v1.TargetGroupService.AddTargets", Change::kAppend, "targets", "targets"},
    {"zarvok.cloud.loadbalancer.v1.TargetGroupService.RemoveTargets", Change::kRemove, "targets", "targets"},
    // A transfer names the endpoints it was made from, and runs while active.
    {"zarvok.cloud.zedoradeduve.v1.TransferService.Create", Change::kCopy, "source.id", "source_id"},
    {"zarvok.cloud.zedoradeduve.v1.TransferService.Create", Change::kCopy, "target.id", "target_id"},
    {"zarvok.cloud.zedoradeduve.v1.TransferService.Create", Change::kSet, "status", "CREATED"},
    {"zarvok.cloud.zedoradeduve.v1.TransferService.Activate", Change::kSet, "status", "RUNNING"},
    {"zarvok.cloud.zedoradeduve.v1.TransferService.Deactivate", Change::kSet, "status", "STOPPED"},
    // Serverless resources are active once made; triggers pause and resume;
    // a gateway keeps its custom domains.
    {"zarvok.cloud.serverless.functions.v1.FunctionService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.serverless.containers.v1.ContainerService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.serverless.apigateway.v1.ApiGatewayService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.serverless.apigateway.v1.ApiGatewayService.AddDomain", Change::kCustom, "", "", AddGatewayDomain},
    {"zarvok.cloud.serverless.apigateway.v1.ApiGatewayService.RemoveDomain", Change::kCustom, "", "",
     RemoveGatewayDomain},
    {"zarvok.cloud.serverless.triggers.v1.TriggerService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.serverless.triggers.v1.TriggerService.Pause", Change::kSet, "status", "PAUSED"},
    {"zarvok.cloud.serverless.triggers.v1.TriggerService.Resume", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.logging.v1.LogGroupService.Create", Change::kSet, "status", "ACTIVE"},
    // A secret made with payload entries has them as its current version.
    {"zarvok.cloud.safebin.v1.SecretService.Create", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.safebin.v1.SecretService.Create", Change::kCustom, "", "", SecretVersionFromPayload},
    {"zarvok.cloud.safebin.v1.SecretService.Activate", Change::kSet, "status", "ACTIVE"},
    {"zarvok.cloud.safebin.v1.SecretService.Deactivate", Change::kSet, "status", "INACTIVE"},
};

// Metadata fields that a request names under another name, or deeper.
struct MetadataSource {
  // Compared with the method's full name as a whole, so a package or service alone matches
  // nothing.
  std::string_view method;  // "package.Service.Method"
  std::string_view field;   // of the metadata
  std::string_view path;    // of the request: a text field, maybe below singular messages
};

// Needed where neither equal field names nor the search for a named message inside the request
// finds the value. For AttachTargetGroup, the metadata's target_group_id is read from inside the
// request's attached_target_group.
constexpr MetadataSource kMetadataSources[] = {
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.RemoveListener", "listener_name", "name"},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.AddSniMatch", "sni_match_name", "name"},
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.UpdateSniMatch", "sni_match_name", "name"},
    {"zarvok.cloud.apploadbalancer.v1.VirtualHostService.Create", "virtual_host_name", "name"},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.AttachTargetGroup", "target_group_id",
     "attached_target_group.target_group_id"},
};

// INTERNAL keeps mistakes in the table apart from refusals that a custom function gives for a
// request. For a dotted path, the field shown is the part still left at the level where the row
// failed.
grpc::Status BadRow(const Effect& e, const std::string& why) {
  return {grpc::StatusCode::INTERNAL,
          "effect row of " + std::string(e.method) + " on " + std::string(e.field) + ": " + why};
}

// One element of a repeated string or message field, as comparable bytes.
// One element of a repeated string, enumeration or message field, as text
// (an enumeration's number in decimal, a message's wire form).
std::string Element(const gp::Message& m, const gp::FieldDescriptor* f, int i) {
  // Takes only the three kinds named above; any other would reach the message getter, which does
  // not accept it. Apply checks the kind before it calls this.
  const auto* r = m.GetReflection();
  // Read as a number and not as a named value, so a number the enumeration does not define is
  // still kept.
  if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM) return std::to_string(r->GetRepeatedEnumValue(m, f, i));
  // Messages are equal only if their whole wire forms are: two targets with one address but
  // different subnets count as different elements.
  return f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING ? r->GetRepeatedString(m, f, i)
                                                              : r->GetRepeatedMessage(m, f, i).SerializeAsString();
}

// The reverse of Element, and the two must agree on the form for each kind: an enumeration value 2
// travels as the text "2" and is read back as 2. The number always parses, since the text comes
// from Element.
void AddElement(gp::Message* m, const gp::FieldDescriptor* f, const std::string& bytes) {
  const auto* w = m->GetReflection();
  if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING) {
    w->AddString(m, f, bytes);
  } else if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM) {
    w->AddEnumValue(m, f, std::stoi(bytes));
  } else {
    w->AddMessage(m, f)->ParseFromString(bytes);
  }
}

// The kind of the resource field decides how the row's text is read, so "RUNNING" becomes an
// enumeration number in one field and would stay text in a string field.
grpc::Status SetLiteral(const Effect& e, const gp::FieldDescriptor* f, gp::Message* m) {
  const auto* w = m->GetReflection();
  const std::string v(e.value);
  switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_ENUM: {
      // Looked up by the value's name; a number written as text is not accepted here.
      const auto* value = f->enum_type()->FindValueByName(v);
      if (value == nullptr) return BadRow(e, "no enumeration value " + v);
      w->SetEnumValue(m, f, value->number());
      return grpc::Status::OK;
    }
    case gp::FieldDescriptor::CPPTYPE_STRING:
      w->SetString(m, f, v);
      return grpc::Status::OK;
    case gp::FieldDescriptor::CPPTYPE_BOOL:
      // Only the exact text "true" gives true; every other text gives false.
      w->SetBool(m, f, v == "true");
      return grpc::Status::OK;
    case gp::FieldDescriptor::CPPTYPE_INT64:
      // Read in base 10; a text that starts with no number gives 0 and no error, as it does for
      // the other numeric kinds below.
      w->SetInt64(m, f, std::strtoll(v.c_str(), nullptr, 10));
      return grpc::Status::OK;
    case gp::FieldDescriptor::CPPTYPE_INT32:
      w->SetInt32(m, f, static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)));
      return grpc::Status::OK;
    case gp::FieldDescriptor::CPPTYPE_DOUBLE:
      w->SetDouble(m, f, std::strtod(v.c_str(), nullptr));
      return grpc::Status::OK;
    // Unsigned numbers, floats and messages end here, so a row cannot set them by literal.
    default:
      return BadRow(e, "a field of this kind takes no literal");
  }
}

}  // namespace

// A view of the static table, valid as long as the program runs.
std::span<const Effect> BuiltinEffects() { return kEffects; }

// Handles custom rows first, then walks a dotted path one level at a time, and at the last level
// sets, copies, adds or removes. The type checks come before the change of the field itself, so a
// row that does not fit leaves that field alone.
grpc::Status Apply(const Effect& e, const gp::Message& request, gp::Message* resource) {
  // Must come before any field lookup, because custom rows have an empty field name that no
  // descriptor would find.
  if (e.change == Change::kCustom) {
    if (e.custom == nullptr) return BadRow(e, "a custom row needs its function");
    return e.custom(request, resource);
  }
  // Only the first dot is split off here; the call below deals with the rest. For
  // "private_visibility.network_ids" this level steps into private_visibility, and the next one
  // works on network_ids.
  if (size_t dot = e.field.find('.'); dot != std::string_view::npos) {
    // A path into a nested message, which the change makes present.
    const std::string head(e.field.substr(0, dot));
    const auto* step = resource->GetDescriptor()->FindFieldByName(head);
    // A repeated message is refused too, since the path has no way to say which element is meant.
    if (step == nullptr || step->is_repeated() || step->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) {
      return BadRow(e, "no message field " + head + " of " + resource->GetDescriptor()->full_name());
    }
    // Only the field is shortened. The value stays whole and the request is passed on unchanged,
    // so a nested resource field is still filled from the top level of the request.
    Effect below = e;
    below.field = e.field.substr(dot + 1);
    return Apply(below, request, resource->GetReflection()->MutableMessage(resource, step));
  }
  const auto* field = resource->GetDescriptor()->FindFieldByName(std::string(e.field));
  if (field == nullptr) return BadRow(e, "no such field of " + resource->GetDescriptor()->full_name());
  // Handled before the request is looked at, because the value of such a row is a literal and not
  // the name of a request field.
  if (e.change == Change::kSet) {
    if (field->is_repeated()) return BadRow(e, "a repeated field takes no literal");
    return SetLiteral(e, field, resource);
  }
  // This looks up one plain name, so unlike the resource field, the request field cannot be a
  // dotted path.
  const auto* from = request.GetDescriptor()->FindFieldByName(std::string(e.value));
  if (from == nullptr) return BadRow(e, "no field " + std::string(e.value) + " in the request");
  // Message types are compared by full name and not by descriptor pointer, since the same type may
  // have a descriptor in more than one pool. The kinds are compared first, so once the request
  // field is known to be a message, the resource field has a message type as well.
  if (from->type() != field->type() || from->is_repeated() != field->is_repeated() ||
      (from->message_type() && from->message_type()->full_name() != field->message_type()->full_name())) {
    return BadRow(e, "the request's " + std::string(e.value) + " is of another type");
  }
  // Placed before the check for lists, so a copy works for single and repeated fields alike.
  if (e.change == Change::kCopy) {
    CopyField(request, from->name(), resource, field->name());
    return grpc::Status::OK;
  }
  // Reflection shows a map as a repeated message, so maps have to be turned away by name of kind.
  // Numbers and booleans are refused because Element and AddElement have no form for them.
  if (!field->is_repeated() || field->is_map() ||
      (field->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING && field->cpp_type() != gp::FieldDescriptor::CPPTYPE_ENUM &&
       field->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE)) {
    return BadRow(e, "adding and removing take repeated strings, enumerations or messages");
  }
  // Both lists are taken out as text before anything changes. Removal depends on this, since it
  // clears the field and fills it again from this copy.
  std::vector<std::string> have, given;
  for (int i = 0; i < resource->GetReflection()->FieldSize(*resource, field); ++i)
    have.push_back(Element(*resource, field, i));
  for (int i = 0; i < request.GetReflection()->FieldSize(request, from); ++i)
    given.push_back(Element(request, from, i));
  auto contains = [](const std::vector<std::string>& list, const std::string& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
  };
  // Adds like a set and keeps the order: [a, b] given [b, c, c] becomes [a, b, c]. Recording each
  // added element at once is what stops the second c.
  if (e.change == Change::kAppend) {
    for (const auto& v : given) {
      if (!contains(have, v)) {
        AddElement(resource, field, v);
        have.push_back(v);
      }
    }
    return grpc::Status::OK;
  }
  // The list is rebuilt from the copy without the given elements, and the rest keep their order:
  // [a, b, c] given [b, x] becomes [a, c]. An element that is not there, such as x, is no error.
  resource->GetReflection()->ClearField(resource, field);
  for (const auto& v : have) {
    if (!contains(given, v)) AddElement(resource, field, v);
  }
  return grpc::Status::OK;
}

// Resolves a type name as an operation option writes it. A leading dot marks a full name, which is
// looked up as it stands. Any other name is tried in a package and then in each enclosing one, so
// "Cluster" used in zarvok.cloud.k8s.v1 is tried there first, then in zarvok.cloud.k8s, and so on
// up to the bare name. The result is null when nothing matches, and callers must expect that.
const gp::Descriptor* OptionType(const gp::MethodDescriptor& method, std::string_view name) {
  auto find = [&](const std::string& full) -> const gp::Descriptor* {
    // The method's own pool goes first, so that the answer comes from the same set of descriptors
    // where possible; the registry serves types which that pool does not have.
    if (const auto* d = method.file()->pool()->FindMessageTypeByName(full)) return d;
    return pkg::protoregistry::FindMessageTypeByName(full);
  };
  if (name.starts_with('.')) return find(std::string(name.substr(1)));
  // The request type may live in another package than the service, so its package is the second
  // place to start from.
  for (const std::string& start : {method.file()->package(), method.input_type()->file()->package()}) {
    std::string scope = start;
    while (true) {
      // With the scope used up, the name stands alone; joining it with a dot would give a name
      // that matches nothing.
      if (const auto* d = find(scope.empty() ? std::string(name) : scope + "." + std::string(name))) return d;
      // The empty scope is tried once before the loop ends here, which is how names already
      // written in full without a leading dot are found.
      if (scope.empty()) break;
      auto dot = scope.rfind('.');
      scope = dot == std::string::npos ? "" : scope.substr(0, dot);
    }
  }
  return nullptr;
}

namespace {

// A method without the option yields the extension's default, whose response and metadata names
// are empty, so callers test for empty names and not for the option. The reference points into the
// method's own options.
const zarvok::cloud::api::Operation& OptionOf(const gp::MethodDescriptor& method) {
  return method.options().GetExtension(zarvok::cloud::api::operation);
}

// Fills an Any by field name and so works on generated and dynamic operations alike. It stores a
// serialized snapshot: later changes to the value do not reach the operation, and packing again
// replaces both type and bytes.
void Pack(gp::Message* op, const char* field, const gp::Message& value) {
  gp::Message* any = op->GetReflection()->MutableMessage(op, op->GetDescriptor()->FindFieldByName(field));
  const auto* ad = any->GetDescriptor();
  any->GetReflection()->SetString(any, ad->FindFieldByName("type_url"),
                                  "type.googleapis.com/" + value.GetDescriptor()->full_name());
  any->GetReflection()->SetString(any, ad->FindFieldByName("value"), value.SerializeAsString());
}

// A new message of `type`, filled from the request's fields of the same names.
std::unique_ptr<gp::Message> FromRequest(const gp::Descriptor& type, const gp::Message& request,
                                         gp::MessageFactory* factory) {
  // Types compiled into the program get their generated classes; the caller's factory is used only
  // for types from other pools.
  if (type.file()->pool() == gp::DescriptorPool::generated_pool()) factory = gp::MessageFactory::generated_factory();
  const gp::Message* prototype = factory->GetPrototype(&type);
  // The caller then leaves out the metadata or the response and still finishes the operation.
  if (prototype == nullptr) return nullptr;
  std::unique_ptr<gp::Message> m(prototype->New());
  CopySameNamedFields(request, m.get());
  return m;
}

// Fills each empty "<x>_name" text of `metadata` with the name of the
// request's message "<x>" or "<x>_spec", or of the member set in its oneof
// "<x>", where the request names its object only inside that message (a
// dictionary, a user spec, a backend of one kind), and an empty plain
// "name" with the name of the request's one "..._spec" message (a node group's).
void NamesFromSpecs(const gp::Message& request, gp::Message* metadata) {
  // Runs after the fields of equal name are copied, and touches only texts which that copy left
  // empty.
  const gp::Descriptor* d = metadata->GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) {
    const gp::FieldDescriptor* f = d->field(i);
    const bool plain = f->name() == "name";
    // An optional shortcut for fields that need no work: lists, other kinds, other names, and
    // texts already filled from the request itself.
    if (f->is_repeated() || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING ||
        (!f->name().ends_with("_name") && !plain) || !metadata->GetReflection()->GetString(*metadata, f).empty()) {
      continue;
    }
    // Five is the length of "_name": "user_name" gives "user". A plain "name" has no object word
    // and is handled by its own search below.
    const std::string object = plain ? "" : f->name().substr(0, f->name().size() - 5);
    const gp::OneofDescriptor* oneof = plain ? nullptr : request.GetDescriptor()->FindOneofByName(object);
    // Null when the request has no such oneof, or has it with no member set.
    const gp::FieldDescriptor* member =
        oneof ? request.GetReflection()->GetOneofFieldDescriptor(request, oneof) : nullptr;
    // For "backend_name" these are "backend", "backend_spec" and whichever member of a oneof
    // "backend" is set. Without a member, the first name simply stands twice, and setting the same
    // text again changes nothing.
    std::vector<std::string> holders = {object, object + "_spec", member ? member->name() : object};
    // Runs only for a plain "name". Each match replaces the whole list, so with several "_spec"
    // fields the last one declared would count.
    for (int j = 0; plain && j < request.GetDescriptor()->field_count(); ++j) {
      if (request.GetDescriptor()->field(j)->name().ends_with("_spec")) holders = {request.GetDescriptor()->field(j)->name()};
    }
    // There is no stop at the first hit: if several holders carry a name, the last one wins.
    for (const std::string& holder : holders) {
      const auto* h = request.GetDescriptor()->FindFieldByName(holder);
      if (h == nullptr || h->is_repeated() || h->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) continue;
      // An unset message reads as its default with an empty name, so it is passed over without a
      // separate presence check.
      const std::string name = StringField(request.GetReflection()->GetMessage(request, h), "name");
      if (!name.empty()) metadata->GetReflection()->SetString(metadata, f, name);
    }
  }
}

// Fills the metadata fields that the method's rows take from elsewhere in
// the request.
void FromSources(const gp::MethodDescriptor& method, const gp::Message& request, gp::Message* metadata) {
  // Unlike the search by specification, a row here overwrites what the metadata field already
  // holds, so it must run after that search.
  for (const MetadataSource& row : kMetadataSources) {
    if (row.method != method.full_name()) continue;
    const auto* f = metadata->GetDescriptor()->FindFieldByName(std::string(row.field));
    // Splits at the last dot: "attached_target_group.target_group_id" gives the message
    // attached_target_group and its field target_group_id.
    const size_t dot = row.path.rfind('.');
    const gp::Message* holder = dot == std::string_view::npos ? &request : MessageAt(request, row.path.substr(0, dot));
    if (f == nullptr || holder == nullptr) continue;
    // Without a dot, the position is npos, and adding one wraps it to 0, so the whole path is
    // taken as the field name.
    const std::string value = StringField(*holder, std::string(row.path.substr(dot + 1)));
    metadata->GetReflection()->SetString(metadata, f, value);
  }
}

// The element of one of the resource's lists of `type` whose id is the value
// of one of the request's "..._id" fields; null when none is.
const gp::Message* PartOf(const gp::Message& resource, const gp::Descriptor& type, const gp::Message& request) {
  // Serves methods that answer with a piece of the resource and not the whole. With elements r1
  // and r2 and a request field "rule_id" holding "r2", the second element is returned. The pointer
  // leads into the resource, so it holds only while the resource is alive and unchanged.
  const auto* d = resource.GetDescriptor();
  const auto* r = resource.GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const auto* f = d->field(i);
    // The type is compared by full name, as the resource and the option's type may come from
    // different pools.
    if (!f->is_repeated() || f->message_type() == nullptr || f->message_type()->full_name() != type.full_name()) {
      continue;
    }
    for (int j = 0; j < r->FieldSize(resource, f); ++j) {
      const gp::Message& element = r->GetRepeatedMessage(resource, f, j);
      const std::string id = StringField(element, "id");
      const auto* rd = request.GetDescriptor();
      // An element with an empty id is skipped; otherwise it would match any "..._id" field the
      // request left unset.
      for (int k = 0; !id.empty() && k < rd->field_count(); ++k) {
        // The name of the id field is not tied to the list, so the first element whose id equals
        // any such field is taken.
        if (rd->field(k)->name().ends_with("_id") && StringField(request, rd->field(k)->name()) == id) return &element;
      }
    }
  }
  return nullptr;
}

// The object's id, which a create request cannot carry, into the metadata's
// "<object>_id"; where the metadata names the object by a shorter word
// ("key_id" of an "AsymmetricEncryptionKey"), into the longest such field
// that the request left empty.
void IdIntoMetadata(const gp::Message& resource, gp::Message* metadata) {
  // The type name in snake case: "AsymmetricEncryptionKey" becomes "asymmetric_encryption_key".
  const std::string object = Snake(resource.GetDescriptor()->name());
  const gp::Descriptor* d = metadata->GetDescriptor();
  // The full name is certain to mean this object, so the id is written even over a value that is
  // already there.
  if (d->FindFieldByName(object + "_id") != nullptr) {
    CopyField(resource, "id", metadata, object + "_id");
    return;
  }
  // Drops one word from the front each time, so longer names come first: "encryption_key_id", then
  // "key_id". A name of a single word has nothing to drop, and the loop does not run.
  for (size_t at = object.find('_'); at != std::string::npos; at = object.find('_', at + 1)) {
    const std::string field = object.substr(at + 1) + "_id";
    const gp::FieldDescriptor* f = d->FindFieldByName(field);
    if (f == nullptr) continue;
    // A shorter name may mean some other object the request refers to, so a value already present
    // is kept.
    if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING && !f->is_repeated() &&
        metadata->GetReflection()->GetString(*metadata, f).empty()) {
      CopyField(resource, "id", metadata, field);
    }
    // The first field that exists ends the search even when it was not written; an id must not
    // slip on into a still shorter and vaguer name.
    return;
  }
}

}  // namespace

// Makes the same choice as FillOperation: with no response named, the resource itself is the
// answer. A name that cannot be resolved counts as no.
bool AnswersWithResource(const gp::MethodDescriptor& method, const gp::Descriptor& resource) {
  const std::string& name = OptionOf(method).response();
  if (name.empty()) return true;
  const auto* type = OptionType(method, name);
  return type != nullptr && type->full_name() == resource.full_name();
}

// Needs an operation message with the fields id, done, metadata and response, the last two of type
// Any. The resource may be null; then no id goes into the metadata, and the response can come only
// from the request.
void FillOperation(const gp::MethodDescriptor& method, const gp::Message& request, const gp::Message* resource,
                   gp::MessageFactory* factory, int id, gp::Message* op) {
  const auto* d = op->GetDescriptor();
  const auto* r = op->GetReflection();
  // Number 7 gives "op-7".
  r->SetString(op, d->FindFieldByName("id"), "op-" + std::to_string(id));
  // The operation is finished from the start, so a client that polls it sees the result at once.
  r->SetBool(op, d->FindFieldByName("done"), true);
  const auto& option = OptionOf(method);
  // An operation whose option names no metadata, or a type that cannot be found, goes out without
  // metadata.
  if (const auto* type = option.metadata().empty() ? nullptr : OptionType(method, option.metadata())) {
    if (auto metadata = FromRequest(*type, request, factory)) {
      // The order counts: names from specifications fill only empty fields, the source rows may
      // then overwrite them, and the resource's id comes last. Packing follows all of these
      // because it takes a snapshot.
      NamesFromSpecs(request, metadata.get());
      FromSources(method, request, metadata.get());
      if (resource != nullptr) IdIntoMetadata(*resource, metadata.get());
      Pack(op, "metadata", *metadata);
    }
  }
  // Without a declared response, the resource is the answer; with no resource either, the response
  // stays unset.
  if (option.response().empty()) {
    if (resource != nullptr) Pack(op, "response", *resource);
    return;
  }
  const auto* type = OptionType(method, option.response());
  // The operation is still marked done here, with its metadata but no response.
  if (type == nullptr) return;
  // Three choices in order: the whole resource if it has the declared type, then a part of it that
  // the request names by id, and last a new message made from the request. The last also covers
  // types without fields, which are packed empty.
  if (resource != nullptr && type->full_name() == resource->GetDescriptor()->full_name()) {
    Pack(op, "response", *resource);
  } else if (const gp::Message* part = resource ? PartOf(*resource, *type, request) : nullptr) {
    Pack(op, "response", *part);
  } else if (auto response = FromRequest(*type, request, factory)) {
    Pack(op, "response", *response);
  }
}

// For handlers that keep their own operation ids and know their method only by its path. It uses
// the generated factory, so the method's types are expected to be compiled in.
void FillHandlerOperation(const std::string& path, const gp::Message& request, const gp::Message* resource,
                          const std::string& op_id, gp::Message* op) {
  const gp::MethodDescriptor* method = pkg::protoregistry::FindMethodByName(path);
  if (method == nullptr) std::abort();  // a handler installed for a method the program lacks
  // The 0 is only a filler that gives "op-0"; the handler's id replaces it on the next line, so
  // that line must stay after this call.
  FillOperation(*method, request, resource, gp::MessageFactory::generated_factory(), 0, op);
  op->GetReflection()->SetString(op, op->GetDescriptor()->FindFieldByName("id"), op_id);
}

// Gives the caller a message of its own: changing it does not change the operation. ChangeResponse
// is the way to write a change back.
std::unique_ptr<gp::Message> PackedResponse(const gp::Message& op) {
  return UnpackAny(op.GetReflection()->GetMessage(op, op.GetDescriptor()->FindFieldByName("response")));
}

namespace {

// Changes the message that the operation's Any field `name` packs, in place.
bool ChangePacked(gp::Message* op, const char* name, const std::function<void(gp::Message*)>& change) {
  // Unpacks, lets the callback edit the copy, and serializes it again, since the bytes inside an
  // Any cannot be edited as fields.
  gp::Message* any = op->GetReflection()->MutableMessage(op, op->GetDescriptor()->FindFieldByName(name));
  auto packed = UnpackAny(*any);
  // Nothing could be unpacked: the callback is not run, and false tells the caller that no change
  // was made.
  if (packed == nullptr) return false;
  change(packed.get());
  // Only the bytes are replaced and the type name stays, so the callback may edit fields but has
  // to keep the message's type. The pointer it gets is valid only during the call.
  any->GetReflection()->SetString(any, any->GetDescriptor()->FindFieldByName("value"), packed->SerializeAsString());
  return true;
}

}  // namespace

// For corrections after the operation is filled, when the metadata is already packed. False means
// there was no metadata that could be unpacked.
bool ChangeMetadata(gp::Message* op, const std::function<void(gp::Message*)>& change) {
  return ChangePacked(op, "metadata", change);
}

// The same for the response; it alters only the packed copy, not the stored resource it was taken
// from.
bool ChangeResponse(gp::Message* op, const std::function<void(gp::Message*)>& change) {
  return ChangePacked(op, "response", change);
}

}  // namespace tests::testcloud
