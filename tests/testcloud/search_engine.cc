/*
 * Changes a stored cluster message as the Elasticsearch and OpenSearch cluster services would,
 * working by field name through protobuf reflection. A request reaches one of the effect
 * functions, which reads its spec and writes into the cluster's "config"; the two engine rows at
 * the end tie these functions, by full method name, to the services along with the tables of
 * cluster parts. The node-group functions share three helpers that take the part, "opensearch" or
 * "dashboards", as an argument. They keep no state of their own: what they change is the cluster
 * passed in, and they report failure as a gRPC status.
 */
#include "tests/testcloud/search_engine.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/part_rows.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

using gp::Message;

// Settings given by the user become the set's user and effective views.
void SettingsInto(const Message& settings, Message* set) {
  // Both views get the same full copy, replacing what they held, so nothing from an earlier
  // setting survives. A view that cannot be reached in this set is skipped.
  for (const char* view : {"user_config", "effective_config"}) {
    if (Message* m = MutableMessageAt(set, view)) m->CopyFrom(settings);
  }
}

// Reflection needs the field descriptor together with the message that has it, so the message
// comes back through holder. A null result means that the part could not be reached or has no
// node_groups field.
const gp::FieldDescriptor* NodeGroups(Message* cluster, const std::string& part, Message** holder) {
  *holder = MutableMessageAt(cluster, "config." + part);
  return *holder == nullptr ? nullptr : (*holder)->GetDescriptor()->FindFieldByName("node_groups");
}

// The index of the group called `name` in the part, or -1.
int FindGroup(Message* cluster, const std::string& part, const std::string& name) {
  // This goes through the read-only lookup, and a part that is absent counts as one without
  // groups. The index found is good only until the list is next changed.
  const Message* groups = MessageAt(*cluster, "config." + part);
  if (groups == nullptr) return -1;
  const auto* f = groups->GetDescriptor()->FindFieldByName("node_groups");
  for (int i = 0; i < groups->GetReflection()->FieldSize(*groups, f); ++i) {
    if (StringField(groups->GetReflection()->GetRepeatedMessage(*groups, f, i), "name") == name) return i;
  }
  return -1;
}

grpc::Status NotFound(const std::string& name) {
  return {grpc::StatusCode::NOT_FOUND, "node group " + name + " not found"};
}

// All checks come before the first write to the list, so a refused request adds no group.
grpc::Status AddGroup(const Message& request, Message* cluster, const std::string& part) {
  const Message* spec = MessageAt(request, "node_group_spec");
  if (spec == nullptr) return {grpc::StatusCode::INVALID_ARGUMENT, "node_group_spec is required"};
  const std::string name = StringField(*spec, "name");
  if (name.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "node group name is required"};
  // Both parts are searched whichever one is being added to, because names are unique across them:
  // with a dashboards group "web" stored, adding an opensearch group "web" gives ALREADY_EXISTS.
  if (FindGroup(cluster, "opensearch", name) >= 0 || FindGroup(cluster, "dashboards", name) >= 0) {
    return {grpc::StatusCode::ALREADY_EXISTS, "node group " + name + " already exists"};
  }
  Message* holder = nullptr;
  const auto* groups = NodeGroups(cluster, part, &holder);
  if (groups == nullptr) return {grpc::StatusCode::INTERNAL, "no node groups in config." + part};
  // AddMessage appends an empty group at the end of the list and the spec's fields are then copied
  // into it. There is no step that takes it back, so nothing that can be refused may come after
  // this.
  CopySameNamedFields(*spec, holder->GetReflection()->AddMessage(holder, groups));
  return grpc::Status::OK;
}

// Only the given part is searched, so a name that belongs to a group of the other part gives
// NOT_FOUND.
grpc::Status DeleteGroup(const Message& request, Message* cluster, const std::string& part) {
  const std::string name = StringField(request, "name");
  const int at = FindGroup(cluster, part, name);
  if (at < 0) return NotFound(name);
  Message* holder = nullptr;
  const auto* groups = NodeGroups(cluster, part, &holder);
  const auto* r = holder->GetReflection();
  // Reflection can remove only the last element, so the group is first moved there by swaps with
  // its neighbours, which keeps the others in order. With groups a, b, c, d and at = 1 the list
  // becomes a, c, b, d, then a, c, d, b, and RemoveLast drops b.
  for (int i = at; i + 1 < r->FieldSize(*holder, groups); ++i) r->SwapElements(holder, groups, i, i + 1);
  r->RemoveLast(holder, groups);
  return grpc::Status::OK;
}

