#include "tests/testcloud/postgresql_engine.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <atomic>
#include <cctype>
#include <ctime>
#include <memory>
#include <string>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/fields.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

using Field = const gp::FieldDescriptor*;

#define PG "zarvok.cloud.mdb.postgresql.v1."
constexpr char kClusterService[] = PG "ClusterService";
constexpr char kBackupService[] = PG "BackupService";

constexpr char kSettingsOneof[] = "postgresql_config";
constexpr char kMemberPrefix[] = "postgresql_config_";

grpc::Status Invalid(const std::string& why) { return {grpc::StatusCode::INVALID_ARGUMENT, why}; }

void SetEnum(gp::Message* m, const char* field, const char* value) {
  Field f = m->GetDescriptor()->FindFieldByName(field);
  if (f == nullptr || f->enum_type() == nullptr) return;
  if (const auto* v = f->enum_type()->FindValueByName(value)) m->GetReflection()->SetEnumValue(m, f, v->number());
}

void SetNow(gp::Message* m, const char* field) {
  Field f = m->GetDescriptor()->FindFieldByName(field);
  if (f == nullptr || f->message_type() == nullptr) return;
  gp::Message* ts = m->GetReflection()->MutableMessage(m, f);
  ts->GetReflection()->SetInt64(ts, ts->GetDescriptor()->FindFieldByName("seconds"), std::time(nullptr));
}

// The settings member that a version text names: "15" postgresql_config_15,
// "14-1c" postgresql_config_14_1c, "9.6" postgresql_config_9_6.
std::string MemberOf(const std::string& version) {
  std::string key;
  for (char c : version) key += c == '-' || c == '.' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return kMemberPrefix + key;
}

// The settings member set in a container's oneof, or null.
Field SetMember(const gp::Message& m) {
  const auto* oneof = m.GetDescriptor()->FindOneofByName(kSettingsOneof);
  return oneof ? m.GetReflection()->GetOneofFieldDescriptor(m, oneof) : nullptr;
}

// A few defaults of a version's settings, where the version has them.
void FillDefaults(gp::Message* settings) {
  static constexpr std::pair<const char*, int64_t> kDefaults[] = {
      {"max_connections", 100}, {"shared_buffers", 134217728}, {"work_mem", 4194304}};
  for (const auto& [name, value] : kDefaults) {
    Field f = settings->GetDescriptor()->FindFieldByName(name);
    if (f == nullptr || f->message_type() == nullptr || f->message_type()->full_name() != "google.protobuf.Int64Value") {
      continue;
    }
    gp::Message* wrapper = settings->GetReflection()->MutableMessage(settings, f);
    wrapper->GetReflection()->SetInt64(wrapper, wrapper->GetDescriptor()->FindFieldByName("value"), value);
  }
}

// The settings in force: the defaults, then what the user set.
void Recompute(gp::Message* set) {
  const auto* d = set->GetDescriptor();
  const auto* r = set->GetReflection();
  gp::Message* effective = r->MutableMessage(set, d->FindFieldByName("effective_config"));
  effective->CopyFrom(r->GetMessage(*set, d->FindFieldByName("default_config")));
  effective->MergeFrom(r->GetMessage(*set, d->FindFieldByName("user_config")));
}

// Create and Restore: the cluster's config from the request's config_spec.
grpc::Status ClusterFromSpec(const gp::Message& request, gp::Message* cluster) {
  const gp::Message& spec = request.GetReflection()->GetMessage(request, request.GetDescriptor()->FindFieldByName("config_spec"));
  std::string version = StringField(spec, "version");
  Field given = SetMember(spec);
  if (version.empty() && given == nullptr) return Invalid("config_spec.version is required");
  const std::string member = version.empty() ? given->name() : MemberOf(version);
  if (given != nullptr && given->name() != member) {
    return Invalid("config_spec." + given->name() + " does not belong to version " + version);
  }
  gp::Message* config =
      cluster->GetReflection()->MutableMessage(cluster, cluster->GetDescriptor()->FindFieldByName("config"));
  Field set_field = config->GetDescriptor()->FindFieldByName(member);
  if (set_field == nullptr || set_field->containing_oneof() == nullptr) return Invalid("unknown version " + version);
  if (version.empty()) {
    version = member.substr(sizeof(kMemberPrefix) - 1);
    if (version == "9_6") version = "9.6";
    for (char& c : version) c = c == '_' ? '-' : c;
  }
  // Everything but the settings has the same name and type in both containers.
  for (int i = 0; i < spec.GetDescriptor()->field_count(); ++i) {
    Field f = spec.GetDescriptor()->field(i);
    if (f->containing_oneof() == nullptr && f->name() != "version") CopyShaped(spec, f->name(), config, f->name());
  }
  config->GetReflection()->SetString(config, config->GetDescriptor()->FindFieldByName("version"), version);
  gp::Message* set = config->GetReflection()->MutableMessage(config, set_field);
  FillDefaults(set->GetReflection()->MutableMessage(set, set->GetDescriptor()->FindFieldByName("default_config")));
  if (given != nullptr) CopyShaped(spec, given->name(), set, "user_config");
  Recompute(set);
  SetEnum(cluster, "status", "RUNNING");
  SetEnum(cluster, "health", "ALIVE");
  SetNow(cluster, "created_at");
  return grpc::Status::OK;
}

