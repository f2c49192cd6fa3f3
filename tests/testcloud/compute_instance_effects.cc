/*
 * Changes a stored instance that callers hold as a plain Message. Each public function goes
 * through Edit, which parses the request and the instance into generated types, runs the verb's
 * lambda on that copy and writes the copy back only if the lambda returns OK. A verb that fails
 * thus leaves the stored instance as it was. Interfaces are found by their index, and made-up disk
 * ids and addresses all draw on the one counter in Next. The functions take no lock on the
 * instance, so the caller has to keep calls on the same one apart.
 */
#include "tests/testcloud/compute_instance_effects.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "tests/testcloud/fields.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"

namespace tests::testcloud::instance_effects {

namespace {

namespace v1 = ::zarvok::cloud::compute::v1;

// Runs `change` on the stored instance as a generated message.
template <typename Request, typename Change>
grpc::Status Edit(const Message& request, Message* instance, Change change) {
  // A separate typed message: whatever the change did to it before failing is dropped with it.
  v1::Instance in = ParsedAs<v1::Instance>(*instance);
  if (grpc::Status st = change(ParsedAs<Request>(request), in); !st.ok()) return st;
  // Serialized bytes carry the result into whatever class the stored message has. Parsing clears
  // the old content first, so entries the change erased do not survive by merging.
  instance->ParseFromString(in.SerializeAsString());
  return grpc::Status::OK;
}

// The counter is shared by the whole process and by every prefix, and being atomic it hands no
// number to two threads. If the first call asks for "disk-attached-" it gets "disk-attached-1",
// and a following Next("") gets "2".
std::string Next(const char* prefix) {
  static std::atomic<int> n{1};
  return prefix + std::to_string(n++);
}

// Indexes are compared as text. The pointer leads into `in` and is good only while `in` lives and
// the interface stays in its list; null means no such index.
v1::NetworkInterface* Interface(v1::Instance& in, const std::string& index) {
  for (auto& ni : *in.mutable_network_interfaces()) {
    if (ni.index() == index) return &ni;
  }
  return nullptr;
}

grpc::Status NoInterface(const std::string& index) {
  return {grpc::StatusCode::NOT_FOUND, "network interface " + index + " not found"};
}

}  // namespace

grpc::Status UpdateMetadata(const Message& request, Message* instance) {
  return Edit<v1::UpdateInstanceMetadataRequest>(request, instance, [](const auto& r, v1::Instance& in) {
    // Deletes run before upserts, so a key named in both ends up with its upserted value. Erasing
    // a key that is not there does nothing.
    for (const auto& key : r.delete_()) in.mutable_metadata()->erase(key);
    for (const auto& [key, value] : r.upsert()) (*in.mutable_metadata())[key] = value;
    return grpc::Status::OK;
  });
}

grpc::Status AttachDisk(const Message& request, Message* instance) {
  return Edit<v1::AttachInstanceDiskRequest>(request, instance, [](const auto& r, v1::Instance& in) {
    const auto& spec = r.attached_disk_spec();
    v1::AttachedDisk* disk = in.add_secondary_disks();
    // The mode is carried over by its number, so the two enums have to agree on their values.
    disk->set_mode(static_cast<v1::AttachedDisk::Mode>(spec.mode()));
    disk->set_auto_delete(spec.auto_delete());
    // A disk the request describes gets a made-up id, while an existing one is attached under its
    // own. Only the attachment is recorded here; no disk is stored.
    disk->set_disk_id(spec.has_disk_spec() ? Next("disk-attached-") : spec.disk_id());
    // Reads the id back from the line above, so the order matters: without a device name, a disk
    // that got "disk-attached-4" has that as its device name too.
    disk->set_device_name(spec.device_name().empty() ? disk->disk_id() : spec.device_name());
    return grpc::Status::OK;
  });
}

grpc::Status DetachDisk(const Message& request, Message* instance) {
  return Edit<v1::DetachInstanceDiskRequest>(request, instance, [](const auto& r, v1::Instance& in) {
    auto* disks = in.mutable_secondary_disks();
    // The request names the disk by id or else by device name. Only secondary disks are searched,
    // so naming the boot disk answers NOT_FOUND.
    auto it = std::find_if(disks->begin(), disks->end(), [&](const v1::AttachedDisk& d) {
      return r.has_disk_id() ? d.disk_id() == r.disk_id() : d.device_name() == r.device_name();
    });
    if (it == disks->end()) return grpc::Status(grpc::StatusCode::NOT_FOUND, "disk is not attached");
    disks->erase(it);
    return grpc::Status::OK;
  });
}

grpc::Status AttachFilesystem(const Message& request, Message* instance) {
  return Edit<v1::AttachInstanceFilesystemRequest>(request, instance, [](const auto& r, v1::Instance& in) {
    const auto& spec = r.attached_filesystem_spec();
    v1::AttachedFilesystem* fs = in.add_filesystems();
    fs->set_mode(static_cast<v1::AttachedFilesystem::Mode>(spec.mode()));
    fs->set_filesystem_id(spec.filesystem_id());
    // Without a device name the filesystem goes by its id, so it can be detached by either.
    fs->set_device_name(spec.device_name().empty() ? spec.filesystem_id() : spec.device_name());
    return grpc::Status::OK;
  });
}

grpc::Status DetachFilesystem(const Message& request, Message* instance) {
  return Edit<v1::DetachInstanceFilesystemRequest>(request, instance, [](const auto& r, v1::Instance& in) {
    auto* list = in.mutable_filesystems();
    auto it = std::find_if(list->begin(), list->end(), [&](const v1::AttachedFilesystem& f) {
      return r.has_filesystem_id() ? f.filesystem_id() == r.filesystem_id() : f.device_name() == r.device_name();
    });
    if (it == list->end()) return grpc::Status(grpc::StatusCode::NOT_FOUND, "filesystem is not attached");
    list->erase(it);
    return grpc::Status::OK;
  });
}

grpc::Status AttachNetworkInterface(const Message& request, Message* instance) {
  return Edit<v1::AttachInstanceNetworkInterfaceRequest>(request, instance, [](const auto& r, v1::Instance& in) {
    // The index is the key by which detach and the NAT verbs find an interface, and they stop at
    // the first match, so a second one with the same index must not get in.
    if (Interface(in, r.network_interface_index()) != nullptr) {
      return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "network interface " + r.network_interface_index() +
                                                                " already exists");
    }
    v1::NetworkInterface* ni = in.add_network_interfaces();
    ni->set_index(r.network_interface_index());
    ni->set_subnet_id(r.subnet_id());
    *ni->mutable_security_group_ids() = r.security_group_ids();
    const std::string& address = r.primary_v4_address_spec().address();
    // Next with an empty prefix gives the bare number: a count of 7 makes 10.0.0.7. An address the
    // request names uses up no number.
    ni->mutable_primary_v4_address()->set_address(address.empty() ? "10.0.0." + Next("") : address);
    return grpc::Status::OK;
  });
}

