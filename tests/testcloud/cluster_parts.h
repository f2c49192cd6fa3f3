// The parts of managed clusters in the test cloud: databases, users, hosts,
// shards, topics ... of any engine, kept in one store by kind, cluster and
// name, all by reflection. A kind is one row (PartKind): the service whose
// methods serve it, the stored message, the owner's service, the request
// field that names a part, the methods with what each does, and where a
// Create finds its parts. The cluster itself stays in the resource store;
// parts of an unknown cluster are NOT_FOUND, and a cluster's Delete drops its
// parts. Operations answer by their option (the part itself where it names
// the part's type) and are listed with the cluster's own.
//
//   {.service = "zarvok.cloud.mdb.x.v1.DatabaseService", .type = "zarvok.cloud.mdb.x.v1.Database",
//    .owner_service = "zarvok.cloud.mdb.x.v1.ClusterService", .name_field = "database_name",
//    .methods = {{{"Get", PartVerb::kGet}, {"List", PartVerb::kList}, {"Create", PartVerb::kCreate, "database_spec"},
//                 {"Delete", PartVerb::kDelete}}},
//    .with_owner = {{{"Create", "database_specs"}}}},
//
// A new engine adds such rows to its engine row (test_cloud_engines.h), not handlers.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <grpcpp/support/status.h>

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

enum class PartVerb {
  kGet,     // the part the request names
  kList,    // the cluster's parts, paged by page_size and page_token
  kCreate,  // parts from the request's spec field, one or a list
  kUpdate,  // the part the request names, changed by the request's update_mask (or its set fields)
  kDelete,  // the part the request names, or every one of a list of names
  kGrant,   // joins a grant to the part's list of grants
  kRevoke,  // takes a grant (or some of its values) from that list
  kAnswer,   // an operation answering the part the request names, unchanged (an export)
  kReplace,  // the cluster's parts become those of the request's spec field, all at once
};

struct PartMethod {
  std::string_view method;  // the bare name, of the kind's service
  PartVerb verb = PartVerb::kGet;
  // kCreate: the request's spec field, singular or repeated ("database_spec",
  //   "host_specs"); empty: the request itself is the spec (a restore of a
  //   database, named by its name field renamed to the part's).
  // kUpdate: empty, or a repeated field of changes that each name their part
  //   by the kind's name field and carry their own update_mask
  //   ("update_host_specs"), or a singular message that is the change (the
  //   part's new form without a mask), of the part the request names, else
  //   the one it names itself, under the request's mask (its paths with or
  //   without the field's name before them: "datasource").
  // kList: empty, or a field of the parts that must hold the value `key`
  //   (an enumeration value's name or a text: {"type", ..., "MASTER"}).
  // kDelete: empty, or a repeated string field of names ("host_names").
  // kGrant, kRevoke: the request's grant: a message holding the key field
  //   (and lists of values, such as roles), or the key itself as a string.
  std::string_view field = {};
  // kGrant, kRevoke: the part's repeated field of grants, and the field of a
  // grant that tells one from another.
  // kUpdate: a field the request always sets, whatever its value, where it
  // has no mask ({"Update", kUpdate, "", "active"}).
  // kCreate: where set, the service that must keep the resource whose id the
  // request's field `key` holds, NOT_FOUND otherwise (a restore's backup:
  // {"Restore", kCreate, "", "x.v1.BackupService", "backup_id"}).
  std::string_view list = {};
  std::string_view key = {};
};

// A request of the owner's service whose repeated spec field makes parts of
// the cluster it makes or names ({"Create", "host_specs"}), or that is itself
// the spec of one part (an empty field); `inherit` is a
// request field that the parts take where their spec leaves it unset
// ({"AddShard", "host_specs", "shard_name"}). Where `distinct`, the specs
// name parts that several may share: a spec that names none, or one made
// already, adds nothing (the shards that a create request's hosts name).
struct OwnerSpecs {
  std::string_view method;
  std::string_view field;
  std::string_view inherit = {};
  bool distinct = false;
};

// A field of a spec or request kept under another name in the part
// ({"config_spec", "config"}); a message of the same shape is copied field by
// field. An empty `to` keeps nothing of the field (a cluster's name, where
// the create request is its first shard's spec).
struct PartRename {
  std::string_view from;
  std::string_view to;
};

// A literal for a field of every new part ({"health", "ALIVE"}), as effect rows take them.
struct PartValue {
  std::string_view field;
  std::string_view value;
};

struct PartKind {
  std::string_view service;        // "package.Service" whose methods serve the kind
  std::string_view type;           // the stored message's full name
  std::string_view owner_service;  // the service whose stored resources own the parts
  std::string_view name_field;     // the request field naming one part ("database_name")
  std::array<PartMethod, 8> methods = {};
  std::array<OwnerSpecs, 4> with_owner = {};
  // A method of the owner's service that drops the parts whose `field`
  // equals its request's ({"DeleteShard", "shard_name"}: a shard's hosts).
  OwnerSpecs dropped_with = {};
  std::array<PartRename, 4> renames = {};
  std::array<PartValue, 4> defaults = {};
  PartValue first = {};  // set on the first part of a cluster instead of a default of that field
  // The name of a part whose spec has none: "{n}" the part's number within
  // the cluster, "{owner}" the cluster's id ("host-{n}.{owner}").
  std::string_view generated_name = {};
  std::string_view owner_field = "cluster_id";  // of the requests and of the part
  std::string_view part_name = "name";          // the part's own name field (a text or a 64-bit number)
};

class ClusterParts {
 public:
  // Serves the methods of each row on `cloud`, which must outlive the handlers.
  void Install(TestCloud& cloud, std::span<const PartKind> kinds);

  // Adds a part as a Create would (a seed); false for an unknown kind type.
  bool Put(const std::string& owner_id, const google::protobuf::Message& part);
  // Copies of the cluster's parts of one type, in the order they were made.
  std::vector<std::unique_ptr<google::protobuf::Message>> Parts(const std::string& owner_id,
                                                                const std::string& type) const;
  // Calls `change` with each of the cluster's parts of one type, in order;
  // false when it has none.
  bool Change(const std::string& owner_id, const std::string& type,
              const std::function<void(google::protobuf::Message* part)>& change);

 private:
  struct Kind;
  grpc::Status Serve(TestCloud& cloud, const Kind& kind, const PartMethod& pm, const RecordedCall& call,
                     Reply& reply);
  // Makes parts of `kind` from the specs of one field of `request`; mu_ is held.
  grpc::Status MakeParts(const Kind& kind, const std::string& owner_id, const google::protobuf::Message& request,
                         const std::string& field, std::vector<const google::protobuf::Message*>* made,
                     bool distinct = false);
  const Kind* KindOf(const std::string& type) const;
  static grpc::Status Grant(const PartMethod& pm, const google::protobuf::Message& request,
                            google::protobuf::Message* part);

  mutable std::mutex mu_;
  std::vector<std::shared_ptr<const Kind>> kinds_;
  // By kind type and owner id, in the order made.
  std::map<std::pair<std::string, std::string>, std::vector<std::unique_ptr<google::protobuf::Message>>> parts_;
  std::map<std::pair<std::string, std::string>, int> made_;  // parts ever made, for generated names
};

}  // namespace tests::testcloud
