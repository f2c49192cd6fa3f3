// What the Elasticsearch and OpenSearch cluster services do to a stored
// cluster beyond what a plain effect row can say: a new cluster's
// configuration made from its create or restore specification, and the
// OpenSearch node groups, which live inside the cluster's configuration
// (config.opensearch.node_groups and config.dashboards.node_groups) and are
// added, changed by their update mask and removed one at a time. Node-group
// names are unique within a cluster across both parts.
#pragma once

#include <grpcpp/support/status.h>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tests::testcloud::search_effects {

using google::protobuf::Message;

grpc::Status ElasticsearchConfigFromSpec(const Message& request, Message* cluster);
grpc::Status OpenSearchConfigFromSpec(const Message& request, Message* cluster);

grpc::Status AddOpenSearchNodeGroup(const Message& request, Message* cluster);
grpc::Status AddDashboardsNodeGroup(const Message& request, Message* cluster);
grpc::Status UpdateOpenSearchNodeGroup(const Message& request, Message* cluster);
grpc::Status UpdateDashboardsNodeGroup(const Message& request, Message* cluster);
grpc::Status DeleteOpenSearchNodeGroup(const Message& request, Message* cluster);
grpc::Status DeleteDashboardsNodeGroup(const Message& request, Message* cluster);

}  // namespace tests::testcloud::search_effects
