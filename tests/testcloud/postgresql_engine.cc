/*
 * Describes PostgreSQL to the test cloud as one constant row of names, part kinds and backup
 * values, plus an install function for what the tables cannot express. The part kinds start from
 * the shared rows of part_rows.h and change only the slots where PostgreSQL differs. Install seeds
 * two resource presets and adds an observer that moves the master role between hosts after a
 * failover call. Messages are built and read by reflection, so a field is named by a string and a
 * wrong name shows up only at run time.
 */
#include "tests/testcloud/postgresql_engine.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <memory>
#include <string>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/part_rows.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

using Field = const gp::FieldDescriptor*;

// A macro rather than a constant, because adjacent string literals join at compile time: PG "Host"
// becomes one literal.
#define PG "zarvok.cloud.mdb.postgresql.v1."
constexpr char kClusterService[] = PG "ClusterService";

constexpr std::string_view kVerbs[] = {"Create", "Restore", "Update", "Start", "Stop", "Move", "RescheduleMaintenance",
    "ListBackups", "StreamLogs", "ListLogs"};

// Databases also renamed by an update.
constexpr PartKind PostgreSQLDatabases() {
  PartKind kind = Databases(PG "DatabaseService", PG "Database", kClusterService);
  // Databases fills slots 0 to 3 with Get, List, Create and Delete, so 4 is the next one. A method
  // added to that shared row would be overwritten here unless this index moves too.
  kind.methods[4] = {"Update", PartVerb::kUpdate};
  kind.renames = {{{"new_database_name", "name"}}};
  return kind;
}

// Hosts whose settings are kept as the host's config.
constexpr PartKind PostgreSQLHosts() {
  PartKind kind = Hosts(kClusterService, PG "Host", {"role", "MASTER"}, {"role", "REPLICA"});
  kind.renames = {{{"config_spec", "config"}}};
  return kind;
}

constexpr PartKind kParts[] = {
    PostgreSQLDatabases(),
    Users(PG "UserService", PG "User", kClusterService, "database_name"),
    PostgreSQLHosts(),
};

std::unique_ptr<gp::Message> New(const std::string& type) {
  const gp::Message* prototype = pkg::protoregistry::Prototype(type);
  if (prototype == nullptr) std::abort();  // the program lacks its own schema
  return std::unique_ptr<gp::Message>(prototype->New());
}

void SetString(gp::Message* m, const char* field, const std::string& value) {
  // The field must exist in the message and be a singular string, since the lookup result is
  // passed on unchecked.
  m->GetReflection()->SetString(m, m->GetDescriptor()->FindFieldByName(field), value);
}

// The observer keeps a reference to parts, which must therefore outlive any call the cloud still
// observes.
void Install(TestCloud& cloud, ClusterParts& parts) {
  struct Preset {
    const char* id;
    int64_t cores;
    int64_t memory;
  };
  // Memory is in bytes: 8 << 30 is 8589934592, or 8 GiB. The int64_t operand matters, as the
  // result does not fit a 32-bit int.
  for (const Preset& p : {Preset{"preset-small", 2, int64_t{8} << 30}, Preset{"preset-medium", 4, int64_t{16} << 30}}) {
    auto preset = New(PG "ResourcePreset");
    SetString(preset.get(), "id", p.id);
    const auto* d = preset->GetDescriptor();
    for (const char* zone : {"zone-a", "zone-b"}) preset->GetReflection()->AddString(preset.get(), d->FindFieldByName("zone_ids"), zone);
    preset->GetReflection()->SetInt64(preset.get(), d->FindFieldByName("cores"), p.cores);
    preset->GetReflection()->SetInt64(preset.get(), d->FindFieldByName("memory"), p.memory);
    cloud.Put(PG "ResourcePresetService", std::move(preset));
  }

  // A failover promotes the named host, or the first replica.
  cloud.AddObserver("/" PG "ClusterService/StartFailover", [&parts](const RecordedCall& call, Reply&,
                                                                      grpc::Status& status) {
    // A refused failover leaves the roles as they were.
    if (!status.ok()) return;
    const std::string cluster_id = StringField(call.request(), "cluster_id");
    std::string target = StringField(call.request(), "host_name");
    if (target.empty()) {
      for (const auto& host : parts.Parts(cluster_id, PG "Host")) {
        const auto* role = host->GetDescriptor()->FindFieldByName("role");
        // The test for an empty target keeps the first replica found, as the loop runs on through
        // the remaining hosts.
        if (target.empty() && host->GetReflection()->GetEnum(*host, role)->name() == "REPLICA") {
          target = StringField(*host, "name");
        }
      }
    }
    if (target.empty()) return;
    // Promotion and demotion happen in one pass. With h1 as MASTER, h2 and h3 as REPLICA and no
    // host_name given, the target is h2, so h2 is set to MASTER while h1 and h3 are set to
    // REPLICA.
    parts.Change(cluster_id, PG "Host", [&](gp::Message* host) {
      (void)Apply(Effect{"", Change::kSet, "role", StringField(*host, "name") == target ? "MASTER" : "REPLICA"}, *host, host);
    });
  });
}

}  // namespace

const EngineRow& PostgreSQLEngine() {
  // Static, so the returned reference stays valid for the whole program.
  static constexpr EngineRow kRow = {
      .name = "postgresql",
      .cluster_service = kClusterService,
      .verbs = kVerbs,
      .parts = kParts,
      .backups = {.cluster_service = kClusterService,
                  .backup_service = PG "BackupService",
                  .values = {{{"type", "MANUAL"}, {"method", "BASE"}}}},
      .install = Install,
  };
  return kRow;
}

#undef PG

}  // namespace tests::testcloud
