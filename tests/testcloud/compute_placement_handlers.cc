/*
 * Answers listings and updates around placement groups, GPU clusters, host groups and snapshot
 * schedules. Instances and disks that refer to a group are worked out on each call from what the
 * cloud stores. Hosts, schedule disks and schedule snapshots live in maps of this set instead,
 * under its mutex; the Add methods and the update handlers fill or change them, and Host and
 * ScheduleDisks read them back. The handlers share ownership of the set but hold the cloud by
 * plain pointer, so the cloud has to outlive their calls.
 */
#include "tests/testcloud/compute_placement_handlers.h"

#include <google/protobuf/descriptor.h>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_answers.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/host_group_service.pb.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"
#include "zarvok/cloud/compute/v1/snapshot_schedule_service.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

namespace gp = google::protobuf;
namespace cv = zarvok::cloud::compute::v1;

namespace {

// Ends in a dot so that a service name can follow directly. With a slash before it and
// "HostGroupService/ListHosts" after it, it makes a call path; with "HostGroupService.UpdateHost"
// after it, a method's full name.
constexpr char kCompute[] = "zarvok.cloud.compute.v1.";

// Looks the field up by name, so one handler body can serve several request types. A message
// without the field gives an empty string; a field that exists has to be a single string, since
// GetString aborts on other kinds.
std::string StringAt(const gp::Message& m, const std::string& name) {
  const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(name);
  return f == nullptr ? "" : m.GetReflection()->GetString(m, f);
}

// The stored items of a service whose reference field holds the request's id.
template <class Item>
std::vector<Item> Referring(const TestCloud& cloud, const std::string& service, std::string (*reference)(const Item&),
                            const std::string& id) {
  // Goes through everything stored for the service and returns typed copies in stored order, so
  // the caller may keep them. An unset reference reads as an empty string and matches only an
  // empty id.
  std::vector<Item> out;
  for (const auto& stored : cloud.Stored(kCompute + service)) {
    Item item;
    item.CopyFrom(*stored);
    if (reference(item) == id) out.push_back(item);
  }
  return out;
}

// A done operation of `method` answering with `response`.
void AnswerOperation(const std::string& method, const gp::Message& request, const gp::Message& response, int id,
                     Reply& reply) {
  // The name is "Service.Method" with a dot, not the slash of a call path. The descriptor is used
  // without a check, so the name has to be a registered one.
  const gp::MethodDescriptor* m = pkg::protoregistry::FindMethodByName(kCompute + method);
  FillOperation(*m, request, &response, gp::MessageFactory::generated_factory(), id, reply.Add());
}

}  // namespace