// Copies the masked fields from the request's node_group_spec into the stored group, all of them
// or none.
grpc::Status UpdateGroup(const Message& request, Message* cluster, const std::string& part) {
  const std::string name = StringField(request, "name");
  const int at = FindGroup(cluster, part, name);
  // The name is checked before the mask, so an unknown group gives NOT_FOUND even when the mask is
  // empty too.
  if (at < 0) return NotFound(name);
  const std::vector<std::string> paths = MaskPaths(request);
  if (paths.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "update_mask names no field"};
  // The empty spec of an absent one: every masked field is cleared.
  const auto* spec_field = request.GetDescriptor()->FindFieldByName("node_group_spec");
  // For an unset field GetMessage returns the type's default instance, not null, so the reference
  // can be used either way.
  const Message& spec = request.GetReflection()->GetMessage(request, spec_field);
  Message* holder = nullptr;
  const auto* groups = NodeGroups(cluster, part, &holder);
  // Changes go to a copy first, so that a bad path leaves the group as it was.
  Message* group = holder->GetReflection()->MutableRepeatedMessage(holder, groups, at);
  // New makes an empty message of the group's own type, without this code naming that type; the
  // unique_ptr frees it on the early return as well.
  std::unique_ptr<Message> changed(group->New());
  changed->CopyFrom(*group);
  // A path names a field that the spec and the group both have, through
  // singular messages.
  for (const auto& path : paths) {
    // The same path is read in the spec and written in the copy. For a mask of one good path and
    // then a bad one, the first lands in the copy only, and the return here discards it.
    if (!CopyPath(spec, path, changed.get(), path)) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "unknown field path " + path};
    }
  }
  // Every path has been applied by now, so this is the one write to the stored group.
  group->CopyFrom(*changed);
  return grpc::Status::OK;
}

// A request without config_spec, or without elasticsearch_spec inside it, is no error: what the
// spec does give is copied and the rest of the cluster is left alone.
grpc::Status ElasticsearchConfigFromSpec(const Message& request, Message* cluster) {
  const Message* spec = MessageAt(request, "config_spec");
  if (spec == nullptr) return grpc::Status::OK;
  Message* config = MutableMessageAt(cluster, "config");
  CopyField(*spec, config, "version");
  CopyField(*spec, config, "edition");
  const Message* es = MessageAt(*spec, "elasticsearch_spec");
  if (es == nullptr) return grpc::Status::OK;
  Message* target = MutableMessageAt(config, "elasticsearch");
  CopyField(*es, target, "plugins");
  for (const char* node : {"data_node", "master_node"}) {
    // A node kind is written only if the spec has it, and of its fields only resources goes over
    // by this copy.
    if (const Message* given = MessageAt(*es, node)) CopyField(*given, MutableMessageAt(target, node), "resources");
  }
  if (const Message* data = MessageAt(*es, "data_node")) {
    // User settings are taken from the data node alone. In the spec they are plain settings, in
    // the stored cluster a set with two views, hence SettingsInto and not a field copy.
    if (const Message* settings = MessageAt(*data, "elasticsearch_config_7")) {
      SettingsInto(*settings, MutableMessageAt(target, "data_node.elasticsearch_config_set_7"));
    }
  }
  return grpc::Status::OK;
}

