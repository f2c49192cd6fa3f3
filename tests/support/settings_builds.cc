/*
 * Sets a cluster's fields by name through reflection, and asks the generated pool which settings
 * files it has built without causing a build itself.
 */
#include "tests/support/settings_builds.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdlib>

#include "pkg/protoregistry/registry.h"

namespace oru::testing {

std::unique_ptr<google::protobuf::Message> PostgresqlCluster15() {
  const auto* prototype = pkg::protoregistry::Prototype("zarvok.cloud.mdb.postgresql.v1.Cluster");
  if (prototype == nullptr) std::abort();  // the program lacks its own schemas
  std::unique_ptr<google::protobuf::Message> cluster(prototype->New());
  const auto* r = cluster->GetReflection();
  r->SetString(cluster.get(), cluster->GetDescriptor()->FindFieldByName("name"), "pg-1");
  google::protobuf::Message* config = r->MutableMessage(cluster.get(), cluster->GetDescriptor()->FindFieldByName("config"));
  // Called for its effect alone: MutableMessage creates the submessage and marks it present, so a
  // walk finds a set, though empty, field to enter.
  config->GetReflection()->MutableMessage(config, config->GetDescriptor()->FindFieldByName("postgresql_config_15"));
  return cluster;
}

std::string BuiltSettingsFiles() {
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  const std::string dir = "zarvok/cloud/mdb/postgresql/v1/config/";
  auto built = [&](const char* version) {
    // A lookup such as FindFileByName would build the file on demand and so change the answer.
    return pool->InternalIsFileLoaded(dir + "postgresql" + version + ".proto") ? "1" : "0";
  };
  return std::string("built 15: ") + built("15") + ", 10: " + built("10") + ", 16: " + built("16");
}

}  // namespace oru::testing