// If the cloud already has this set, that one is returned with the hosts, disks and snapshots it
// holds.
std::shared_ptr<ComputePlacementHandlers> ComputePlacementHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().compute_placement) return kept;
  std::shared_ptr<ComputePlacementHandlers> self(new ComputePlacementHandlers());
  const std::string prefix = std::string("/") + kCompute;
  TestCloud* c = &cloud;

  // Makes the handlers that list instances, which differ only in the request field holding the id
  // and in the function reading the instance's reference. The returned handler copies both,
  // because it runs after this call's arguments are gone. The lambdas passed as `reference` must
  // capture nothing, or they would not convert to a function pointer.
  auto instances_of = [c](std::string id_field, std::string (*reference)(const cv::Instance&)) {
    return [c, id_field, reference](const RecordedCall& call, Reply& reply) {
      auto items = Referring<cv::Instance>(*c, "InstanceService", reference, StringAt(call.request(), id_field));
      return AnswerPage(call.request(), items, "instances", reply);
    };
  };
  cloud.SetHandler(prefix + "PlacementGroupService/ListInstances",
                   instances_of("placement_group_id",
                                [](const cv::Instance& i) { return i.placement_policy().placement_group_id(); }));
  cloud.SetHandler(
      prefix + "GpuClusterService/ListInstances",
      instances_of("gpu_cluster_id", [](const cv::Instance& i) { return i.gpu_settings().gpu_cluster_id(); }));
  cloud.SetHandler(prefix + "HostGroupService/ListInstances",
                   instances_of("host_group_id", [](const cv::Instance& i) { return i.host_group_id(); }));
  // Works like the instance listings, written out because the item type and the reply's field
  // differ.
  cloud.SetHandler(prefix + "DiskPlacementGroupService/ListDisks", [c](const RecordedCall& call, Reply& reply) {
    auto disks = Referring<cv::Disk>(
        *c, "DiskService", [](const cv::Disk& d) { return d.disk_placement_policy().placement_group_id(); },
        StringAt(call.request(), "disk_placement_group_id"));
    return AnswerPage(call.request(), disks, "disks", reply);
  });

  cloud.SetHandler(prefix + "HostGroupService/ListHosts", [self](const RecordedCall& call, Reply& reply) {
    std::lock_guard lock(self->mu_);
    // The stored list is paged in place, so the lock has to last until the answer is built. A
    // group with no hosts added answers with an empty page, not an error.
    return AnswerPage(call.request(), self->hosts_[StringAt(call.request(), "host_group_id")], "hosts", reply);
  });
  cloud.SetHandler(prefix + "HostGroupService/UpdateHost", [self](const RecordedCall& call, Reply& reply) {
    cv::UpdateHostGroupHostRequest req;
    req.CopyFrom(call.request());
    std::lock_guard lock(self->mu_);
    // Taken by reference so that the change lands in the stored host and later listings show it.
    for (cv::Host& host : self->hosts_[req.host_group_id()]) {
      if (host.id() != req.host_id()) continue;
      for (const std::string& path : req.update_mask().paths()) {
        // The deadline is the one field that can be updated. An empty mask changes nothing and
        // still answers with an operation.
        if (path != "deadline_at") return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "bad mask path " + path);
        // A mask that names the deadline while the request carries none means clearing it.
        if (req.has_deadline_at()) {
          *host.mutable_replacement()->mutable_deadline_at() = req.deadline_at();
        } else {
          host.mutable_replacement()->clear_deadline_at();
        }
      }
      // Runs after the change, so the operation's response is the updated host. The number is
      // drawn while the lock is held.
      AnswerOperation("HostGroupService.UpdateHost", req, host, self->next_operation_++, reply);
      return grpc::Status::OK;
    }
    // An unknown group ends up here too, as its host list is empty.
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "Host " + req.host_id() + " not found");
  });

  cloud.SetHandler(prefix + "SnapshotScheduleService/UpdateDisks", [self, c](const RecordedCall& call, Reply& reply) {
    cv::UpdateSnapshotScheduleDisksRequest req;
    req.CopyFrom(call.request());
    // Whether the schedule exists is decided by the cloud's store, while its disks are kept in
    // this set.
    for (const auto& stored : c->Stored(std::string(kCompute) + "SnapshotScheduleService")) {
      if (StringAt(*stored, "id") != req.snapshot_schedule_id()) continue;
      std::lock_guard lock(self->mu_);
      auto& disks = self->schedule_disks_[req.snapshot_schedule_id()];
      // Removals come first, so an id in both lists stays attached: from {a, b}, removing b and
      // adding b and c leaves {a, b, c}. Adding an id already there has no effect.
      for (const auto& id : req.remove()) disks.erase(id);
      disks.insert(req.add().begin(), req.add().end());
      // The response is the schedule as stored; the change of disks does not show in it.
      AnswerOperation("SnapshotScheduleService.UpdateDisks", req, *stored, self->next_operation_++, reply);
      return grpc::Status::OK;
    }
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "SnapshotSchedule " + req.snapshot_schedule_id() + " not found");
  });
  cloud.SetHandler(prefix + "SnapshotScheduleService/ListDisks", [self, c](const RecordedCall& call, Reply& reply) {
    std::set<std::string> ids;
    {
      std::lock_guard lock(self->mu_);
      // Copies the ids so that the lock is released before the cloud's disks are read.
      ids = self->schedule_disks_[StringAt(call.request(), "snapshot_schedule_id")];
    }
    std::vector<cv::Disk> disks;
    for (const auto& stored : c->Stored(std::string(kCompute) + "DiskService")) {
      // The listing follows the order of the stored disks, and an attached id with no stored disk
      // is left out.
      if (ids.count(StringAt(*stored, "id")) == 0) continue;
      disks.emplace_back().CopyFrom(*stored);
    }
    return AnswerPage(call.request(), disks, "disks", reply);
  });
  cloud.SetHandler(prefix + "SnapshotScheduleService/ListSnapshots", [self](const RecordedCall& call, Reply& reply) {
    std::lock_guard lock(self->mu_);
    // Serves what AddScheduleSnapshot put in; a schedule without any gives an empty page.
    return AnswerPage(call.request(), self->schedule_snapshots_[StringAt(call.request(), "snapshot_schedule_id")],
                      "snapshots", reply);
  });
  return self;
}

// Appends without looking for the same id. Host and UpdateHost stop at the first match, so a
// second host with that id would show only in listings.
void ComputePlacementHandlers::AddHost(const std::string& host_group_id, const cv::Host& host) {
  std::lock_guard lock(mu_);
  hosts_[host_group_id].push_back(host);
}

// Returns a copy, which later updates do not touch. An unknown group or host gives a default Host,
// recognizable by its empty id. Uses find because operator[] would add an entry and cannot be
// called in a const method.
cv::Host ComputePlacementHandlers::Host(const std::string& host_group_id, const std::string& host_id) const {
  std::lock_guard lock(mu_);
  auto it = hosts_.find(host_group_id);
  if (it == hosts_.end()) return {};
  for (const cv::Host& h : it->second) {
    if (h.id() == host_id) return h;
  }
  return {};
}

// The schedule need not be stored in the cloud; its id is only the key of the map.
void ComputePlacementHandlers::AddScheduleSnapshot(const std::string& schedule_id, const cv::Snapshot& snapshot) {
  std::lock_guard lock(mu_);
  schedule_snapshots_[schedule_id].push_back(snapshot);
}

// The ids come out sorted, whatever order they were added in. A schedule that never had an update
// gives an empty list.
std::vector<std::string> ComputePlacementHandlers::ScheduleDisks(const std::string& schedule_id) const {
  std::lock_guard lock(mu_);
  auto it = schedule_disks_.find(schedule_id);
  if (it == schedule_disks_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

}  // namespace tests::testcloud
