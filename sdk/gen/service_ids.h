// The endpoint id of each service, which the schemas do not carry: the id
// under which the endpoint list names the service's address. A row keys a
// proto package or "package.Service"; the longest matching key wins, so a
// service can differ from the rest of its package. A new service family is a
// row here (header-only: the protoc plugin reads it too).
#pragma once

#include <string_view>

namespace sdk::gen {

struct ServiceIdRow {
  std::string_view key;  // proto package, or package + "." + service
  std::string_view service_id;
};

inline constexpr ServiceIdRow kServiceIds[] = {
    {"zarvok.cloud.apploadbalancer", "alb"},
    {"zarvok.cloud.backup", "backup"},
    {"zarvok.cloud.cdn", "cdn"},
    {"zarvok.cloud.certificatemanager", "certificate-manager"},
    {"zarvok.cloud.compute", "compute"},
    {"zarvok.cloud.containerregistry", "container-registry"},
    {"zarvok.cloud.dns", "dns"},
    {"zarvok.cloud.endpoint", "endpoint"},
    {"zarvok.cloud.iam", "iam"},
    {"zarvok.cloud.k8s", "managed-kubernetes"},
    {"zarvok.cloud.kms", "kms"},
    {"zarvok.cloud.loadbalancer", "load-balancer"},
    {"zarvok.cloud.logging", "logging"},
    {"zarvok.cloud.mdb.clickhouse", "managed-clickhouse"},
    {"zarvok.cloud.mdb.kafka", "managed-kafka"},
    {"zarvok.cloud.mdb.mongodb", "managed-mongodb"},
    {"zarvok.cloud.mdb.mysql", "managed-mysql"},
    {"zarvok.cloud.mdb.postgresql", "managed-postgresql"},
    {"zarvok.cloud.mdb.redis", "managed-redis"},
    {"zarvok.cloud.operation", "operation"},
    {"zarvok.cloud.organizationmanager", "organization-manager"},
    {"zarvok.cloud.resourcemanager", "resource-manager"},
    {"zarvok.cloud.safebin", "safebin"},
    {"zarvok.cloud.safebin.v1.PayloadService", "safebin-payload"},
    // The schemas that the program's own tests use.
    {"zarvok.cloud.sample", "sample"},
    {"zarvok.cloud.storage", "storage-api"},
    {"zarvok.cloud.vpc", "vpc"},
    {"zarvok.cloud.zvdb", "zvdb"},
};

// The id for a service, by its proto package and name; empty when no row matches.
constexpr std::string_view ServiceIdFor(std::string_view package, std::string_view service) {
  std::string_view best_key, best_id;
  for (const auto& row : kServiceIds) {
    std::string_view k = row.key;
    bool package_match = package == k || (package.size() > k.size() && package.substr(0, k.size()) == k &&
                                          package[k.size()] == '.');
    bool service_match = k.size() == package.size() + 1 + service.size() && k.substr(0, package.size()) == package &&
                         k[package.size()] == '.' && k.substr(package.size() + 1) == service;
    if ((package_match || service_match) && k.size() > best_key.size()) {
      best_key = k;
      best_id = row.service_id;
    }
  }
  return best_id;
}

}  // namespace sdk::gen