// Update: the store copies the mask's top-level fields; this checks every
// path and applies the config_spec ones below the cluster's config, those
// of the settings member onto its user settings.
grpc::Status UpdateClusterConfig(const gp::Message& request, gp::Message* cluster) {
  const std::vector<std::string> paths = MaskPaths(request);
  if (paths.empty()) return Invalid("update mask is empty");
  gp::Message* config =
      cluster->GetReflection()->MutableMessage(cluster, cluster->GetDescriptor()->FindFieldByName("config"));
  Field current = SetMember(*config);
  for (const std::string& path : paths) {
    const std::string head = path.substr(0, path.find('.'));
    if (request.GetDescriptor()->FindFieldByName(head) == nullptr) return Invalid("unknown field path " + path);
    if (head != "config_spec") continue;
    if (path == head) return Invalid("name the settings to change below config_spec");
    const std::string sub = path.substr(head.size() + 1);
    const std::string first = sub.substr(0, sub.find('.'));
    std::string to = "config." + sub;
    if (first.starts_with(kMemberPrefix)) {
      if (current == nullptr || current->name() != first) {
        return Invalid(path + ": the cluster runs version " + StringField(*config, "version"));
      }
      to = "config." + first + ".user_config" + sub.substr(first.size());
    }
    if (!CopyPath(request, path, cluster, to)) return Invalid("unknown field path " + path);
  }
  if (current != nullptr) Recompute(config->GetReflection()->MutableMessage(config, current));
  return grpc::Status::OK;
}

constexpr Effect kEffects[] = {
    {PG "ClusterService.Create", Change::kCustom, "", "", ClusterFromSpec},
    {PG "ClusterService.Restore", Change::kCustom, "", "", ClusterFromSpec},
    {PG "ClusterService.Update", Change::kCustom, "", "", UpdateClusterConfig},
    {PG "ClusterService.Start", Change::kSet, "status", "RUNNING"},
    {PG "ClusterService.Stop", Change::kSet, "status", "STOPPED"},
    {PG "ClusterService.Move", Change::kCopy, "folder_id", "destination_folder_id"},
    {PG "ClusterService.RescheduleMaintenance", Change::kCopy, "planned_operation.delayed_until", "delayed_until"},
};

constexpr std::string_view kMakers[] = {PG "ClusterService.Restore"};

constexpr ChildList kChildLists[] = {
    {PG "ClusterService.ListBackups", "cluster_id", "source_cluster_id"},
};

constexpr LogStreamRow kLogStreams[] = {{kPostgreSQLStreamLogs}};

constexpr PartKind kParts[] = {
    {.service = PG "DatabaseService",
     .type = PG "Database",
     .owner_service = kClusterService,
     .name_field = "database_name",
     .methods = {{{"Get", PartVerb::kGet},
                  {"List", PartVerb::kList},
                  {"Create", PartVerb::kCreate, "database_spec"},
                  {"Update", PartVerb::kUpdate},
                  {"Delete", PartVerb::kDelete}}},
     .with_owner = {{{"Create", "database_specs"}}},
     .renames = {{{"new_database_name", "name"}}}},
    {.service = PG "UserService",
     .type = PG "User",
     .owner_service = kClusterService,
     .name_field = "user_name",
     .methods = {{{"Get", PartVerb::kGet},
                  {"List", PartVerb::kList},
                  {"Create", PartVerb::kCreate, "user_spec"},
                  {"Update", PartVerb::kUpdate},
                  {"Delete", PartVerb::kDelete},
                  {"GrantPermission", PartVerb::kGrant, "permission", "permissions", "database_name"},
                  {"RevokePermission", PartVerb::kRevoke, "database_name", "permissions", "database_name"}}},
     .with_owner = {{{"Create", "user_specs"}}}},
    {.service = kClusterService,
     .type = PG "Host",
     .owner_service = kClusterService,
     .name_field = "host_name",
     .methods = {{{"ListHosts", PartVerb::kList},
                  {"AddHosts", PartVerb::kCreate, "host_specs"},
                  {"DeleteHosts", PartVerb::kDelete, "host_names"},
                  {"UpdateHosts", PartVerb::kUpdate, "update_host_specs"}}},
     .with_owner = {{{"Create", "host_specs"}, {"Restore", "host_specs"}}},
     .renames = {{{"config_spec", "config"}}},
     .defaults = {{{"health", "ALIVE"}, {"role", "REPLICA"}}},
     .first = {"role", "MASTER"},
     .generated_name = "host-{n}.{owner}"},
};

