// The tag keys and measures of gRPC calls: constants and measures made on
// first use, so they cost nothing at start-up. Nothing in the tool records,
// propagates or reads them yet.
#pragma once

#include <array>

#include "api/pkg/insight/stats/measure.h"
#include "api/pkg/insight/tag/key.h"

namespace api::grpc::middleware::insight {

using api::insight::tag::NewMustKey;

inline constexpr api::insight::tag::Key kSystemKey = NewMustKey("system");
inline constexpr api::insight::tag::Key kGrpcTypeKey = NewMustKey("grpc_type");
inline constexpr api::insight::tag::Key kGrpcServiceKey = NewMustKey("grpc_service");
inline constexpr api::insight::tag::Key kGrpcMethodKey = NewMustKey("grpc_method");
inline constexpr api::insight::tag::Key kGrpcCodeKey = NewMustKey("grpc_code");
inline constexpr api::insight::tag::Key kPeerAddressKey = NewMustKey("peer_address");
inline constexpr api::insight::tag::Key kSpanKindKey = NewMustKey("span_kind");
inline constexpr api::insight::tag::Key kResponseDurationKey = NewMustKey("response_duration");
inline constexpr api::insight::tag::Key kResponseSizeKey = NewMustKey("response_size");
inline constexpr api::insight::tag::Key kRequestIdKey = NewMustKey("request_id");
inline constexpr api::insight::tag::Key kRequestSizeKey = NewMustKey("request_size");
inline constexpr api::insight::tag::Key kClientRequestIdKey = NewMustKey("client_request_id");
inline constexpr api::insight::tag::Key kClientTraceIdKey = NewMustKey("client_trace_id");
inline constexpr api::insight::tag::Key kTraceSpanKindKey = NewMustKey("span.kind");
inline constexpr api::insight::tag::Key kGrpcMsgSentKey = NewMustKey("grpc.msg.sent");
inline constexpr api::insight::tag::Key kGrpcMsgRcvdKey = NewMustKey("grpc.msg.rcvd");
inline constexpr api::insight::tag::Key kUpstreamErrorKey = NewMustKey("upstream_error");

// The keys that tell a call apart, and the same with its result code.
inline constexpr std::array<api::insight::tag::Key, 4> kRequestKeys = {kSystemKey, kGrpcTypeKey, kGrpcServiceKey,
                                                                       kGrpcMethodKey};
inline constexpr std::array<api::insight::tag::Key, 5> kResponseKeys = {kSystemKey, kGrpcTypeKey, kGrpcServiceKey,
                                                                        kGrpcMethodKey, kGrpcCodeKey};

// Calls started and finished, by the server and by the client.
api::insight::stats::Int64Measure& GrpcServerRequest();
api::insight::stats::DurationMeasure& GrpcServerResponse();
api::insight::stats::Int64Measure& GrpcClientRequest();
api::insight::stats::DurationMeasure& GrpcClientResponse();

}  // namespace api::grpc::middleware::insight