// Unlike the Elasticsearch function, a missing opensearch_spec does not end the work early, since
// dashboards_spec beside it must still be looked at.
grpc::Status OpenSearchConfigFromSpec(const Message& request, Message* cluster) {
  const Message* spec = MessageAt(request, "config_spec");
  if (spec == nullptr) return grpc::Status::OK;
  Message* config = MutableMessageAt(cluster, "config");
  CopyField(*spec, config, "version");
  CopyField(*spec, config, "access");
  if (const Message* os = MessageAt(*spec, "opensearch_spec")) {
    Message* target = MutableMessageAt(config, "opensearch");
    CopyField(*os, target, "plugins");
    // The groups land in config.opensearch.node_groups, and the dashboards ones below in
    // config.dashboards.node_groups, which is where FindGroup later looks for them by name.
    CopyShaped(*os, "node_groups", target, "node_groups");
    if (const Message* settings = MessageAt(*os, "opensearch_config_2")) {
      SettingsInto(*settings, MutableMessageAt(target, "opensearch_config_set_2"));
    }
  }
  if (const Message* dashboards = MessageAt(*spec, "dashboards_spec")) {
    CopyShaped(*dashboards, "node_groups", MutableMessageAt(config, "dashboards"), "node_groups");
  }
  return grpc::Status::OK;
}

// An effect row holds a plain function of request and cluster, with no place for the part, so this
// wrapper and the five after it each fix the part for one method.
grpc::Status AddOpenSearchNodeGroup(const Message& request, Message* cluster) {
  return AddGroup(request, cluster, "opensearch");
}
grpc::Status AddDashboardsNodeGroup(const Message& request, Message* cluster) {
  return AddGroup(request, cluster, "dashboards");
}
grpc::Status UpdateOpenSearchNodeGroup(const Message& request, Message* cluster) {
  return UpdateGroup(request, cluster, "opensearch");
}
grpc::Status UpdateDashboardsNodeGroup(const Message& request, Message* cluster) {
  return UpdateGroup(request, cluster, "dashboards");
}
grpc::Status DeleteOpenSearchNodeGroup(const Message& request, Message* cluster) {
  return DeleteGroup(request, cluster, "opensearch");
}
grpc::Status DeleteDashboardsNodeGroup(const Message& request, Message* cluster) {
  return DeleteGroup(request, cluster, "dashboards");
}

// These are macros so that the prefix joins the literal after it at compile time: ES "Host" is the
// single string "zarvok.cloud.mdb.elasticsearch.v1.Host". They are undefined again at the end.
#define ES "zarvok.cloud.mdb.elasticsearch.v1."
#define OS "zarvok.cloud.mdb.opensearch.v1."

// Create and Restore share one function because it looks only at the request's config_spec, which
// it finds by name.
constexpr Effect kElasticsearchEffects[] = {
    {ES "ClusterService.Create", Change::kCustom, "", "", ElasticsearchConfigFromSpec},
    {ES "ClusterService.Create", Change::kSet, "status", "RUNNING"},
    {ES "ClusterService.Restore", Change::kCustom, "", "", ElasticsearchConfigFromSpec},
    {ES "ClusterService.Restore", Change::kSet, "status", "RUNNING"},
};

// Each node-group method needs its own row here; a wrapper without one is not reached through this
// table.
constexpr Effect kOpenSearchEffects[] = {
    {OS "ClusterService.Create", Change::kCustom, "", "", OpenSearchConfigFromSpec},
    {OS "ClusterService.Create", Change::kSet, "status", "RUNNING"},
    {OS "ClusterService.Restore", Change::kCustom, "", "", OpenSearchConfigFromSpec},
    {OS "ClusterService.Restore", Change::kSet, "status", "RUNNING"},
    {OS "ClusterService.AddOpenSearchNodeGroup", Change::kCustom, "", "", AddOpenSearchNodeGroup},
    {OS "ClusterService.UpdateOpenSearchNodeGroup", Change::kCustom, "", "", UpdateOpenSearchNodeGroup},
    {OS "ClusterService.DeleteOpenSearchNodeGroup", Change::kCustom, "", "", DeleteOpenSearchNodeGroup},
    {OS "ClusterService.AddDashboardsNodeGroup", Change::kCustom, "", "", AddDashboardsNodeGroup},
    {OS "ClusterService.UpdateDashboardsNodeGroup", Change::kCustom, "", "", UpdateDashboardsNodeGroup},
    {OS "ClusterService.DeleteDashboardsNodeGroup", Change::kCustom, "", "", DeleteDashboardsNodeGroup},
};

