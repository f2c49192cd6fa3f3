#include "tests/testcloud/resource_store.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <span>
#include <string_view>
#include <utility>

#include "tests/testcloud/alb_effects.h"
#include "tests/testcloud/clickhouse_effects.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/named_parts.h"
#include "tests/testcloud/nlb_effects.h"
#include "tests/testcloud/secrets.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

constexpr char kOperation[] = "zarvok.cloud.operation.Operation";
constexpr char kOperationService[] = "zarvok.cloud.operation.OperationService";

// The first repeated message field of a reply (its page), or null.
const gp::FieldDescriptor* FirstList(const gp::Descriptor& reply) {
  for (int i = 0; i < reply.field_count(); ++i) {
    const auto* f = reply.field(i);
    if (f->is_repeated() && !f->is_map() && f->message_type() != nullptr) return f;
  }
  return nullptr;
}

// The field of a Get reply that wraps the listed resource, or null when the
// reply is the resource itself.
const gp::FieldDescriptor* WrapperField(const gp::Descriptor& reply, const gp::Descriptor& listed) {
  if (reply.full_name() == listed.full_name() || reply.field_count() != 1) return nullptr;
  const gp::FieldDescriptor* f = reply.field(0);
  return !f->is_repeated() && f->message_type() == &listed ? f : nullptr;
}

// The resource type of a service: what its Get returns (or the listed type
// that a Get reply wraps), else the element type of what its List returns (a
// service that only lists), else the method's output.
const gp::Descriptor* ResourceType(const gp::MethodDescriptor& method) {
  const auto* list = method.service()->FindMethodByName("List");
  const gp::FieldDescriptor* items = list ? FirstList(*list->output_type()) : nullptr;
  if (const auto* get = method.service()->FindMethodByName("Get")) {
    if (get->output_type()->full_name() != kOperation) {
      if (items && WrapperField(*get->output_type(), *items->message_type())) return items->message_type();
      return get->output_type();
    }
  } else if (items) {
    return items->message_type();
  }
  return method.output_type();
}

bool IsIdType(const gp::FieldDescriptor* f) {
  return !f->is_repeated() && (f->type() == gp::FieldDescriptor::TYPE_STRING || f->type() == gp::FieldDescriptor::TYPE_INT64);
}

// The request field that names the resource: "<resource>_id", else the
// first string "*_id" field. Where "<resource>_id" is left empty, another
// set id field that the resource itself has names it instead (a protected
// instance's delete names it by "compute_instance_id"); the folder and cloud
// are scopes, never names.
const gp::FieldDescriptor* IdField(const gp::Message& message, const gp::Descriptor& resource) {
  const gp::Descriptor& request = *message.GetDescriptor();
  const gp::FieldDescriptor* named = request.FindFieldByName(Snake(resource.name()) + "_id");
  if (named != nullptr && IsIdType(named)) {
    if (!KeyText(message, named->name()).empty()) return named;
    for (int i = 0; i < request.field_count(); ++i) {
      const auto* f = request.field(i);
      if (f == named || f->type() != gp::FieldDescriptor::TYPE_STRING || f->is_repeated() ||
          !f->name().ends_with("_id") || f->name() == "folder_id" || f->name() == "cloud_id") {
        continue;
      }
      if (resource.FindFieldByName(f->name()) != nullptr && !StringField(message, f->name()).empty()) return f;
    }
    return named;
  }
  for (int i = 0; i < request.field_count(); ++i) {
    const auto* f = request.field(i);
    if (f->type() == gp::FieldDescriptor::TYPE_STRING && !f->is_repeated() && f->name().ends_with("_id")) return f;
  }
  return nullptr;
}

// The field by which a stored resource is found: its own field of the name
// the request uses, where it has one (a protected instance by
// "compute_instance_id"), else "id".
std::string KeyField(const gp::Descriptor& resource, const gp::FieldDescriptor* request_id) {
  if (request_id != nullptr) {
    if (const auto* f = resource.FindFieldByName(request_id->name()); f && IsIdType(f)) return f->name();
  }
  return "id";
}

