/*
 * Registers handlers on the test cloud for serverless methods that need state beyond the resource
 * store. Install builds one shared object and wires four groups of handlers: container revisions,
 * gateway specifications, websocket connections and used networks. Tests seed connections and
 * networks through the Put methods and read back what handlers recorded through Sent and
 * Revisions. Whether a container or gateway exists is decided by the cloud's store, while the
 * extra data sits in vectors and a map guarded by mu_. That mutex is not recursive, so a handler
 * holding it must not call a method that locks it again.
 */
#include "tests/testcloud/serverless_handlers.h"

#include <google/protobuf/util/time_util.h>

#include <algorithm>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_answers.h"
#include "tests/testcloud/handler_sets.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/serverless/apigateway/v1/apigateway_service.pb.h"

namespace tests::testcloud {

namespace containers = ::zarvok::cloud::serverless::containers::v1;
namespace apigateway = ::zarvok::cloud::serverless::apigateway::v1;
namespace websocket = ::zarvok::cloud::serverless::apigateway::websocket::v1;
namespace fn = ::zarvok::cloud::serverless::functions::v1;
using google::protobuf::util::TimeUtil;

namespace {

// These names serve twice: as part of the method path a handler is registered under, and as the
// service that Stored looks a resource up in.
constexpr char kContainers[] = "zarvok.cloud.serverless.containers.v1.ContainerService";
constexpr char kGateways[] = "zarvok.cloud.serverless.apigateway.v1.ApiGatewayService";

// Gives the gRPC method path, "/" + service + "/" + method, so service "a.B" and method "Get" make
// "/a.B/Get".
std::string Path(const std::string& service, const std::string& method) { return "/" + service + "/" + method; }

grpc::Status NotFound(const std::string& what) { return {grpc::StatusCode::NOT_FOUND, what + " not found"}; }

}  // namespace

std::shared_ptr<ServerlessHandlers> ServerlessHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().serverless) return kept;
  // The constructor is private, so make_shared cannot be used. The Install steps run after
  // construction because shared_from_this needs a shared_ptr that already owns the object.
  std::shared_ptr<ServerlessHandlers> state(new ServerlessHandlers(cloud));
  state->functions = FunctionHandlers::Install(cloud);
  state->InstallRevisions();
  state->InstallGatewaySpecs();
  state->InstallConnections();
  state->InstallNetworks();
  return state;
}

void ServerlessHandlers::PutConnection(const Connection& connection) {
  std::lock_guard lock(mu_);
  // Ids are not checked for duplicates here; the lookups take the first match, so an earlier
  // connection hides a later one with the same id.
  connections_.push_back(connection);
}

std::vector<ServerlessHandlers::SendRequest> ServerlessHandlers::Sent() const {
  // The result is copied under the lock, so the caller's list stays unchanged while handlers go on
  // recording.
  std::lock_guard lock(mu_);
  return sent_;
}

void ServerlessHandlers::PutUsedNetwork(const UsedNetwork& network) {
  std::lock_guard lock(mu_);
  networks_.push_back(network);
}

void ServerlessHandlers::PutConnectedResource(const ConnectedResource& resource) {
  std::lock_guard lock(mu_);
  connected_.push_back(resource);
}

std::vector<ServerlessHandlers::Revision> ServerlessHandlers::Revisions() const {
  std::lock_guard lock(mu_);
  return revisions_;
}

bool ServerlessHandlers::Stored(const std::string& service, const std::string& id,
                                google::protobuf::Message* out) const {
  // Takes no lock on mu_, so it may be called with or without it held. On a miss `out` keeps its
  // old content.
  auto found = cloud_.Find(service, id);
  if (found) out->CopyFrom(*found);
  return found != nullptr;
}

