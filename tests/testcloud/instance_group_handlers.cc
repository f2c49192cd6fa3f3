/*
 * Serves the instance group methods that need more state than the plain resource store holds.
 * Install registers handlers that share one InstanceGroupHandlers object, whose maps of groups,
 * instances, log records and YAML are keyed by group id and guarded by mu_. Tests fill these maps
 * through the Seed methods and read the effects back through Instances and Yaml. Changing calls
 * update the maps under the lock, release it and then answer with a finished operation, while the
 * list calls answer straight from the maps.
 */
#include "tests/testcloud/instance_group_handlers.h"

#include <google/protobuf/message.h>

#include <algorithm>
#include <cstdlib>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/compute/v1/instancegroup/instance_group_service.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

namespace ig = zarvok::cloud::compute::v1::instancegroup;
namespace gp = google::protobuf;

namespace {

// Serves three uses that must agree: the handler paths, the method lookup in the registry and the
// store that SeedGroup puts groups in.
constexpr char kService[] = "zarvok.cloud.compute.v1.instancegroup.InstanceGroupService";

grpc::Status NotFound(const std::string& id) {
  return {grpc::StatusCode::NOT_FOUND, "InstanceGroup " + id + " not found"};
}

}  // namespace

// Numbering starts at 1, and an n of zero or less gives an empty list.
std::vector<ig::ManagedInstance> ManagedInstances(int n, int64_t changed_at) {
  std::vector<ig::ManagedInstance> out;
  for (int k = 1; k <= n; ++k) {
    ig::ManagedInstance& mi = out.emplace_back();
    mi.set_id("mi-" + std::to_string(k));
    mi.set_instance_id("instance-" + std::to_string(k));
    mi.set_name("vm-" + std::to_string(k));
    mi.set_status(ig::ManagedInstance::RUNNING_ACTUAL);
    mi.mutable_status_changed_at()->set_seconds(changed_at);
  }
  return out;
}