// Whether a request field states a value: a set message, a non-empty list or
// map, a scalar other than its zero value.
bool States(const gp::Message& m, const gp::FieldDescriptor* f) {
  const gp::Reflection* r = m.GetReflection();
  if (f->is_repeated()) return r->FieldSize(m, f) > 0;
  if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE || f->has_presence()) return r->HasField(m, f);
  switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_STRING: return !r->GetString(m, f).empty();
    case gp::FieldDescriptor::CPPTYPE_ENUM: return r->GetEnumValue(m, f) != 0;
    case gp::FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(m, f);
    case gp::FieldDescriptor::CPPTYPE_INT64: return r->GetInt64(m, f) != 0;
    case gp::FieldDescriptor::CPPTYPE_INT32: return r->GetInt32(m, f) != 0;
    default: return true;
  }
}

// Updates without an update mask whose request states only what changes:
// a field the request leaves unstated keeps its stored value.
constexpr std::string_view kStatedFieldUpdates[] = {
    "zarvok.cloud.cdn.v1.ResourceService.Update",
};

bool UpdatesStatedFields(const gp::MethodDescriptor& method) {
  for (std::string_view m : kStatedFieldUpdates) {
    if (m == method.full_name()) return true;
  }
  return false;
}

// A method that answers the newest stored resource whose fields of these
// names (one or two) equal the request's, NOT_FOUND when none does or a value
// is empty.
struct Newest {
  std::string_view method;  // "package.Service.Method"
  std::string_view fields[2];
};

constexpr Newest kNewest[] = {
    {"zarvok.cloud.compute.v1.ImageService.GetLatestByFamily", {"folder_id", "family"}},
    {"zarvok.cloud.marketplace.licensemanager.v1.LockService.GetByInstanceAndResource", {"instance_id", "resource_id"}},
    {"zarvok.cloud.containerregistry.v1.ScanPolicyService.GetByRegistry", {"registry_id"}},
};

// A method that answers as a finder of kNewest does, and creates the
// resource from the request, as Create would, when none matches.
constexpr Newest kEnsures[] = {
    {"zarvok.cloud.marketplace.licensemanager.v1.LockService.Ensure", {"instance_id", "resource_id"}},
};

// A method that answers, for a stored resource, a new secret in one string
// field of its reply (a reset password), recorded as a secret the cloud
// handed out.
struct IssuedSecret {
  std::string_view method;  // "package.Service.Method"
  std::string_view field;
  std::string_view kind;  // for the secret record
};

constexpr IssuedSecret kIssuedSecrets[] = {
    {"zarvok.cloud.clouddesktop.v1.api.DesktopService.ResetPassword", "password", "desktop password"},
};

// Twenty letters and digits from the system's random source.
std::string NewSecret() {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::random_device random;
  std::string out;
  for (int i = 0; i < 20; ++i) out += kAlphabet[random() % (sizeof(kAlphabet) - 1)];
  return out;
}

// Fields a Get answers only when the request's `view` is FULL.
struct FullViewOnly {
  std::string_view method;  // "package.Service.Method"
  std::string_view field;
};

constexpr FullViewOnly kFullViewOnly[] = {
    {"zarvok.cloud.compute.v1.InstanceService.Get", "metadata"},
};

// Clears from `answer` what the request's view does not show.
void ApplyView(const gp::MethodDescriptor& method, const gp::Message& request, gp::Message* answer) {
  const auto* view = request.GetDescriptor()->FindFieldByName("view");
  if (view == nullptr || view->cpp_type() != gp::FieldDescriptor::CPPTYPE_ENUM) return;
  if (request.GetReflection()->GetEnum(request, view)->name() == "FULL") return;
  for (const FullViewOnly& row : kFullViewOnly) {
    if (row.method != method.full_name()) continue;
    if (const auto* f = answer->GetDescriptor()->FindFieldByName(std::string(row.field))) {
      answer->GetReflection()->ClearField(answer, f);
    }
  }
}

template <typename Row, size_t N>
const Row* RowOf(const Row (&rows)[N], const gp::MethodDescriptor& method) {
  for (const Row& row : rows) {
    if (row.method == method.full_name()) return &row;
  }
  return nullptr;
}

constexpr ChildList kChildLists[] = {
    {"zarvok.cloud.vpc.v1.NetworkService.ListSubnets", "network_id"},
    {"zarvok.cloud.vpc.v1.NetworkService.ListSecurityGroups", "network_id"},
    {"zarvok.cloud.vpc.v1.NetworkService.ListRouteTables", "network_id"},
    {"zarvok.cloud.clouddesktop.v1.api.DesktopGroupService.ListDesktops", "desktop_group_id"},
    {"zarvok.cloud.k8s.v1.ClusterService.ListNodeGroups", "cluster_id"},
};