grpc::Status DetachNetworkInterface(const Message& request, Message* instance) {
  return Edit<v1::DetachInstanceNetworkInterfaceRequest>(request, instance, [](const auto& r, v1::Instance& in) {
    auto* list = in.mutable_network_interfaces();
    // Searches by hand instead of calling Interface because erase needs an iterator, not a
    // pointer.
    auto it = std::find_if(list->begin(), list->end(),
                           [&](const v1::NetworkInterface& ni) { return ni.index() == r.network_interface_index(); });
    if (it == list->end()) return NoInterface(r.network_interface_index());
    list->erase(it);
    return grpc::Status::OK;
  });
}

grpc::Status AddOneToOneNat(const Message& request, Message* instance) {
  return Edit<v1::AddInstanceOneToOneNatRequest>(request, instance, [](const auto& r, v1::Instance& in) {
    v1::NetworkInterface* ni = Interface(in, r.network_interface_index());
    if (ni == nullptr) return NoInterface(r.network_interface_index());
    const auto& spec = r.one_to_one_nat_spec();
    // An address from the documentation range unless the request names one.
    v1::OneToOneNat* nat = ni->mutable_primary_v4_address()->mutable_one_to_one_nat();
    // An interface that already has a NAT is not refused: its address and version are overwritten
    // in place.
    nat->set_address(spec.address().empty() ? "203.0.113." + Next("") : spec.address());
    nat->set_ip_version(spec.ip_version() == v1::IP_VERSION_UNSPECIFIED ? v1::IPV4 : spec.ip_version());
    return grpc::Status::OK;
  });
}

grpc::Status RemoveOneToOneNat(const Message& request, Message* instance) {
  return Edit<v1::RemoveInstanceOneToOneNatRequest>(request, instance, [](const auto& r, v1::Instance& in) {
    v1::NetworkInterface* ni = Interface(in, r.network_interface_index());
    if (ni == nullptr) return NoInterface(r.network_interface_index());
    // Clearing a NAT that is not there changes nothing, so removing it twice also answers OK.
    ni->mutable_primary_v4_address()->clear_one_to_one_nat();
    return grpc::Status::OK;
  });
}

}  // namespace tests::testcloud::instance_effects