void ServerlessHandlers::InstallRevisions() {
  // The handlers capture this shared pointer, so the state lives as long as any one of them does,
  // even if the test drops its own.
  auto self = shared_from_this();
  // The newest revision of a container, and the one rolled back to, is
  // active; the others are obsolete.
  auto activate = [](std::vector<Revision>& all, const std::string& container_id, const std::string& revision_id) {
    // Revisions of other containers are skipped. An id that is not in the list would leave the
    // whole container obsolete, so callers make sure the revision is there first.
    for (auto& r : all) {
      if (r.container_id() != container_id) continue;
      r.set_status(r.id() == revision_id ? Revision::ACTIVE : Revision::OBSOLETE);
    }
  };
  cloud_.SetHandler(Path(kContainers, "DeployRevision"), [self, activate](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<containers::DeployContainerRevisionRequest>(call.request());
    containers::Container container;
    // The container must exist before anything is recorded, so a refused deploy uses up no
    // revision number.
    if (!self->Stored(kContainers, req.container_id(), &container)) return NotFound("Container " + req.container_id());
    std::lock_guard lock(self->mu_);
    Revision r;
    CopySameNamedFields(req, &r);
    // The request calls the image `image_spec` and the revision calls it `image`, so a copy by
    // field name does not carry it over.
    if (req.has_image_spec()) CopySameNamedFields(req.image_spec(), r.mutable_image());
    // One counter serves all containers, which makes ids unique across them: a deploy to A then
    // one to B give "revision-1" and "revision-2". GetRevision relies on this when it searches by
    // id alone.
    r.set_id("revision-" + std::to_string(self->next_++));
    *r.mutable_created_at() = TimeUtil::GetCurrentTime();
    // The revision has to be in the list before activate runs, because activate only marks what it
    // finds there. After a second deploy, revision-2 is active and revision-1 obsolete.
    self->revisions_.push_back(r);
    activate(self->revisions_, r.container_id(), r.id());
    // `r` was copied into the list before activation and lacks the new status, so the answer uses
    // the stored element. The reference holds while the lock keeps others from growing the vector.
    const Revision& made = self->revisions_.back();
    containers::DeployContainerRevisionMetadata metadata;
    metadata.set_container_revision_id(made.id());
    return AnswerKeptOperation(self->cloud_, kContainers, made.container_id(), reply, metadata, made);
  });
  cloud_.SetHandler(Path(kContainers, "Rollback"), [self, activate](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<containers::RollbackContainerRequest>(call.request());
    containers::Container container;
    if (!self->Stored(kContainers, req.container_id(), &container)) return NotFound("Container " + req.container_id());
    {
      std::lock_guard lock(self->mu_);
      // Both ids must match, so a revision of another container is refused before any status has
      // changed.
      auto it = std::find_if(self->revisions_.begin(), self->revisions_.end(), [&](const Revision& r) {
        return r.id() == req.revision_id() && r.container_id() == req.container_id();
      });
      if (it == self->revisions_.end()) {
        return NotFound("Revision " + req.revision_id() + " of container " + req.container_id());
      }
      activate(self->revisions_, req.container_id(), req.revision_id());
    }
    // The store answers after the inner block has released mu_; this handler only adds the change
    // of statuses.
    return self->cloud_.AnswerFromStore(call.method, call, reply);
  });
  cloud_.SetHandler(Path(kContainers, "GetRevision"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<containers::GetContainerRevisionRequest>(call.request());
    std::lock_guard lock(self->mu_);
    for (const auto& r : self->revisions_) {
      if (r.id() != req.container_revision_id()) continue;
      reply.Add()->CopyFrom(r);
      return grpc::Status::OK;
    }
    return NotFound("Revision " + req.container_revision_id());
  });
  cloud_.SetHandler(Path(kContainers, "ListRevisions"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<containers::ListContainersRevisionsRequest>(call.request());
    // Works on a copy because Revisions locks mu_ itself; taking the lock here first would
    // deadlock. It also leaves mu_ free during the store lookups below.
    std::vector<Revision> all = self->Revisions(), matched;
    for (const auto& r : all) {
      bool in = r.container_id() == req.container_id();
      // A folder id replaces the container test instead of narrowing it. Revisions do not supply
      // the folder, so each one's container is looked up, and a revision whose container has left
      // the store does not match.
      if (req.has_folder_id()) {
        containers::Container container;
        in = self->Stored(kContainers, r.container_id(), &container) && container.folder_id() == req.folder_id();
      }
      if (in) matched.push_back(r);
    }
    return AnswerPage(call.request(), matched, "revisions", reply);
  });
}