// A message kept beside each stored resource: `get` answers it (empty before
// the first change), `update` replaces it whole with the request's `field`
// and answers with an operation whose response it is (a cluster's
// authentication settings).
struct Attachment {
  std::string_view get;     // "package.Service.Method"
  std::string_view update;  // "package.Service.Method"
  std::string_view field;
};

constexpr Attachment kAttachments[] = {
    {"zarvok.cloud.mdb.opensearch.v1.ClusterService.GetAuthSettings",
     "zarvok.cloud.mdb.opensearch.v1.ClusterService.UpdateAuthSettings", "settings"},
};

const Attachment* AttachmentRow(const gp::MethodDescriptor& method) {
  for (const Attachment& row : kAttachments) {
    if (row.get == method.full_name() || row.update == method.full_name()) return &row;
  }
  return nullptr;
}

// A list of the elements of one repeated field inside the stored resource
// that the request names (a cluster's dictionaries); `path` leads there
// through singular message fields.
struct InnerList {
  std::string_view method;  // "package.Service.Method"
  std::string_view path;
};

constexpr InnerList kInnerLists[] = {
    {"zarvok.cloud.mdb.clickhouse.v1.ClusterService.ListExternalDictionaries", kClickhouseDictionaries},
};


constexpr PartService kPartServices[] = {
    {"zarvok.cloud.apploadbalancer.v1.VirtualHostService", "zarvok.cloud.apploadbalancer.v1.HttpRouterService",
     "http_router_id", "virtual_hosts", {"virtual_host_name", "name"}},
};

const PartService* PartServiceRow(const gp::MethodDescriptor& method) {
  for (const PartService& row : kPartServices) {
    if (row.service == method.service()->full_name()) return &row;
  }
  return nullptr;
}