std::shared_ptr<InstanceGroupHandlers> InstanceGroupHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().instance_groups) return kept;
  // The constructor is private, so make_shared cannot reach it. The handlers below capture self,
  // which keeps the object alive for as long as the cloud holds them.
  std::shared_ptr<InstanceGroupHandlers> self(new InstanceGroupHandlers(cloud));
  const std::string prefix = std::string("/") + kService + "/";
  // A done operation of the method around the group, as the store makes them.
  auto done = [self](const std::string& method, const gp::Message& request, const ig::InstanceGroup& group,
                     Reply& reply) {
    // The registry separates service and method with a dot, while the handler paths use a slash.
    const auto* m = pkg::protoregistry::FindMethodByName(std::string(kService) + "." + method);
    int id;
    {
      // The lock is taken here, so a handler must have released mu_ before it calls done: a
      // std::mutex cannot be locked twice by one thread.
      std::lock_guard lock(self->mu_);
      // Group ids draw on the same counter. On a fresh object the first CreateFromYaml makes
      // instance-group-1 and then the operation number 100002.
      id = 100000 + self->next_++;
    }
    FillOperation(*m, request, &group, gp::MessageFactory::generated_factory(), id, reply.Add());
  };
  cloud.SetHandler(prefix + "CreateFromYaml", [self, done](const RecordedCall& call, Reply& reply) {
    ig::CreateInstanceGroupFromYamlRequest req;
    req.CopyFrom(call.request());
    ig::InstanceGroup group;
    {
      std::lock_guard lock(self->mu_);
      group.set_id("instance-group-" + std::to_string(self->next_++));
    }
    // The YAML is kept as text and not parsed, so a name or size written in it does not show up in
    // the group.
    group.set_folder_id(req.folder_id());
    group.set_status(ig::InstanceGroup::ACTIVE);
    // SeedGroup locks mu_ itself, which is why the lock is taken in separate blocks before and
    // after it.
    self->SeedGroup(group);
    {
      std::lock_guard lock(self->mu_);
      self->yaml_[group.id()] = req.instance_group_yaml();
    }
    done("CreateFromYaml", req, group, reply);
    return grpc::Status::OK;
  });
  cloud.SetHandler(prefix + "UpdateFromYaml", [self, done](const RecordedCall& call, Reply& reply) {
    ig::UpdateInstanceGroupFromYamlRequest req;
    req.CopyFrom(call.request());
    ig::InstanceGroup group;
    {
      std::lock_guard lock(self->mu_);
      auto it = self->groups_.find(req.instance_group_id());
      if (it == self->groups_.end()) return NotFound(req.instance_group_id());
      self->yaml_[it->first] = req.instance_group_yaml();
      // Copied under the lock, so that done can use the group after the lock is released. The new
      // YAML changes nothing in the group itself.
      group = it->second;
    }
    done("UpdateFromYaml", req, group, reply);
    return grpc::Status::OK;
  });
  cloud.SetHandler(prefix + "ListInstances", [self](const RecordedCall& call, Reply& reply) {
    ig::ListInstanceGroupInstancesRequest req;
    req.CopyFrom(call.request());
    std::lock_guard lock(self->mu_);
    if (!self->groups_.count(req.instance_group_id())) return NotFound(req.instance_group_id());
    // A known group with no seeded instances gets an empty list here and so answers an empty page,
    // not an error.
    const auto& all = self->instances_[req.instance_group_id()];
    // The page token is the index of the next instance, and an empty token reads as 0. With 1001
    // instances and a page size of 1000, the first call returns 0 to 999 and the token "1000", and
    // the second returns the last one and no token.
    size_t start = std::strtoul(req.page_token().c_str(), nullptr, 10);
    // A page size of zero or less means everything from start on.
    size_t end = req.page_size() > 0 ? std::min(all.size(), start + req.page_size()) : all.size();
    auto* out = static_cast<ig::ListInstanceGroupInstancesResponse*>(reply.Add());
    for (size_t i = start; i < end; ++i) *out->add_instances() = all[i];
    if (end < all.size()) out->set_next_page_token(std::to_string(end));
    return grpc::Status::OK;
  });
  // Stopping marks the chosen instances STOPPED, deleting takes them away
  // (and, asked to, puts new ones in their place); an unknown id fails the call.
  auto change = [self, done](const std::string& method, bool remove) {
    return [self, done, method, remove](const RecordedCall& call, Reply& reply) {
      ig::DeleteInstancesRequest req;  // StopInstancesRequest has the same first two fields
      // CopyFrom would fail on a StopInstancesRequest, being another message type. Going through
      // the wire bytes matches fields by number instead, so one parser serves both methods.
      req.ParseFromString(call.request().SerializeAsString());
      ig::InstanceGroup group;
      {
        std::lock_guard lock(self->mu_);
        auto it = self->groups_.find(req.instance_group_id());
        if (it == self->groups_.end()) return NotFound(req.instance_group_id());
        group = it->second;
        auto& list = self->instances_[req.instance_group_id()];
        for (const std::string& id : req.managed_instance_ids()) {
          auto mi = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.id() == id; });
          if (mi == list.end()) return grpc::Status(grpc::StatusCode::NOT_FOUND, "ManagedInstance " + id + " not found");
          // Tested first, so create_another plays no part in a stop.
          if (!remove) {
            mi->set_status(ig::ManagedInstance::STOPPED);
          } else if (req.create_another()) {
            // The replacement keeps its place in the list, its name and its instance id: mi-3
            // becomes mi-3-new in the state CREATING_INSTANCE.
            mi->set_id(mi->id() + "-new");
            mi->set_status(ig::ManagedInstance::CREATING_INSTANCE);
          } else {
            // Erasing is harmless to the loop, which walks the requested ids and searches the list
            // afresh for each.
            list.erase(mi);
          }
        }
      }
      // Passes the request as received, not req, because req has the delete type even when the
      // method is StopInstances.
      done(method, call.request(), group, reply);
      return grpc::Status::OK;
    };
  };
  cloud.SetHandler(prefix + "StopInstances", change("StopInstances", false));
  cloud.SetHandler(prefix + "DeleteInstances", change("DeleteInstances", true));
  cloud.SetHandler(prefix + "ListLogRecords", [self](const RecordedCall& call, Reply& reply) {
    ig::ListInstanceGroupLogRecordsRequest req;
    req.CopyFrom(call.request());
    std::lock_guard lock(self->mu_);
    if (!self->groups_.count(req.instance_group_id())) return NotFound(req.instance_group_id());
    // As with instances, a known group without seeded records answers an empty list.
    const auto& all = self->records_[req.instance_group_id()];
    size_t end = req.page_size() > 0 ? std::min<size_t>(all.size(), req.page_size()) : all.size();
    auto* out = static_cast<ig::ListInstanceGroupLogRecordsResponse*>(reply.Add());
    for (size_t i = 0; i < end; ++i) *out->add_log_records() = all[i];
    if (end < all.size()) out->set_next_page_token(std::to_string(end));
    return grpc::Status::OK;
  });
  return self;
}

// Keeps two copies: one in the cloud's store for the plain methods and one in groups_, which the
// handlers above consult. Put runs before mu_ is taken, so the lock is not held across a call into
// the cloud.
void InstanceGroupHandlers::SeedGroup(const ig::InstanceGroup& group) {
  auto stored = std::make_unique<ig::InstanceGroup>(group);
  cloud_.Put(kService, std::move(stored));
  std::lock_guard lock(mu_);
  groups_[group.id()] = group;
}

// Replaces the group's whole list. The group is not checked or created here, so ListInstances
// still answers NOT_FOUND until SeedGroup or CreateFromYaml adds it.
void InstanceGroupHandlers::SeedInstances(const std::string& group_id, std::vector<ig::ManagedInstance> instances) {
  std::lock_guard lock(mu_);
  instances_[group_id] = std::move(instances);
}

void InstanceGroupHandlers::SeedLogRecords(const std::string& group_id, std::vector<ig::LogRecord> records) {
  std::lock_guard lock(mu_);
  records_[group_id] = std::move(records);
}

// Returns a copy, so a test can inspect it while handlers go on changing the list. An unknown
// group gives an empty list.
std::vector<ig::ManagedInstance> InstanceGroupHandlers::Instances(const std::string& group_id) const {
  std::lock_guard lock(mu_);
  auto it = instances_.find(group_id);
  return it == instances_.end() ? std::vector<ig::ManagedInstance>{} : it->second;
}

std::string InstanceGroupHandlers::Yaml(const std::string& group_id) const {
  std::lock_guard lock(mu_);
  auto it = yaml_.find(group_id);
  return it == yaml_.end() ? "" : it->second;
}

}  // namespace tests::testcloud
