/*
 * Describes one service as constant tables plus an install hook for what the tables do not
 * express. The effect rows tie a method to a change of the stored resource, and the part rows tie
 * list methods to items kept under a cluster. The Create observer derives subclusters and hosts
 * from the request's spec once the cluster has its id. The Delete observer finds the subclusters
 * again by the cluster id written into them.
 */
#include "tests/testcloud/dataproc_engine.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/managed_cluster.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

// A macro rather than a constant, because only adjacent string literals join at compile time, and
// the joined names have to sit in constexpr tables.
#define DP "zarvok.cloud.dataproc.v1."
constexpr char kClusterService[] = DP "ClusterService";
constexpr char kSubclusterService[] = DP "SubclusterService";

constexpr Effect kEffects[] = {
    {DP "ClusterService.Create", Change::kSet, "status", "RUNNING"},
    {DP "ClusterService.Create", Change::kSet, "health", "ALIVE"},
    {DP "ClusterService.Create", Change::kCustom, "", "", ConfigFromSpec},
    {DP "ClusterService.Update", Change::kCustom, "", "", UpdateConfigFromSpec},
    {DP "ClusterService.Start", Change::kSet, "status", "RUNNING"},
    {DP "ClusterService.Stop", Change::kSet, "status", "STOPPED"},
    {DP "JobService.Create", Change::kSet, "status", "DONE"},
    {DP "JobService.Cancel", Change::kSet, "status", "CANCELLED"},
};

constexpr PartKind kParts[] = {
    {.service = kClusterService,
     .type = DP "Host",
     .owner_service = kClusterService,
     .name_field = "host_name",
     .methods = {{{"ListHosts", PartVerb::kList}}}},
    {.service = kClusterService,
     .type = DP "UILink",
     .owner_service = kClusterService,
     .name_field = "name",
     .methods = {{{"ListUILinks", PartVerb::kList}}}},
};

std::unique_ptr<gp::Message> New(const char* type) {
  const gp::Message* prototype = pkg::protoregistry::Prototype(type);
  if (prototype == nullptr) std::abort();  // the program lacks its own schema
  return std::unique_ptr<gp::Message>(prototype->New());
}

// An enum field takes `value` as the name of an enum value, other fields take it as a string. The
// field and the enum value must exist in the schema; numeric fields such as seconds are set
// through reflection directly.
void Set(gp::Message* m, const char* field, const std::string& value) {
  const gp::FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(field);
  if (f->enum_type() != nullptr) {
    m->GetReflection()->SetEnumValue(m, f, f->enum_type()->FindValueByName(value)->number());
  } else {
    m->GetReflection()->SetString(m, f, value);
  }
}

void Install(TestCloud& cloud, ClusterParts& parts) {
  // The spec's subclusters, "subcluster-<n>-<cluster id>", and their hosts,
  // "host-<n>-<subcluster id>", with the subcluster's role.
  cloud.AddObserver("/" DP "ClusterService/Create", [&cloud, &parts](const RecordedCall& call, Reply& reply,
                                                                     grpc::Status& status) {
    // Nothing is built for a failed create, nor without a reply to take the new cluster's id from.
    if (!status.ok() || reply.messages.empty()) return;
    auto cluster = PackedResponse(*reply.messages.front());
    const gp::Message* spec = MessageAt(call.request(), "config_spec");
    if (cluster == nullptr || spec == nullptr) return;
    const std::string cluster_id = StringField(*cluster, "id");
    const gp::FieldDescriptor* specs = spec->GetDescriptor()->FindFieldByName("subclusters_spec");
    for (int i = 0; i < spec->GetReflection()->FieldSize(*spec, specs); ++i) {
      const gp::Message& one = spec->GetReflection()->GetRepeatedMessage(*spec, specs, i);
      auto subcluster = New(DP "Subcluster");
      // The copy comes first, so that the ids set below win over anything copied from the spec.
      CopySameNamedFields(one, subcluster.get());
      // Numbers start at 1: the second spec of cluster "c1" gives "subcluster-2-c1", whose first
      // host is "host-1-subcluster-2-c1".
      const std::string id = "subcluster-" + std::to_string(i + 1) + "-" + cluster_id;
      Set(subcluster.get(), "id", id);
      Set(subcluster.get(), "cluster_id", cluster_id);
      gp::Message* at = MutableMessageAt(subcluster.get(), "created_at");
      at->GetReflection()->SetInt64(at, at->GetDescriptor()->FindFieldByName("seconds"), std::time(nullptr));
      const auto* count = one.GetDescriptor()->FindFieldByName("hosts_count");
      const auto* role = one.GetDescriptor()->FindFieldByName("role");
      // A host count of zero leaves the subcluster without hosts.
      for (int64_t h = 1; h <= one.GetReflection()->GetInt64(one, count); ++h) {
        auto host = New(DP "Host");
        Set(host.get(), "name", "host-" + std::to_string(h) + "-" + id);
        Set(host.get(), "subcluster_id", id);
        Set(host.get(), "health", "ALIVE");
        // The role goes across as a number, so the spec's and the host's role fields have to agree
        // on their numbering.
        host->GetReflection()->SetEnumValue(host.get(), host->GetDescriptor()->FindFieldByName("role"),
                                            one.GetReflection()->GetEnumValue(one, role));
        parts.Put(cluster_id, *host);
      }
      // The message is moved away here and must not be used afterwards; the hosts above need only
      // the id string and the spec.
      cloud.Put(kSubclusterService, std::move(subcluster));
    }
  });
  cloud.AddObserver("/" DP "ClusterService/Delete", [&cloud](const RecordedCall& call, Reply&, grpc::Status& status) {
    if (!status.ok()) return;
    const std::string cluster_id = StringField(call.request(), "cluster_id");
    for (const auto& subcluster : cloud.Stored(kSubclusterService)) {
      if (StringField(*subcluster, "cluster_id") == cluster_id) {
        cloud.Remove(kSubclusterService, StringField(*subcluster, "id"));
      }
    }
  });
}

}  // namespace

const EngineRow& DataprocEngine() {
  // Static storage keeps the returned reference valid after the call, and each call returns the
  // same row.
  static constexpr EngineRow kRow = {
      .name = "dataproc",
      .parts = kParts,
      .effects = kEffects,
      .install = Install,
  };
  return kRow;
}

#undef DP

}  // namespace tests::testcloud