constexpr ComputedAnswer kComputed[] = {
    {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService.GetTargetStates", alb_effects::TargetStates},
    {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService.GetTargetStates", nlb_effects::TargetStates},
};

const ComputedAnswer* ComputedRow(const gp::MethodDescriptor& method) {
  for (const ComputedAnswer& row : kComputed) {
    if (row.method == method.full_name()) return &row;
  }
  return nullptr;
}

// "HttpRouter" of "package.HttpRouterService".
std::string ResourceName(std::string_view service) {
  std::string_view name = service.substr(service.rfind('.') + 1);
  if (name.ends_with("Service")) name.remove_suffix(7);
  return std::string(name);
}

// A List whose scope field the resource lacks, answered through the
// resource's parent: a node group is in the folder of its cluster.
struct ParentScope {
  std::string_view method;          // "package.Service.Method"
  std::string_view scope_field;     // of the request and of the parent
  std::string_view parent_field;    // of the resource: the parent's id
  std::string_view parent_service;  // "package.Service" that keeps the parents
};

constexpr ParentScope kParentScopes[] = {
    {"zarvok.cloud.k8s.v1.NodeGroupService.List", "folder_id", "cluster_id", "zarvok.cloud.k8s.v1.ClusterService"},
    {"zarvok.cloud.iot.devices.v1.DeviceService.List", "folder_id", "registry_id",
     "zarvok.cloud.iot.devices.v1.RegistryService"},
};

// A resource's created_at as (seconds, nanos); zero when unset.
std::pair<int64_t, int32_t> CreatedAt(const gp::Message& m) {
  const auto* f = m.GetDescriptor()->FindFieldByName("created_at");
  if (f == nullptr || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) return {0, 0};
  const gp::Message& ts = m.GetReflection()->GetMessage(m, f);
  const auto* seconds = ts.GetDescriptor()->FindFieldByName("seconds");
  const auto* nanos = ts.GetDescriptor()->FindFieldByName("nanos");
  if (seconds == nullptr || nanos == nullptr) return {0, 0};
  return {ts.GetReflection()->GetInt64(ts, seconds), ts.GetReflection()->GetInt32(ts, nanos)};
}

// The newest of `list` that `row` matches for `request`; of equal ages the
// one stored last. Null when none matches.
const gp::Message* FindNewest(const Newest& row, const gp::Message& request,
                              const std::vector<std::unique_ptr<gp::Message>>& list) {
  const gp::Message* newest = nullptr;
  for (const auto& r : list) {
    bool match = true;
    for (std::string_view field : row.fields) {
      if (field.empty()) continue;
      const std::string want = StringField(request, std::string(field));
      if (want.empty() || StringField(*r, std::string(field)) != want) match = false;
    }
    if (match && (newest == nullptr || CreatedAt(*r) >= CreatedAt(*newest))) newest = r.get();
  }
  return newest;
}

// The repeated field of `message` that holds messages of `type`.
const gp::FieldDescriptor* ItemsField(const gp::Descriptor& message, const std::string& type) {
  for (int i = 0; i < message.field_count(); ++i) {
    const auto* f = message.field(i);
    if (f->is_repeated() && f->message_type() && f->message_type()->full_name() == type) return f;
  }
  return nullptr;
}

}  // namespace

void ResourceStore::Put(const std::string& service, std::unique_ptr<gp::Message> resource) {
  std::lock_guard lock(mu_);
  resources_[service].push_back(std::move(resource));
}

std::vector<std::unique_ptr<gp::Message>> ResourceStore::Stored(const std::string& service) {
  std::lock_guard lock(mu_);
  std::vector<std::unique_ptr<gp::Message>> out;
  for (const auto& r : resources_[service]) {
    out.emplace_back(r->New());
    out.back()->CopyFrom(*r);
  }
  return out;
}

void ResourceStore::AddEffect(const Effect& effect) {
  std::lock_guard lock(mu_);
  effects_.push_back(effect);
}

void ResourceStore::AddMaker(std::string_view method) {
  std::lock_guard lock(mu_);
  makers_.emplace_back(method);
}

void ResourceStore::AddChildList(const ChildList& row) {
  std::lock_guard lock(mu_);
  child_lists_.push_back(row);
}

std::unique_ptr<gp::Message> ResourceStore::Find(const std::string& service, const std::string& id) {
  std::lock_guard lock(mu_);
  for (const auto& r : resources_[service]) {
    if (KeyText(*r, "id") == id) {
      std::unique_ptr<gp::Message> copy(r->New());
      copy->CopyFrom(*r);
      return copy;
    }
  }
  return nullptr;
}

bool ResourceStore::Change(const std::string& service, const std::string& id,
                           const std::function<void(gp::Message*)>& change) {
  std::lock_guard lock(mu_);
  for (const auto& r : resources_[service]) {
    if (KeyText(*r, "id") == id) {
      change(r.get());
      return true;
    }
  }
  return false;
}

bool ResourceStore::Remove(const std::string& service, const std::string& id) {
  std::lock_guard lock(mu_);
  return std::erase_if(resources_[service], [&](const auto& r) { return KeyText(*r, "id") == id; }) > 0;
}

void ResourceStore::KeepOperation(const std::string& service, const std::string& resource_id, gp::Message* op) {
  std::lock_guard lock(mu_);
  op->GetReflection()->SetString(op, op->GetDescriptor()->FindFieldByName("id"), "op-" + std::to_string(next_id_++));
  Keep(service, resource_id, *op);
}

void ResourceStore::Keep(const std::string& service, const std::string& id, const gp::Message& op) {
  resources_[kOperationService].emplace_back(op.New())->CopyFrom(op);
  std::unique_ptr<gp::Message> kept(op.New());
  kept->CopyFrom(op);
  operations_[{service, id}].push_back(std::move(kept));
}

void ResourceStore::MakeOperation(const gp::MethodDescriptor& method, const gp::Message& request,
                                  const gp::Message* resource, const std::string& id, gp::MessageFactory* factory,
                                  gp::Message* op) {
  FillOperation(method, request, resource, factory, next_id_++, op);
  std::string key = resource ? KeyText(*resource, "id") : "";
  Keep(method.service()->full_name(), key.empty() ? id : key, *op);
}

grpc::Status ResourceStore::ApplyEffects(const gp::MethodDescriptor& method, const gp::Message& request,
                                         gp::Message* resource) const {
  for (const auto& rows : {BuiltinEffects(), std::span<const Effect>(effects_)}) {
    for (const Effect& e : rows) {
      if (e.method != method.full_name()) continue;
      if (grpc::Status st = Apply(e, request, resource); !st.ok()) return st;
    }
  }
  return grpc::Status::OK;
}

bool ResourceStore::HasEffects(const gp::MethodDescriptor& method) const {
  for (const auto& rows : {BuiltinEffects(), std::span<const Effect>(effects_)}) {
    for (const Effect& e : rows) {
      if (e.method == method.full_name()) return true;
    }
  }
  return false;
}

grpc::Status ResourceStore::Handle(const gp::MethodDescriptor& method, const gp::Message& request, Reply& reply,
                                   gp::MessageFactory* factory) {
  const std::string& name = method.name();
  const gp::Descriptor* type = ResourceType(method);
  const std::string service = method.service()->full_name();
  // The operation service keeps operations themselves; every other service
  // answers a change with an operation around the resource.
  // A service without a resource of its own (a cache's purge) answers its
  // changes by their options too.
  const bool returns_operation = method.output_type()->full_name() == kOperation && service != kOperationService;
  const bool has_resource = type->full_name() != kOperation;
  std::lock_guard lock(mu_);
  auto& list = resources_[service];
  const auto* id_field = IdField(request, *type);
  const std::string key = KeyField(*type, id_field);
  auto find = [&](const std::string& id) -> std::vector<std::unique_ptr<gp::Message>>::iterator {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if ((*it)->GetDescriptor() == type && KeyText(**it, key) == id) return it;
    }
    return list.end();
  };
  const std::string id = id_field ? KeyText(request, id_field->name()) : "";
  auto not_found = [&] { return grpc::Status(grpc::StatusCode::NOT_FOUND, type->name() + " " + id + " not found"); };
  auto answer = [&](const gp::Message* resource) {
    gp::Message* out = reply.Add();
    if (returns_operation) {
      MakeOperation(method, request, resource, id, factory, out);
    } else if (resource != nullptr && out->GetDescriptor() == resource->GetDescriptor()) {
      out->CopyFrom(*resource);
    } else if (const auto* wrapper = resource ? WrapperField(*out->GetDescriptor(), *type) : nullptr) {
      out->GetReflection()->MutableMessage(out, wrapper)->CopyFrom(*resource);
    }
  };

  if (const PartService* part = PartServiceRow(method)) return HandlePart(*part, method, request, reply, factory);
  if (const ComputedAnswer* row = ComputedRow(method)) {
    StoredLookup stored = [this](const std::string& service, const std::string& id) -> const gp::Message* {
      return FindStored(service, id);
    };
    return row->answer(stored, request, reply.Add());
  }
  // A new resource made from the request's fields of the same names.
  auto create = [&]() -> grpc::Status {
    std::unique_ptr<gp::Message> resource(factory->GetPrototype(type)->New());
    for (int i = 0; i < type->field_count(); ++i) {
      if (type->field(i)->name() != "id") CopyField(request, resource.get(), type->field(i)->name());
    }
    if (const auto* f = type->FindFieldByName("id"); f && f->type() == gp::FieldDescriptor::TYPE_INT64) {
      resource->GetReflection()->SetInt64(resource.get(), f, next_id_++);
    } else if (f) {
      resource->GetReflection()->SetString(resource.get(), f, Snake(type->name()) + "-" + std::to_string(next_id_++));
    }
    if (grpc::Status st = ApplyEffects(method, request, resource.get()); !st.ok()) return st;
    answer(resource.get());
    list.push_back(std::move(resource));
    return grpc::Status::OK;
  };

  if (const Newest* row = RowOf(kEnsures, method)) {
    if (const gp::Message* found = FindNewest(*row, request, list)) {
      answer(found);
      return grpc::Status::OK;
    }
    return create();
  }
  if (const IssuedSecret* row = RowOf(kIssuedSecrets, method)) {
    if (find(id) == list.end()) return not_found();
    gp::Message* out = reply.Add();
    const auto* f = out->GetDescriptor()->FindFieldByName(std::string(row->field));
    if (f == nullptr || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING || f->is_repeated()) {
      return {grpc::StatusCode::INTERNAL, "no string field " + std::string(row->field) + " in " +
                                              out->GetDescriptor()->full_name()};
    }
    const std::string secret = NewSecret();
    AddSecret(std::string(row->kind), secret);
    out->GetReflection()->SetString(out, f, secret);
    return grpc::Status::OK;
  }
  if (const Newest* row = RowOf(kNewest, method)) {
    const gp::Message* newest = FindNewest(*row, request, list);
    if (newest == nullptr) {
      std::string what;
      for (std::string_view field : row->fields) {
        if (field.empty()) continue;
        what += (what.empty() ? " with " : " and ") + std::string(field) + " \"" +
                StringField(request, std::string(field)) + "\"";
      }
      return {grpc::StatusCode::NOT_FOUND, "no " + type->name() + what};
    }
    answer(newest);
    return grpc::Status::OK;
  }
  const ChildList* row = nullptr;
  for (const auto& rows : {std::span<const ChildList>(kChildLists), std::span<const ChildList>(child_lists_)}) {
    for (const ChildList& r : rows) {
      if (r.method == method.full_name()) row = &r;
    }
  }
  if (row != nullptr) {
    if (find(id) == list.end()) return not_found();
    gp::Message* out = reply.Add();
    const gp::FieldDescriptor* items = FirstList(*out->GetDescriptor());
    if (items == nullptr) {
      return {grpc::StatusCode::UNIMPLEMENTED, "no list field in " + out->GetDescriptor()->full_name()};
    }
    const std::string parent(row->parent_field);
    const std::string child(row->child_field.empty() ? row->parent_field : row->child_field);
    std::vector<const gp::Message*> children;
    for (const auto& [other, stored] : resources_) {
      for (const auto& r : stored) {
        if (r->GetDescriptor()->full_name() == items->message_type()->full_name() &&
            StringField(*r, child) == StringField(request, parent)) {
          children.push_back(r.get());
        }
      }
    }
    FillPage(request, children, items, out);
    return grpc::Status::OK;
  }
  if (const Attachment* row = AttachmentRow(method)) {
    if (find(id) == list.end()) return not_found();
    auto& kept = attachments_[{service, id, std::string(row->get)}];
    if (row->get == method.full_name()) {
      gp::Message* out = reply.Add();
      if (kept) out->CopyFrom(*kept);
      return grpc::Status::OK;
    }
    const auto* f = request.GetDescriptor()->FindFieldByName(std::string(row->field));
    if (f == nullptr || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) {
      return {grpc::StatusCode::INTERNAL, "no message field " + std::string(row->field) + " in the request"};
    }
    kept.reset(request.GetReflection()->GetMessage(request, f).New());
    kept->CopyFrom(request.GetReflection()->GetMessage(request, f));
    MakeOperation(method, request, kept.get(), id, factory, reply.Add());
    return grpc::Status::OK;
  }
  if (const InnerList* row = RowOf(kInnerLists, method)) {
    auto it = find(id);
    if (it == list.end()) return not_found();
    const size_t dot = row->path.rfind('.');
    const std::string field(dot == std::string_view::npos ? row->path : row->path.substr(dot + 1));
    const gp::Message* holder = dot == std::string_view::npos ? it->get() : MessageAt(**it, row->path.substr(0, dot));
    std::vector<const gp::Message*> elements;
    if (holder != nullptr) {
      const auto* f = holder->GetDescriptor()->FindFieldByName(field);
      if (f == nullptr || !f->is_repeated() || f->message_type() == nullptr) {
        return {grpc::StatusCode::INTERNAL, "no list " + std::string(row->path) + " in " + type->full_name()};
      }
      for (int i = 0; i < holder->GetReflection()->FieldSize(*holder, f); ++i) {
        elements.push_back(&holder->GetReflection()->GetRepeatedMessage(*holder, f, i));
      }
    }
    gp::Message* out = reply.Add();
    const gp::FieldDescriptor* items = FirstList(*out->GetDescriptor());
    if (items == nullptr) return {grpc::StatusCode::INTERNAL, "no list field in " + out->GetDescriptor()->full_name()};
    FillPage(request, elements, items, out);
    return grpc::Status::OK;
  }
  if (name == "Get" || name.starts_with("Get")) {
    auto it = find(id);
    if (it == list.end()) return not_found();
    answer(it->get());
    if (!reply.messages.empty()) ApplyView(method, request, reply.messages.back().get());
    return grpc::Status::OK;
  }
  if (name.starts_with("List") && name != "ListOperations") {
    // List pages the service's resources; another List<X> the messages of
    // its reply's element type that the service keeps (a protected
    // instance's tasks), scoped alike.
    gp::Message* out = reply.Add();
    const gp::FieldDescriptor* items =
        name == "List" ? ItemsField(*out->GetDescriptor(), type->full_name()) : FirstList(*out->GetDescriptor());
    if (items == nullptr) return {grpc::StatusCode::UNIMPLEMENTED, "no list field for " + type->full_name()};
    std::string filter_field, filter_value;
    std::string filter = StringField(request, "filter");
    if (!ParseFilter(filter, &filter_field, &filter_value)) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "unsupported filter " + filter};
    }
    // A list is scoped by the request's non-empty string fields that the
    // resource also has (folder_id, cloud_id, network_id ...); a resource
    // seeded without such a field is in every scope.
    // An id of a 64-bit number (origins of an origin group) scopes alike.
    const gp::Descriptor* item_type = items->message_type();
    std::vector<std::pair<std::string, std::string>> scope;
    const gp::Descriptor* rd = request.GetDescriptor();
    for (int i = 0; i < rd->field_count(); ++i) {
      const gp::FieldDescriptor* f = rd->field(i);
      const bool id_number = f->type() == gp::FieldDescriptor::TYPE_INT64 && f->name().ends_with("_id");
      if (f->is_repeated() || (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING && !id_number)) continue;
      if (f->name() == "filter" || f->name() == "page_token") continue;
      const gp::FieldDescriptor* rf = item_type->FindFieldByName(f->name());
      if (rf == nullptr || rf->is_repeated() || rf->type() != f->type()) continue;
      std::string value = KeyText(request, f->name());
      if (!value.empty() && value != "0") scope.emplace_back(f->name(), std::move(value));
    }
    // The parents in the request's scope, where the scope goes through them.
    std::vector<std::pair<const ParentScope*, std::vector<std::string>>> parents;
    for (const ParentScope& row : kParentScopes) {
      const std::string value = StringField(request, std::string(row.scope_field));
      if (row.method != method.full_name() || value.empty()) continue;
      std::vector<std::string> ids;
      for (const auto& p : resources_[std::string(row.parent_service)]) {
        if (StringField(*p, std::string(row.scope_field)) == value) ids.push_back(StringField(*p, "id"));
      }
      parents.emplace_back(&row, std::move(ids));
    }
    std::vector<const gp::Message*> matched;
    for (const auto& r : list) {
      if (r->GetDescriptor() != item_type) continue;
      bool in_scope = true;
      for (const auto& [field, value] : scope) {
        const std::string own = KeyText(*r, field);
        in_scope = in_scope && (own.empty() || own == "0" || own == value);
      }
      for (const auto& [row, ids] : parents) {
        const std::string parent = StringField(*r, std::string(row->parent_field));
        in_scope = in_scope && std::find(ids.begin(), ids.end(), parent) != ids.end();
      }
      if (in_scope && (filter_field.empty() || StringField(*r, filter_field) == filter_value)) matched.push_back(r.get());
    }
    FillPage(request, matched, items, out);
    return grpc::Status::OK;
  }
  if (has_resource &&
      (name == "Create" || std::find(makers_.begin(), makers_.end(), method.full_name()) != makers_.end())) {
    return create();
  }
  if (has_resource && name == "Update") {
    auto it = find(id);
    if (it == list.end()) return not_found();
    std::vector<std::string> paths = MaskPaths(request);
    if (paths.empty()) {
      for (int i = 0; i < type->field_count(); ++i) {
        if (type->field(i)->name() != "id") paths.push_back(type->field(i)->name());
      }
    }
    // Changed on a copy, so a refused change leaves the resource as it was.
    std::unique_ptr<gp::Message> changed((*it)->New());
    changed->CopyFrom(**it);
    const bool stated_only = UpdatesStatedFields(method);
    for (const auto& p : paths) {
      const std::string field = p.substr(0, p.find('.'));
      const auto* f = request.GetDescriptor()->FindFieldByName(field);
      if (stated_only && (f == nullptr || !States(request, f))) continue;
      // A dotted path reaches into the messages below its first field, so the
      // fields beside the one it names stay; one through a list or a map
      // takes the whole first field.
      if (p == field || !CopyPath(request, p, changed.get(), p)) CopyField(request, changed.get(), field);
    }
    if (grpc::Status st = ApplyEffects(method, request, changed.get()); !st.ok()) return st;
    *it = std::move(changed);
    answer(it->get());
    return grpc::Status::OK;
  }
  if (name == "ListOperations") {
    gp::Message* out = reply.Add();
    const gp::FieldDescriptor* items = ItemsField(*out->GetDescriptor(), kOperation);
    if (items == nullptr) return grpc::Status::OK;
    std::vector<const gp::Message*> made;
    for (const auto& op : operations_[{service, id}]) made.push_back(op.get());
    FillPage(request, made, items, out);
    return grpc::Status::OK;
  }
  if (has_resource && name == "Delete") {
    auto it = find(id);
    if (it == list.end()) return not_found();
    // The deleted resource answers where the operation's response is its type.
    std::unique_ptr<gp::Message> deleted = std::move(*it);
    list.erase(it);
    std::erase_if(attachments_, [&](const auto& entry) {
      return std::get<0>(entry.first) == service && std::get<1>(entry.first) == id;
    });
    answer(returns_operation ? deleted.get() : nullptr);
    return grpc::Status::OK;
  }
  if (returns_operation) {
    // Any other verb: the effect rows change the stored resource, which the
    // answer carries where the option names its type.
    auto it = find(id);
    gp::Message* resource = it == list.end() ? nullptr : it->get();
    if (resource == nullptr && (HasEffects(method) || AnswersWithResource(method, *type))) return not_found();
    if (resource != nullptr) {
      if (grpc::Status st = ApplyEffects(method, request, resource); !st.ok()) return st;
    }
    answer(resource);
    return grpc::Status::OK;
  }
  return {grpc::StatusCode::UNIMPLEMENTED, "the test cloud has no handler for " + method.full_name()};
}

