// The serverless services beyond plain CRUD, as the test cloud keeps them:
// the function service's versions, tags and scaling policies (through
// FunctionHandlers), container revisions deployed and rolled back, the
// OpenAPI specification a gateway was made or updated with, the websocket
// connections of gateways with the data sent down them, and the networks
// serverless resources use. Containers, gateways, proxies and triggers
// themselves are the store's (with the effect rows of operations.h), their
// access bindings the access-binding table's.
//
//   auto serverless = tests::testcloud::ServerlessHandlers::Install(*cloud);
//   serverless->PutConnection(connection);
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/function_handlers.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/serverless/apigateway/websocket/v1/connection_service.pb.h"
#include "zarvok/cloud/serverless/containers/v1/container_service.pb.h"
#include "zarvok/cloud/serverless/functions/v1/network_service.pb.h"

namespace tests::testcloud {

class ServerlessHandlers : public std::enable_shared_from_this<ServerlessHandlers> {
 public:
  using Connection = ::zarvok::cloud::serverless::apigateway::websocket::v1::Connection;
  using SendRequest = ::zarvok::cloud::serverless::apigateway::websocket::v1::SendToConnectionRequest;
  using UsedNetwork = ::zarvok::cloud::serverless::functions::v1::UsedNetwork;
  using ConnectedResource =
      ::zarvok::cloud::serverless::functions::v1::ListConnectedResourcesResponse::ConnectedResource;
  using Revision = ::zarvok::cloud::serverless::containers::v1::Revision;

  static std::shared_ptr<ServerlessHandlers> Install(TestCloud& cloud);

  // A websocket connection that Get, Send and Disconnect find.
  void PutConnection(const Connection& connection);
  // What Send received, in order.
  std::vector<SendRequest> Sent() const;
  // A used network and a resource connected to one.
  void PutUsedNetwork(const UsedNetwork& network);
  void PutConnectedResource(const ConnectedResource& resource);
  std::vector<Revision> Revisions() const;

  std::shared_ptr<FunctionHandlers> functions;

 private:
  explicit ServerlessHandlers(TestCloud& cloud) : cloud_(cloud) {}
  void InstallRevisions();
  void InstallGatewaySpecs();
  void InstallConnections();
  void InstallNetworks();
  // The stored resource of `service` with this id; false when there is none.
  bool Stored(const std::string& service, const std::string& id, google::protobuf::Message* out) const;

  TestCloud& cloud_;
  mutable std::mutex mu_;
  std::vector<Revision> revisions_;
  std::map<std::string, std::string> specs_;  // by gateway id
  std::vector<Connection> connections_;
  std::vector<SendRequest> sent_;
  std::vector<UsedNetwork> networks_;
  std::vector<ConnectedResource> connected_;
  int next_ = 1;
};

}  // namespace tests::testcloud
