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
};

struct PartMethod {
  std::string_view method;  // the bare name, of the kind's service
  PartVerb verb = PartVerb::kGet;
  // kCreate: the request's spec field, singular or repeated ("database_spec", "host_specs").
  // kUpdate: empty, or a repeated field of changes that each name their part
  //   by the kind's name field and carry their own update_mask ("update_host_specs").
  // kDelete: empty, or a repeated string field of names ("host_names").
  // kGrant, kRevoke: the request's grant: a message holding the key field
  //   (and lists of values, such as roles), or the key itself as a string.
  std::string_view field = {};
  // kGrant, kRevoke: the part's repeated field of grants, and the field of a
  // grant that tells one from another.
  std::string_view list = {};
  std::string_view key = {};
};

// A request of the owner's service whose repeated spec field makes parts of
// the cluster it makes ({"Create", "host_specs"}).
struct OwnerSpecs {
  std::string_view method;
  std::string_view field;
};

// A field of a spec or request kept under another name in the part
// ({"config_spec", "config"}); a message of the same shape is copied field by field.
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
  std::array<OwnerSpecs, 2> with_owner = {};
  std::array<PartRename, 4> renames = {};
  std::array<PartValue, 4> defaults = {};
  PartValue first = {};  // set on the first part of a cluster instead of a default of that field
  // The name of a part whose spec has none: "{n}" the part's number within
  // the cluster, "{owner}" the cluster's id ("host-{n}.{owner}").
  std::string_view generated_name = {};
  std::string_view owner_field = "cluster_id";  // of the requests and of the part
  std::string_view part_name = "name";          // the part's own name field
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
                         const std::string& field, std::vector<const google::protobuf::Message*>* made);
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