void ServerlessHandlers::InstallGatewaySpecs() {
  auto self = shared_from_this();
  // A gateway keeps the specification it was made or last updated with.
  cloud_.SetHandler(Path(kGateways, "Create"), [self](const RecordedCall& call, Reply& reply) {
    // The store goes first because the gateway's id, the key of specs_, is known only from its
    // answer.
    grpc::Status st = self->cloud_.AnswerFromStore(call.method, call, reply);
    if (!st.ok() || reply.messages.empty()) return st;
    const auto req = RequestAs<apigateway::CreateApiGatewayRequest>(call.request());
    zarvok::cloud::operation::Operation op;
    op.CopyFrom(*reply.messages.back());
    apigateway::ApiGateway gateway;
    // UnpackTo fails when the operation does not carry an ApiGateway; then no specification is
    // kept and the store's answer still goes out.
    if (op.response().UnpackTo(&gateway)) {
      std::lock_guard lock(self->mu_);
      self->specs_[gateway.id()] = req.openapi_spec();
    }
    return st;
  });
  cloud_.SetHandler(Path(kGateways, "Update"), [self](const RecordedCall& call, Reply& reply) {
    grpc::Status st = self->cloud_.AnswerFromStore(call.method, call, reply);
    const auto req = RequestAs<apigateway::UpdateApiGatewayRequest>(call.request());
    const auto& paths = req.update_mask().paths();
    // An empty mask counts as naming every field. With the mask "name" alone, a specification in
    // the request is ignored and the kept one stays.
    const bool masked = paths.empty() || std::find(paths.begin(), paths.end(), "openapi_spec") != paths.end();
    // The specification changes only after the store has accepted the update, so a failed one
    // leaves the old text in place.
    if (st.ok() && req.has_openapi_spec() && masked) {
      std::lock_guard lock(self->mu_);
      self->specs_[req.api_gateway_id()] = req.openapi_spec();
    }
    return st;
  });
  // The text as it was given, whatever the format asked for.
  cloud_.SetHandler(Path(kGateways, "GetOpenapiSpec"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<apigateway::GetOpenapiSpecRequest>(call.request());
    apigateway::ApiGateway gateway;
    // The store decides whether the gateway exists. Entries in specs_ are not erased, so without
    // this check a deleted gateway's text would still be served.
    if (!self->Stored(kGateways, req.api_gateway_id(), &gateway)) return NotFound("ApiGateway " + req.api_gateway_id());
    std::lock_guard lock(self->mu_);
    apigateway::GetOpenapiSpecResponse out;
    out.set_api_gateway_id(req.api_gateway_id());
    // A gateway without a kept text, such as one put into the store without a Create call, gets an
    // OK answer with an empty specification.
    if (auto it = self->specs_.find(req.api_gateway_id()); it != self->specs_.end()) out.set_openapi_spec(it->second);
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
}

void ServerlessHandlers::InstallConnections() {
  auto self = shared_from_this();
  const std::string service = "zarvok.cloud.serverless.apigateway.websocket.v1.ConnectionService";
  // Callers hold mu_ for as long as they use the returned iterator, since another thread's
  // insertion or erasure could invalidate it.
  auto find = [](std::vector<Connection>& all, const std::string& id) {
    return std::find_if(all.begin(), all.end(), [&](const Connection& c) { return c.id() == id; });
  };
  cloud_.SetHandler(Path(service, "Get"), [self, find](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<websocket::GetConnectionRequest>(call.request());
    std::lock_guard lock(self->mu_);
    auto it = find(self->connections_, req.connection_id());
    if (it == self->connections_.end()) return NotFound("Connection " + req.connection_id());
    reply.Add()->CopyFrom(*it);
    return grpc::Status::OK;
  });
  cloud_.SetHandler(Path(service, "Send"), [self, find](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<websocket::SendToConnectionRequest>(call.request());
    std::lock_guard lock(self->mu_);
    if (find(self->connections_, req.connection_id()) == self->connections_.end()) {
      return NotFound("Connection " + req.connection_id());
    }
    // Recorded only once the connection is found, so Sent lists accepted requests alone, in the
    // order they took the lock.
    self->sent_.push_back(req);
    reply.Add()->CopyFrom(websocket::SendToConnectionResponse());
    return grpc::Status::OK;
  });
  cloud_.SetHandler(Path(service, "Disconnect"), [self, find](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<websocket::DisconnectRequest>(call.request());
    std::lock_guard lock(self->mu_);
    auto it = find(self->connections_, req.connection_id());
    if (it == self->connections_.end()) return NotFound("Connection " + req.connection_id());
    // Later calls for this id answer NOT_FOUND, unless the test put a second connection with the
    // same id, which then takes its place.
    self->connections_.erase(it);
    reply.Add()->CopyFrom(websocket::DisconnectResponse());
    return grpc::Status::OK;
  });
}

void ServerlessHandlers::InstallNetworks() {
  auto self = shared_from_this();
  const std::string service = "zarvok.cloud.serverless.functions.v1.NetworkService";
  cloud_.SetHandler(Path(service, "GetUsed"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::GetUsedNetworkRequest>(call.request());
    std::lock_guard lock(self->mu_);
    for (const auto& n : self->networks_) {
      if (n.network_id() != req.network_id()) continue;
      reply.Add()->CopyFrom(n);
      return grpc::Status::OK;
    }
    return NotFound("Used network " + req.network_id());
  });
  cloud_.SetHandler(Path(service, "ListUsed"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::ListUsedNetworksRequest>(call.request());
    std::vector<UsedNetwork> matched;
    {
      std::lock_guard lock(self->mu_);
      for (const auto& n : self->networks_) {
        // A cloud id, when set, decides alone. Otherwise the folder id is compared, and an unset
        // one reads as empty, matching just the networks without a folder.
        if (req.has_cloud_id() ? n.cloud_id() == req.cloud_id() : n.folder_id() == req.folder_id()) {
          matched.push_back(n);
        }
      }
    }
    return AnswerPage(call.request(), matched, "networks", reply);
  });
  cloud_.SetHandler(Path(service, "ListConnectedResources"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::ListConnectedResourcesRequest>(call.request());
    std::vector<ConnectedResource> matched;
    {
      std::lock_guard lock(self->mu_);
      for (const auto& r : self->connected_) {
        bool in = false;
        // The scope is a oneof, so one id at most is compared. With none set, the default leaves
        // `in` false and the answer is an empty page.
        switch (req.network_scope_case()) {
          case fn::ListConnectedResourcesRequest::kNetworkId:
            in = r.network_id() == req.network_id();
            break;
          case fn::ListConnectedResourcesRequest::kCloudId:
            in = r.resource_cloud_id() == req.cloud_id();
            break;
          case fn::ListConnectedResourcesRequest::kFolderId:
            in = r.resource_folder_id() == req.folder_id();
            break;
          default:
            break;
        }
        if (in) matched.push_back(r);
      }
    }
    return AnswerPage(call.request(), matched, "resources", reply);
  });
  // The clean-up is due at once.
  cloud_.SetHandler(Path(service, "TriggerUsedCleanup"), [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::TriggerUsedNetworkCleanupRequest>(call.request());
    std::lock_guard lock(self->mu_);
    // Iterates by reference so that the new time is kept in networks_ and shows in later GetUsed
    // and ListUsed answers. The network itself stays in the list.
    for (auto& n : self->networks_) {
      if (n.network_id() != req.network_id()) continue;
      *n.mutable_will_be_cleaned_up_at() = TimeUtil::GetCurrentTime();
      fn::TriggerUsedNetworkCleanupResponse out;
      *out.mutable_network_cleanup_time() = n.will_be_cleaned_up_at();
      reply.Add()->CopyFrom(out);
      return grpc::Status::OK;
    }
    return NotFound("Used network " + req.network_id());
  });
}

}  // namespace tests::testcloud
