/*
 * Copies configuration from a create or update request into the cluster message by field path,
 * through reflection, and reports a path that cannot be copied as an error status.
 */
#include "tests/testcloud/dataproc_effects.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <string>
#include <string_view>

#include "tests/testcloud/fields.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

constexpr std::string_view kSpecHadoop = "config_spec.hadoop";

}  // namespace

grpc::Status DataprocConfigFromSpec(const gp::Message& request, gp::Message* cluster) {
  for (const char* field : {"version_id", "hadoop"}) {
    if (MessageAt(request, "config_spec") == nullptr) break;
    if (!CopyPath(request, std::string("config_spec.") + field, cluster, std::string("config.") + field)) {
      return {grpc::StatusCode::INTERNAL, "no config." + std::string(field) + " in the cluster"};
    }
  }
  return grpc::Status::OK;
}

grpc::Status DataprocHadoopFromUpdate(const gp::Message& request, gp::Message* cluster) {
  for (const std::string& path : MaskPaths(request)) {
    // The byte after the prefix must end the path or be a dot: "config_spec.hadoop.x" passes and
    // becomes "config.hadoop.x", while "config_spec.hadoop_x" is skipped without an error, as are
    // mask paths for other fields.
    if (!path.starts_with(kSpecHadoop) || (path.size() > kSpecHadoop.size() && path[kSpecHadoop.size()] != '.')) {
      continue;
    }
    const std::string to = "config.hadoop" + path.substr(kSpecHadoop.size());
    if (!CopyPath(request, path, cluster, to)) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "unknown update path " + path};
    }
  }
  return grpc::Status::OK;
}

}  // namespace tests::testcloud
