/*
 * Answers instance creation: the handler checks the request, builds an Instance from its specs,
 * wraps it in an operation for the reply and stores it with the cloud. The handler owns a share of
 * the state that Install returns, which holds the id counters and the mutex around them, and it
 * keeps a plain pointer to the cloud, which therefore has to outlive its calls. SeedSubnet stands
 * apart and puts a subnet straight into the cloud's store.
 */
#include "tests/testcloud/compute_instance_handlers.h"

#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace tests::testcloud {
namespace {

namespace v1 = zarvok::cloud::compute::v1;

// The call path, with a leading slash, selects the handler and the method; the bare service name
// below selects where the instance is stored. Both have to name the same service.
constexpr char kCreate[] = "/zarvok.cloud.compute.v1.InstanceService/Create";
constexpr char kInstances[] = "zarvok.cloud.compute.v1.InstanceService";

}  // namespace

// If the cloud already has this set, that one is returned and nothing is registered again, so the
// counters go on instead of restarting at their first values.
std::shared_ptr<ComputeInstanceHandlers> ComputeInstanceHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().compute_instances) return kept;
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<ComputeInstanceHandlers> self(new ComputeInstanceHandlers());
  TestCloud* owner = &cloud;
  cloud.SetHandler(kCreate, [self, owner](const RecordedCall& call, Reply& reply) {
    v1::CreateInstanceRequest req;
    req.CopyFrom(call.request());
    // Both checks come before any counter moves, so a refused request uses up no ids.
    if (req.folder_id().empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "folder_id is required");
    if (req.zone_id().empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "zone_id is required");

    // Held until the handler returns, because all four counters are drawn from along the way. The
    // mutex is not recursive, so nothing called below may come back into this handler.
    std::lock_guard lock(self->mu_);
    auto instance = std::make_unique<v1::Instance>();
    instance->set_id("instance-new-" + std::to_string(self->next_instance_++));
    instance->set_folder_id(req.folder_id());
    instance->set_name(req.name());
    instance->set_description(req.description());
    instance->mutable_labels()->insert(req.labels().begin(), req.labels().end());
    instance->set_zone_id(req.zone_id());
    instance->set_platform_id(req.platform_id());
    instance->mutable_resources()->set_memory(req.resources_spec().memory());
    instance->mutable_resources()->set_cores(req.resources_spec().cores());
    instance->mutable_resources()->set_core_fraction(req.resources_spec().core_fraction());
    instance->mutable_resources()->set_gpus(req.resources_spec().gpus());
    // The instance is running from the moment it is stored; no later step moves it there.
    instance->set_status(v1::Instance::RUNNING);
    instance->mutable_metadata()->insert(req.metadata().begin(), req.metadata().end());
    // The has_ checks here and below keep a part the request left out absent from the instance as
    // well; calling mutable_ alone would make it present but empty.
    if (req.has_metadata_options()) *instance->mutable_metadata_options() = req.metadata_options();

    // A disk the spec creates gets a new id; an attached one keeps its own.
    auto attach = [&](const v1::AttachedDiskSpec& spec, v1::AttachedDisk* disk) {
      // Any mode other than READ_ONLY, an unspecified one included, reads back as READ_WRITE.
      disk->set_mode(spec.mode() == v1::AttachedDiskSpec::READ_ONLY ? v1::AttachedDisk::READ_ONLY
                                                                    : v1::AttachedDisk::READ_WRITE);
      disk->set_auto_delete(spec.auto_delete());
      disk->set_disk_id(spec.has_disk_spec() ? "disk-new-" + std::to_string(self->next_disk_++) : spec.disk_id());
      // Falls back on the id set just above, so it has to come after it.
      disk->set_device_name(spec.device_name().empty() ? disk->disk_id() : spec.device_name());
    };
    // The boot disk goes first and so takes the lower number: with a created boot disk and one
    // created secondary disk, a fresh cloud gives disk-new-1 and disk-new-2.
    attach(req.boot_disk_spec(), instance->mutable_boot_disk());
    for (const auto& spec : req.secondary_disk_specs()) attach(spec, instance->add_secondary_disks());
    for (const auto& spec : req.local_disk_specs()) instance->add_local_disks()->set_size(spec.size());
    for (const auto& spec : req.filesystem_specs()) {
      v1::AttachedFilesystem* fs = instance->add_filesystems();
      fs->set_mode(spec.mode() == v1::AttachedFilesystemSpec::READ_ONLY ? v1::AttachedFilesystem::READ_ONLY
                                                                        : v1::AttachedFilesystem::READ_WRITE);
      fs->set_device_name(spec.device_name());
      fs->set_filesystem_id(spec.filesystem_id());
    }

    // An address the spec leaves empty is picked from made-up ranges.
    auto address = [&](const v1::PrimaryAddressSpec& spec, bool v6, v1::PrimaryAddress* out) {
      int n = self->next_address_++;
      out->set_address(!spec.address().empty() ? spec.address()
                       : v6                    ? "fd00::" + std::to_string(n)
                                               : "10.0.0." + std::to_string(n));
      for (const auto& r : spec.dns_record_specs()) {
        v1::DnsRecord* record = out->add_dns_records();
        record->set_fqdn(r.fqdn());
        record->set_dns_zone_id(r.dns_zone_id());
        record->set_ttl(r.ttl());
        record->set_ptr(r.ptr());
      }
      if (spec.has_one_to_one_nat_spec()) {
        const v1::OneToOneNatSpec& nat = spec.one_to_one_nat_spec();
        out->mutable_one_to_one_nat()->set_address(nat.address().empty() ? "198.51.100." + std::to_string(n)
                                                                         : nat.address());
        // An unspecified version becomes IPv4.
        out->mutable_one_to_one_nat()->set_ip_version(nat.ip_version() == v1::IPV6 ? v1::IPV6 : v1::IPV4);
      }
    };
    for (int i = 0; i < req.network_interface_specs_size(); ++i) {
      const v1::NetworkInterfaceSpec& spec = req.network_interface_specs(i);
      v1::NetworkInterface* nic = instance->add_network_interfaces();
      // The index is the interface's position in the request, as text: "0", "1" and so on. Attach,
      // detach and NAT requests later name interfaces by this text.
      nic->set_index(std::to_string(i));
      nic->set_subnet_id(spec.subnet_id());
      if (spec.has_primary_v4_address_spec()) {
        address(spec.primary_v4_address_spec(), false, nic->mutable_primary_v4_address());
      }
      if (spec.has_primary_v6_address_spec()) {
        address(spec.primary_v6_address_spec(), true, nic->mutable_primary_v6_address());
      }
      nic->mutable_security_group_ids()->CopyFrom(spec.security_group_ids());
    }

    if (req.has_serial_port_settings()) *instance->mutable_serial_port_settings() = req.serial_port_settings();
    if (req.has_gpu_settings()) *instance->mutable_gpu_settings() = req.gpu_settings();
    // A hostname "web" gives "web.internal"; without a hostname the name stays empty.
    if (!req.hostname().empty()) instance->set_fqdn(req.hostname() + ".internal");
    if (req.has_scheduling_policy()) *instance->mutable_scheduling_policy() = req.scheduling_policy();
    instance->set_service_account_id(req.service_account_id());
    if (req.has_network_settings()) *instance->mutable_network_settings() = req.network_settings();
    if (req.has_placement_policy()) *instance->mutable_placement_policy() = req.placement_policy();
    instance->set_maintenance_policy(req.maintenance_policy());
    if (req.has_maintenance_grace_period()) {
      *instance->mutable_maintenance_grace_period() = req.maintenance_grace_period();
    }

    google::protobuf::MessageFactory* factory = nullptr;
    // FindMethod also sets the factory, which FillOperation takes along with the method. The
    // method is used without a check, so the cloud has to know this path.
    const google::protobuf::MethodDescriptor* method = owner->FindMethod(kCreate, &factory);
    zarvok::cloud::operation::Operation op;
    // Has to run before the instance is moved into the cloud below, after which the pointer would
    // be null.
    FillOperation(*method, req, instance.get(), factory, self->next_operation_++, &op);
    // Swaps the first three characters of the filled id for a prefix of this handler's own: an id
    // like "op-1" would become "instance-op-1". An id shorter than three characters would make
    // substr throw.
    op.set_id("instance-op-" + op.id().substr(3));
    reply.Add()->CopyFrom(op);
    owner->Put(kInstances, std::move(instance));
    return grpc::Status::OK;
  });
  return self;
}

// A seed without a name uses its id as the name. What the seed has no field for, such as the
// network id, stays empty.
void SeedSubnet(TestCloud& cloud, const SubnetSeed& seed) {
  auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
  subnet->set_id(seed.id);
  subnet->set_folder_id(seed.folder_id);
  subnet->set_name(seed.name.empty() ? seed.id : seed.name);
  subnet->set_zone_id(seed.zone_id);
  cloud.Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
}

}  // namespace tests::testcloud
