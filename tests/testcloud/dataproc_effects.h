// How the test cloud keeps a data processing cluster's configuration: a new
// cluster's image version and Hadoop settings come from the request's config
// spec, and an update's mask paths below "config_spec.hadoop" change the
// stored cluster's Hadoop settings (the effect table's kCustom rows).
#pragma once

#include <grpcpp/support/status.h>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tests::testcloud {

// ClusterService.Create: config.version_id and config.hadoop from config_spec.
grpc::Status DataprocConfigFromSpec(const google::protobuf::Message& request, google::protobuf::Message* cluster);
// ClusterService.Update: each mask path "config_spec.hadoop[.<field>]" sets
// that field (all of them for the bare path) of config.hadoop from the request.
grpc::Status DataprocHadoopFromUpdate(const google::protobuf::Message& request, google::protobuf::Message* cluster);

}  // namespace tests::testcloud
