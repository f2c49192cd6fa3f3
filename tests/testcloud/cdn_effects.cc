/*
 * Carries the parts of CDN create and update requests that need reshaping over to the stored
 * messages. Each function copies the stored message into a typed one, recognises the request with
 * As and changes the copy. The copy is written back as the last step, so an unexpected request
 * type returns INTERNAL with the stored message unchanged.
 */
#include "tests/testcloud/cdn_effects.h"

#include <google/protobuf/message.h>

#include "zarvok/cloud/cdn/v1/origin_group_service.pb.h"
#include "zarvok/cloud/cdn/v1/origin_service.pb.h"
#include "zarvok/cloud/cdn/v1/resource_service.pb.h"

namespace tests::testcloud {

namespace cdn = zarvok::cloud::cdn::v1;

namespace {

// The request as a typed message, whichever of the two requests it is.
template <typename M>
bool As(const google::protobuf::Message& request, M* out) {
  // Must precede CopyFrom, which requires both sides to be of the same type. On a mismatch `out`
  // is untouched, so the caller can try the next type.
  if (request.GetDescriptor() != M::descriptor()) return false;
  out->CopyFrom(request);
  return true;
}

}  // namespace

grpc::Status OriginGroupFromRequest(const google::protobuf::Message& request, google::protobuf::Message* stored) {
  cdn::OriginGroup group;
  group.CopyFrom(*stored);
  cdn::CreateOriginGroupRequest create;
  cdn::UpdateOriginGroupRequest update;
  // Null means that the stored origins stay. Otherwise it points into `create` or `update`, which
  // therefore live as long as the function.
  const google::protobuf::RepeatedPtrField<cdn::OriginParams>* origins = nullptr;
  if (As(request, &create)) {
    // The field is a wrapper message, so an absent value can be told from an explicit false.
    if (create.has_use_next()) group.set_use_next(create.use_next().value());
    origins = &create.origins();
  } else if (As(request, &update)) {
    if (update.has_group_name()) group.set_name(update.group_name().value());
    if (update.has_use_next()) group.set_use_next(update.use_next().value());
    // A repeated field cannot tell absent from empty, so an update without origins keeps the
    // stored ones.
    if (update.origins_size() > 0) origins = &update.origins();
  } else {
    return {grpc::StatusCode::INTERNAL, "no origin group request: " + request.GetDescriptor()->full_name()};
  }
  if (origins != nullptr) {
    group.clear_origins();
    for (const cdn::OriginParams& params : *origins) {
      cdn::Origin* origin = group.add_origins();
      // The size already counts the new origin, so group 7 gets origins 7001, 7002 and so on.
      // Numbering starts over whenever the list is replaced.
      origin->set_id(group.id() * 1000 + group.origins_size());
      origin->set_origin_group_id(group.id());
      origin->set_source(params.source());
      origin->set_enabled(params.enabled());
      origin->set_backup(params.backup());
      if (params.has_meta()) *origin->mutable_meta() = params.meta();
    }
  }
  stored->CopyFrom(group);
  return grpc::Status::OK;
}

grpc::Status OriginFromRequest(const google::protobuf::Message& request, google::protobuf::Message* stored) {
  cdn::CreateOriginRequest create;
  if (!As(request, &create)) return {grpc::StatusCode::INTERNAL, "no origin request"};
  cdn::Origin origin;
  origin.CopyFrom(*stored);
  // An absent wrapper reads as false here, so leaving either field out turns it off.
  origin.set_enabled(create.enabled().value());
  origin.set_backup(create.backup().value());
  stored->CopyFrom(origin);
  return grpc::Status::OK;
}

grpc::Status CdnResourceFromRequest(const google::protobuf::Message& request, google::protobuf::Message* stored) {
  cdn::Resource resource;
  resource.CopyFrom(*stored);
  cdn::CreateResourceRequest create;
  cdn::UpdateResourceRequest update;
  // Null in any of these three means that the request leaves that part alone. Both request types
  // fill them, so the code that applies them is shared.
  const cdn::SecondaryHostnames* hostnames = nullptr;
  const google::protobuf::BoolValue* active = nullptr;
  const cdn::SSLTargetCertificate* certificate = nullptr;
  if (As(request, &create)) {
    // Another way of giving the origin leaves origin_group_id as the stored message had it.
    if (create.origin().origin_variant_case() == cdn::CreateResourceRequest::Origin::kOriginGroupId) {
      resource.set_origin_group_id(create.origin().origin_group_id());
    }
    if (create.has_secondary_hostnames()) hostnames = &create.secondary_hostnames();
    if (create.has_active()) active = &create.active();
    if (create.has_ssl_certificate()) certificate = &create.ssl_certificate();
  } else if (As(request, &update)) {
    if (update.has_origin_group_id()) resource.set_origin_group_id(update.origin_group_id().value());
    if (update.has_secondary_hostnames()) hostnames = &update.secondary_hostnames();
    if (update.has_active()) active = &update.active();
    if (update.has_ssl_certificate()) certificate = &update.ssl_certificate();
  } else {
    return {grpc::StatusCode::INTERNAL, "no resource request: " + request.GetDescriptor()->full_name()};
  }
  // Replaces the whole list; a message that is present but has no values clears it.
  if (hostnames != nullptr) *resource.mutable_secondary_hostnames() = hostnames->values();
  if (active != nullptr) resource.set_active(active->value());
  if (certificate != nullptr) {
    cdn::SSLCertificate* held = resource.mutable_ssl_certificate();
    held->set_type(certificate->type());
    // A certificate with a type is READY at once, with no issuing state in between.
    held->set_status(certificate->type() == cdn::SSL_CERTIFICATE_TYPE_UNSPECIFIED ? cdn::SSL_CERTIFICATE_STATUS_UNSPECIFIED
                                                                                   : cdn::READY);
    if (certificate->has_data()) {
      *held->mutable_data() = certificate->data();
    } else {
      // Without this, data of the former certificate would stay beside the new type.
      held->clear_data();
    }
  }
  stored->CopyFrom(resource);
  return grpc::Status::OK;
}

}  // namespace tests::testcloud