std::unique_ptr<gp::Message> New(const std::string& type) {
  const gp::Message* prototype = pkg::protoregistry::Prototype(type);
  if (prototype == nullptr) std::abort();  // the program lacks its own schema
  return std::unique_ptr<gp::Message>(prototype->New());
}

void SetString(gp::Message* m, const char* field, const std::string& value) {
  m->GetReflection()->SetString(m, m->GetDescriptor()->FindFieldByName(field), value);
}

void Install(TestCloud& cloud, ClusterParts& parts) {
  struct Preset {
    const char* id;
    int64_t cores;
    int64_t memory;
  };
  for (const Preset& p : {Preset{"preset-small", 2, int64_t{8} << 30}, Preset{"preset-medium", 4, int64_t{16} << 30}}) {
    auto preset = New(PG "ResourcePreset");
    SetString(preset.get(), "id", p.id);
    const auto* d = preset->GetDescriptor();
    for (const char* zone : {"zone-a", "zone-b"}) preset->GetReflection()->AddString(preset.get(), d->FindFieldByName("zone_ids"), zone);
    preset->GetReflection()->SetInt64(preset.get(), d->FindFieldByName("cores"), p.cores);
    preset->GetReflection()->SetInt64(preset.get(), d->FindFieldByName("memory"), p.memory);
    cloud.Put(PG "ResourcePresetService", std::move(preset));
  }

  // Backup makes a manual backup of the cluster, which BackupService keeps.
  auto backups = std::make_shared<std::atomic<int>>(0);
  cloud.AddObserver("/" PG "ClusterService/Backup", [&cloud, backups](const RecordedCall& call, Reply& reply,
                                                                        grpc::Status& status) {
    if (!status.ok()) return;
    const std::string cluster_id = StringField(call.request(), "cluster_id");
    auto cluster = cloud.Find(kClusterService, cluster_id);
    if (cluster == nullptr) return;
    auto backup = New(PG "Backup");
    const std::string id = "backup-" + std::to_string(++*backups);
    SetString(backup.get(), "id", id);
    SetString(backup.get(), "folder_id", StringField(*cluster, "folder_id"));
    SetString(backup.get(), "source_cluster_id", cluster_id);
    SetNow(backup.get(), "created_at");
    SetNow(backup.get(), "started_at");
    backup->GetReflection()->SetInt64(backup.get(), backup->GetDescriptor()->FindFieldByName("size"), int64_t{1} << 30);
    SetEnum(backup.get(), "type", "MANUAL");
    SetEnum(backup.get(), "method", "BASE");
    cloud.Put(kBackupService, std::move(backup));
    ChangeMetadata(reply.messages.front().get(), [&](gp::Message* m) { SetString(m, "backup_id", id); });
  });

  // A restore needs its backup, and without a folder of its own takes the backup's.
  cloud.AddObserver("/" PG "ClusterService/Restore", [&cloud](const RecordedCall& call, Reply& reply,
                                                                grpc::Status& status) {
    if (!status.ok()) return;
    auto cluster = reply.messages.empty() ? nullptr : PackedResponse(*reply.messages.front());
    if (cluster == nullptr) return;
    const std::string backup_id = StringField(call.request(), "backup_id");
    auto backup = cloud.Find(kBackupService, backup_id);
    if (backup == nullptr) {
      cloud.Remove(kClusterService, StringField(*cluster, "id"));
      reply.messages.clear();
      status = grpc::Status(grpc::StatusCode::NOT_FOUND, "Backup " + backup_id + " not found");
      return;
    }
    if (StringField(call.request(), "folder_id").empty()) {
      const std::string folder = StringField(*backup, "folder_id");
      cloud.Change(kClusterService, StringField(*cluster, "id"), [&](gp::Message* c) { SetString(c, "folder_id", folder); });
    }
  });

  // A failover promotes the named host, or the first replica.
  cloud.AddObserver("/" PG "ClusterService/StartFailover", [&parts](const RecordedCall& call, Reply&,
                                                                      grpc::Status& status) {
    if (!status.ok()) return;
    const std::string cluster_id = StringField(call.request(), "cluster_id");
    std::string target = StringField(call.request(), "host_name");
    if (target.empty()) {
      for (const auto& host : parts.Parts(cluster_id, PG "Host")) {
        const auto* role = host->GetDescriptor()->FindFieldByName("role");
        if (target.empty() && host->GetReflection()->GetEnum(*host, role)->name() == "REPLICA") {
          target = StringField(*host, "name");
        }
      }
    }
    if (target.empty()) return;
    parts.Change(cluster_id, PG "Host", [&](gp::Message* host) {
      SetEnum(host, "role", StringField(*host, "name") == target ? "MASTER" : "REPLICA");
    });
  });
}

}  // namespace

const EngineRow& PostgreSQLEngine() {
  static constexpr EngineRow kRow = {
      .name = "postgresql",
      .parts = kParts,
      .log_streams = kLogStreams,
      .effects = kEffects,
      .makers = kMakers,
      .child_lists = kChildLists,
      .install = Install,
  };
  return kRow;
}

#undef PG

}  // namespace tests::testcloud