constexpr std::string_view kElasticsearchMakers[] = {ES "ClusterService.Restore"};
constexpr std::string_view kOpenSearchMakers[] = {OS "ClusterService.Restore"};

// Both engines' clusters are started, stopped and moved alike, list their
// backups and serve their logs.
constexpr std::string_view kVerbs[] = {"Start", "Stop", "Move", "ListBackups", "StreamLogs", "ListLogs"};


// Hosts that are added and deleted, not changed.
constexpr PartKind ElasticsearchHosts() {
  // Starts from the common host row and blanks one method by its position. The index depends on
  // the order of methods in Hosts: if that order changes, another method would be blanked here.
  PartKind kind = Hosts(ES "ClusterService", ES "Host");
  kind.methods[3] = {};
  return kind;
}

// These parts all have ClusterService as their owner service, though extensions, users and auth
// providers are served by services of their own. Auth providers have methods for a list
// ("providers") and for a single one ("provider"), so two entries change and two delete.
constexpr PartKind kElasticsearchParts[] = {
    ElasticsearchHosts(),
    {.service = ES "ExtensionService",
     .type = ES "Extension",
     .owner_service = ES "ClusterService",
     .name_field = "extension_id",
     .methods = {{{"Get", PartVerb::kGet},
                  {"List", PartVerb::kList},
                  {"Create", PartVerb::kCreate},
                  {"Update", PartVerb::kUpdate, "", "active"},
                  {"Delete", PartVerb::kDelete}}},
     .defaults = {{{"active", "true"}, {"version", "1"}}},
     .generated_name = "extension-{n}",
     .part_name = "id"},
    {.service = ES "UserService",
     .type = ES "User",
     .owner_service = ES "ClusterService",
     .name_field = "user_name",
     .methods = {{{"Get", PartVerb::kGet},
                  {"List", PartVerb::kList},
                  {"Create", PartVerb::kCreate, "user_spec"},
                  {"Update", PartVerb::kUpdate},
                  {"Delete", PartVerb::kDelete}}}},
    {.service = ES "AuthService",
     .type = ES "AuthProvider",
     .owner_service = ES "ClusterService",
     .name_field = "name",
     .methods = {{{"ListProviders", PartVerb::kList},
                  {"GetProvider", PartVerb::kGet},
                  {"AddProviders", PartVerb::kCreate, "providers"},
                  {"UpdateProviders", PartVerb::kReplace, "providers"},
                  {"DeleteProviders", PartVerb::kDelete, "provider_names"},
                  {"UpdateProvider", PartVerb::kUpdate, "provider"},
                  {"DeleteProvider", PartVerb::kDelete}}}},
};

// ListHosts is the only host method, so hosts cannot be added or deleted through this table.
constexpr PartKind kOpenSearchParts[] = {
    {.service = OS "ClusterService",
     .type = OS "Host",
     .owner_service = OS "ClusterService",
     .name_field = "host_name",
     .methods = {{{"ListHosts", PartVerb::kList}}}},
};

}  // namespace

// The row is a compile-time constant with static storage, so the reference stays valid for the
// whole program and does not depend on the order in which files are initialised.
const EngineRow& ElasticsearchEngine() {
  static constexpr EngineRow kRow = {
      .name = "elasticsearch",
      .cluster_service = ES "ClusterService",
      .verbs = kVerbs,
      .parts = kElasticsearchParts,
      .effects = kElasticsearchEffects,
      .makers = kElasticsearchMakers,
      .backups = {.cluster_service = ES "ClusterService", .backup_service = ES "BackupService"},
  };
  return kRow;
}

const EngineRow& OpenSearchEngine() {
  static constexpr EngineRow kRow = {
      .name = "opensearch",
      .cluster_service = OS "ClusterService",
      .verbs = kVerbs,
      .parts = kOpenSearchParts,
      .effects = kOpenSearchEffects,
      .makers = kOpenSearchMakers,
      .backups = {.cluster_service = OS "ClusterService", .backup_service = OS "BackupService"},
  };
  return kRow;
}

#undef OS
#undef ES

}  // namespace tests::testcloud
