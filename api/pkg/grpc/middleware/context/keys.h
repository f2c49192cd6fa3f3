// The tag keys that enrich a call's context with what it was authorised
// for; constants, read by nothing in the tool yet.
#pragma once

#include "api/pkg/insight/tag/key.h"

namespace api::grpc::middleware::context {

inline constexpr api::insight::tag::Key kAuthPermissionKey = api::insight::tag::NewMustKey("auth.permission");
inline constexpr api::insight::tag::Key kAuthResourcesKey = api::insight::tag::NewMustKey("auth.resources");
inline constexpr api::insight::tag::Key kAuthSubjectKey = api::insight::tag::NewMustKey("auth.subject");

}  // namespace api::grpc::middleware::context