gp::Message* ResourceStore::FindStored(const std::string& service, const std::string& id) {
  for (const auto& r : resources_[service]) {
    if (StringField(*r, "id") == id) return r.get();
  }
  return nullptr;
}

grpc::Status ResourceStore::HandlePart(const PartService& part, const gp::MethodDescriptor& method,
                                       const gp::Message& request, Reply& reply, gp::MessageFactory* factory) {
  const std::string owner_id = StringField(request, std::string(part.owner_field));
  gp::Message* owner = FindStored(std::string(part.owner), owner_id);
  if (owner == nullptr) return {grpc::StatusCode::NOT_FOUND, ResourceName(part.owner) + " " + owner_id + " not found"};
  const gp::Descriptor* type = ResourceType(method);
  std::string what = Snake(type->name());
  std::replace(what.begin(), what.end(), '_', ' ');
  NamedList parts(owner, part.list, what);
  std::string name;
  for (std::string_view field : part.name_fields) {
    if (name.empty() && !field.empty()) name = StringField(request, std::string(field));
  }
  const bool returns_operation = method.output_type()->full_name() == kOperation;
  auto answer = [&](const gp::Message* element) {
    gp::Message* out = reply.Add();
    if (returns_operation) {
      MakeOperation(method, request, element, owner_id, factory, out);
    } else if (element != nullptr && out->GetDescriptor() == element->GetDescriptor()) {
      out->CopyFrom(*element);
    }
  };
  const std::string& verb = method.name();
  if (verb == "List") {
    gp::Message* out = reply.Add();
    const gp::FieldDescriptor* items = ItemsField(*out->GetDescriptor(), type->full_name());
    if (items == nullptr) return {grpc::StatusCode::UNIMPLEMENTED, "no list field for " + type->full_name()};
    FillPage(request, parts.All(), items, out);
    return grpc::Status::OK;
  }
  if (verb == "Create") {
    std::unique_ptr<gp::Message> element(factory->GetPrototype(type)->New());
    CopySameNamedFields(request, element.get());
    if (grpc::Status st = ApplyEffects(method, request, element.get()); !st.ok()) return st;
    if (grpc::Status st = parts.Add(*element); !st.ok()) return st;
    answer(parts.Find(name));
    return grpc::Status::OK;
  }
  gp::Message* element = parts.Find(name);
  if (element == nullptr) return parts.NotFound(name);
  if (verb == "Get") {
    answer(element);
    return grpc::Status::OK;
  }
  if (verb == "Delete") {
    if (grpc::Status st = parts.Remove(name); !st.ok()) return st;
    answer(nullptr);
    return grpc::Status::OK;
  }
  if (verb == "Update") {
    // The request's fields of the element's names, under its mask.
    std::unique_ptr<gp::Message> given(element->New());
    CopySameNamedFields(request, given.get());
    if (const auto* f = type->FindFieldByName("name")) given->GetReflection()->SetString(given.get(), f, name);
    if (grpc::Status st = MergeByMask(*given, MaskPaths(request), element); !st.ok()) return st;
  } else if (!returns_operation) {
    return {grpc::StatusCode::UNIMPLEMENTED, "the test cloud has no handler for " + method.full_name()};
  }
  if (grpc::Status st = ApplyEffects(method, request, element); !st.ok()) return st;
  answer(element);
  return grpc::Status::OK;
}

}  // namespace tests::testcloud
